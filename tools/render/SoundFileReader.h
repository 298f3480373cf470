// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <variant>

struct sf_private_tag;

namespace kalvo::offline
{
/** Reads any file libsndfile can decode (WAV and RF64, AIFF, FLAC, Ogg Vorbis, MP3) through
    the framework's reader interface. Integer files are read as integers, so they reach the
    processor as the framework's own readers deliver them. */
class SoundFileReader final : public juce::AudioFormatReader
{
public:
    /** The reader, or a message saying why the file cannot be read. */
    static std::variant<std::unique_ptr<SoundFileReader>, juce::String> open (const juce::File& file);

    ~SoundFileReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override;

    /** Frames the file's header promises: more than lengthInSamples for a WAV or AIFF file
        cut short, whose length is what is there. */
    juce::int64 promisedFrames() const { return promised; }

    /** Frames the decoder has delivered so far; what it could not deliver reads as silence. */
    juce::int64 deliveredFrames() const { return delivered; }

    /** True if the file lacks what says how long it is (an Ogg Vorbis file cut short): its
        length is then what the decoder gives. */
    bool lengthWasUnknown() const { return unknownLength; }

private:
    explicit SoundFileReader (sf_private_tag* handle, int format, int channels, double rate, juce::int64 frames);

    sf_private_tag* handle;
    juce::int64 position = 0;
    juce::int64 promised = 0;
    juce::int64 delivered = 0;
    bool decoderEnded = false;
    bool unknownLength = false;
    std::vector<int> interleaved; // ints or floats, as the file holds them

    JUCE_DECLARE_NON_COPYABLE (SoundFileReader)
};
} // namespace kalvo::offline
