// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/SoundFileReader.h"

#include <sndfile.h>

#include <array>

namespace kalvo::offline
{
namespace
{
/** Bits per sample of an integer encoding; 0 for anything decoded as floating point. */
unsigned int integerBits (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32: return 32;
        default: return 0;
    }
}

constexpr unsigned int floatBits = 32;

/** Bytes per sample of an uncompressed encoding; 0 for compressed ones. */
int bytesPerSample (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0;
    }
}

/** The frames a WAV or AIFF header promises when the file holds fewer. libsndfile reads
    what is there and notes the difference only in its log, as "data : 40000 (should be
    28002)" (WAV, RF64) or "SSND : ..." (AIFF, whose chunk also holds 8 bytes of offsets). */
juce::int64 framesPromisedByHeader (SNDFILE* handle, int format, int channels, juce::int64 framesThere)
{
    const auto frameBytes = bytesPerSample (format) * channels;
    if (frameBytes <= 0)
        return framesThere;

    std::array<char, 8192> log {};
    sf_command (handle, SFC_GET_LOG_INFO, log.data(), static_cast<int> (log.size()));
    for (const auto& line : juce::StringArray::fromLines (log.data()))
    {
        const auto chunk = line.upToFirstOccurrenceOf (":", false, false).trim();
        if ((chunk == "data" || chunk == "SSND") && line.contains ("(should be"))
        {
            const auto header = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            const auto audioBytes = chunk == "SSND" ? header - 8 : header;
            return juce::jmax (framesThere, audioBytes / frameBytes);
        }
    }
    return framesThere;
}

/** An MP3's header gives an estimate of its length: encoder delay and padding, or a
    missing Xing frame, make the decoder give fewer frames. What it gives is counted by
    decoding the file once, so the output holds exactly that and nothing is said to be
    missing. */
bool lengthIsAnEstimate (int format)
{
    return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
}

constexpr sf_count_t countingChunkFrames = 8192;

/** The frames the decoder delivers, from the start; -1 if it cannot go back to the start. */
juce::int64 framesDecoded (SNDFILE* handle, int channels)
{
    std::vector<float> scratch (static_cast<size_t> (countingChunkFrames * channels));
    juce::int64 frames = 0;
    for (sf_count_t got = 0; (got = sf_readf_float (handle, scratch.data(), countingChunkFrames)) > 0;)
        frames += got;
    return sf_seek (handle, 0, SEEK_SET) == 0 ? frames : -1;
}
} // namespace

std::variant<std::unique_ptr<SoundFileReader>, juce::String> SoundFileReader::open (const juce::File& file)
{
    // libsndfile says only that it failed to open; the system says why.
    if (const juce::FileInputStream readable (file); readable.failedToOpen())
        return "cannot read it: " + readable.getStatus().getErrorMessage();

    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        return juce::String ("not an audio file this tool can read (WAV, AIFF, FLAC, Ogg Vorbis or MP3)");

    // An Ogg Vorbis file's length comes from its last page; cut short, it has none.
    const auto lengthUnknown = info.frames == SF_COUNT_MAX;
    auto frames = static_cast<juce::int64> (info.frames);
    if ((lengthIsAnEstimate (info.format) || lengthUnknown) && info.channels > 0)
        frames = framesDecoded (handle, info.channels);
    if (frames < 0)
    {
        sf_close (handle);
        return juce::String ("reading it failed: the decoder cannot return to its start");
    }

    std::unique_ptr<SoundFileReader> reader (new SoundFileReader (handle, info.format, info.channels, info.samplerate, frames));
    reader->promised = framesPromisedByHeader (handle, info.format, info.channels, frames);
    reader->unknownLength = lengthUnknown;
    return reader;
}

SoundFileReader::SoundFileReader (sf_private_tag* fileHandle, int format, int channels, double rate, juce::int64 frames)
    : juce::AudioFormatReader (nullptr, "libsndfile"), handle (fileHandle)
{
    sampleRate = rate;
    numChannels = static_cast<unsigned int> (juce::jmax (0, channels));
    lengthInSamples = frames;
    promised = frames;
    bitsPerSample = integerBits (format);
    usesFloatingPointData = bitsPerSample == 0;
    if (usesFloatingPointData)
        bitsPerSample = floatBits;
}

SoundFileReader::~SoundFileReader()
{
    sf_close (handle);
}

bool SoundFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    // Beyond the end a decoder found early (a FLAC file cut short), what the header
    // promised reads as silence.
    if (decoderEnded && startSampleInFile >= position)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (auto* dest = destChannels[ch]; dest != nullptr)
                std::fill_n (dest + startOffsetInDestBuffer, numSamples, 0);
        return true;
    }

    // Files are read front to back; seeking compressed formats is slow and not always exact.
    if (startSampleInFile != position && sf_seek (handle, startSampleInFile, SEEK_SET) < 0)
        return false;

    const auto channels = static_cast<int> (numChannels);
    interleaved.resize (static_cast<size_t> (numSamples * channels));
    const auto got = usesFloatingPointData ? sf_readf_float (handle, reinterpret_cast<float*> (interleaved.data()), numSamples)
                                           : sf_readf_int (handle, interleaved.data(), numSamples);
    position = startSampleInFile + got;
    delivered = juce::jmax (delivered, position);
    decoderEnded = decoderEnded || got < numSamples;

    // A decoder may find fewer frames than its header promised: the rest is silence.
    std::fill (interleaved.begin() + static_cast<std::ptrdiff_t> (got * channels), interleaved.end(), 0);

    for (int ch = 0; ch < numDestChannels; ++ch)
        if (auto* dest = destChannels[ch]; dest != nullptr)
            for (int i = 0; i < numSamples; ++i)
                dest[startOffsetInDestBuffer + i] = interleaved[static_cast<size_t> (i * channels + ch)];

    return true;
}
} // namespace kalvo::offline
