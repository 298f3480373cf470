// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/SoundFileWriter.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kalvo::offline
{
namespace
{
constexpr unsigned int integerBits = 24;
constexpr unsigned int floatBits = 32;

int majorType (OutputFormat format)
{
    return format == OutputFormat::flac ? SF_FORMAT_FLAC : SF_FORMAT_AIFF;
}
} // namespace

std::unique_ptr<SoundFileWriter> SoundFileWriter::open (const juce::File& file, OutputFormat format, double rate, int channels, bool floatSamples)
{
    if (floatSamples && ! holdsFloatSamples (format))
        return nullptr;

    SF_INFO info {};
    info.samplerate = juce::roundToInt (rate);
    info.channels = channels;
    info.format = majorType (format) | (floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);

    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (handle == nullptr)
        return nullptr;

    // The peak chunk carries the time of writing: without it, equal renders are equal files.
    sf_command (handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return std::unique_ptr<SoundFileWriter> (new SoundFileWriter (handle, rate, channels, floatSamples));
}

SoundFileWriter::SoundFileWriter (sf_private_tag* fileHandle, double rate, int channels, bool floatSamples)
    : juce::AudioFormatWriter (nullptr, "libsndfile", rate, static_cast<unsigned int> (channels), floatSamples ? floatBits : integerBits),
      handle (fileHandle)
{
    usesFloatingPointData = floatSamples;
}

SoundFileWriter::~SoundFileWriter()
{
    if (handle != nullptr)
        sf_close (handle);
}

bool SoundFileWriter::finish()
{
    // FLAC's encoder writes what it still holds only now.
    errno = 0;
    const auto closed = sf_close (std::exchange (handle, nullptr)) == SF_ERR_NO_ERROR;
    if (! closed && systemError == 0)
        systemError = errno;
    return closed;
}

bool SoundFileWriter::flush()
{
    sf_write_sync (handle);
    return sf_error (handle) == SF_ERR_NO_ERROR;
}

juce::String SoundFileWriter::errorText() const
{
    // libFLAC's failures reach libsndfile only as "problem with initialization of the flac
    // decoder" and the like: the system's own reason, kept when the write failed, says more.
    if (systemError != 0 && (handle == nullptr || sf_error (handle) != SF_ERR_SYSTEM))
        return std::strerror (systemError);
    if (handle == nullptr)
        return {};

    // libsndfile words a system error as "System error : No space left on device."
    return juce::String (sf_strerror (handle)).fromLastOccurrenceOf ("System error : ", false, false).trimCharactersAtEnd (".");
}

bool SoundFileWriter::write (const int** samplesToWrite, int numSamples)
{
    // The framework hands integers left-aligned in 32 bits, as libsndfile takes them.
    const auto channels = static_cast<int> (numChannels);
    interleaved.resize (static_cast<size_t> (numSamples * channels));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            interleaved[static_cast<size_t> (i * channels + ch)] = samplesToWrite[ch][i];

    errno = 0;
    const auto written = usesFloatingPointData ? sf_writef_float (handle, reinterpret_cast<const float*> (interleaved.data()), numSamples)
                                               : sf_writef_int (handle, interleaved.data(), numSamples);
    if (written != numSamples && systemError == 0)
        systemError = errno;
    return written == numSamples;
}
} // namespace kalvo::offline
