// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/OutputFormat.h"

namespace kalvo::offline
{
// Lists the three names formatNamed accepts.
const char* const formatNames = "wav, aiff or flac";

std::optional<OutputFormat> formatNamed (const juce::String& name)
{
    // Matching ignores case: WAV, Wav and wav all give OutputFormat::wav, and any other name gives
    // nullopt.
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
    // Both .aif and .aiff mean AIFF, while extensionOf always gives back .aiff.
    if (extension == ".aif" || extension == ".aiff")
        return OutputFormat::aiff;
    if (extension == ".flac")
        return OutputFormat::flac;
    return std::nullopt;
}

juce::String extensionOf (OutputFormat format)
{
    // wav breaks out to the return below, so any value not listed also yields .wav.
    switch (format)
    {
        case OutputFormat::aiff: return ".aiff";
        case OutputFormat::flac: return ".flac";
        case OutputFormat::wav: break;
    }
    return ".wav";
}

juce::String noFormatReason (const juce::File& file, const juce::String& formatOption)
{
    const auto extension = file.getFileExtension().toLowerCase();
    // This name is set only for an extension that is read but never written, and .oga counts as
    // Ogg Vorbis.
    const auto readOnly = extension == ".mp3" ? "MP3" : (extension == ".ogg" || extension == ".oga") ? "Ogg Vorbis" : "";
    // A readable-but-unwritable format gets its own message. Any other extension gets the generic
    // one, which points to formatOption.
    if (*readOnly != 0)
        return file.getFileName() + ": KALVO reads " + readOnly + " but writes only WAV, AIFF and FLAC: name it .wav, .aiff or .flac";
    return "cannot tell the format of " + file.getFileName() + ": name it .wav, .aiff or .flac, or give " + formatOption;
}

bool holdsFloatSamples (OutputFormat format)
{
    // Only FLAC counts as integer-only; WAV and AIFF keep float samples.
    return format != OutputFormat::flac;
}
} // namespace kalvo::offline
