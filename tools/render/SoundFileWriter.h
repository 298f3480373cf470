// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "tools/render/OutputFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

struct sf_private_tag;

namespace kalvo::offline
{
/** Writes AIFF or FLAC through libsndfile behind the framework's writer interface, which
    turns floats into integers the same way for every format. */
class SoundFileWriter final : public juce::AudioFormatWriter
{
public:
    /** 24-bit integers, or 32-bit floats where the format holds them; null when the file
        cannot be created. */
    static std::unique_ptr<SoundFileWriter> open (const juce::File& file, OutputFormat format, double rate, int channels, bool floatSamples);

    ~SoundFileWriter() override;

    bool write (const int** samplesToWrite, int numSamples) override;

    /** Writes the header and hands everything to the system; false after any error. */
    bool flush() override;

    /** Writes what the encoder still holds and closes the file; false if that failed. */
    bool finish();

    /** The system's reason for the last error, as "No space left on device". */
    juce::String errorText() const;

private:
    SoundFileWriter (sf_private_tag* handle, double rate, int channels, bool floatSamples);

    sf_private_tag* handle;
    std::vector<int> interleaved; // ints or floats, as the file takes them
    int systemError = 0;          // errno when the first write failed

    JUCE_DECLARE_NON_COPYABLE (SoundFileWriter)
};
} // namespace kalvo::offline
