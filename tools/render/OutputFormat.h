// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kalvo::offline
{
/** The file types the renderer writes. */
enum class OutputFormat
{
    wav,
    aiff,
    flac
};

/** The format a name given to --format stands for, in any case. */
std::optional<OutputFormat> formatNamed (const juce::String& name);

/** The format a file's extension stands for, if it is one the renderer writes. */
std::optional<OutputFormat> formatOfFile (const juce::File& file);

/** The extension, with its dot, of files written in the format. */
juce::String extensionOf (OutputFormat format);

/** Why a file's name gives no format to write it in, ending with what to do; formatOption
    is how the caller's users name a format. */
juce::String noFormatReason (const juce::File& file, const juce::String& formatOption);

/** False for formats that store integer samples only. */
bool holdsFloatSamples (OutputFormat format);

/** The names --format takes, for messages. */
extern const char* const formatNames;
} // namespace kalvo::offline
