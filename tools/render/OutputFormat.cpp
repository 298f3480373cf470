// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/OutputFormat.h"

namespace kalvo::offline
{
const char* const formatNames = "wav, aiff or flac";

std::optional<OutputFormat> formatNamed (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    if (lower == "wav")
        return OutputFormat::wav;
    if (lower == "aiff")
        return OutputFormat::aiff;
    if (lower == "flac")
        return OutputFormat::flac;
    return std::nullopt;
}

std::optional<OutputFormat> formatOfFile (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return OutputFormat::wav;
    if (extension == ".aif" || extension == ".aiff")
        return OutputFormat::aiff;
    if (extension == ".flac")
        return OutputFormat::flac;
    return std::nullopt;
}

juce::String extensionOf (OutputFormat format)
{
    switch (format)
    {
        case OutputFormat::aiff: return ".aiff";
        case OutputFormat::flac: return ".flac";
        case OutputFormat::wav: break;
    }
    return ".wav";
}

bool holdsFloatSamples (OutputFormat format)
{
    return format != OutputFormat::flac;
}
} // namespace kalvo::offline
