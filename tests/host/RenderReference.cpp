// SPDX-License-Identifier: AGPL-3.0-or-later
#include "RenderReference.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

namespace kalvo::test
{
namespace
{
/** Stereo float WAV, as kalvo-render reads and writes it (through libsndfile, as here). */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // Only rate, channel count and format are set; libsndfile reads the rest of the zeroed struct
    // as unset when writing.
    SF_INFO info {};
    info.samplerate = static_cast<int> (rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (sound == nullptr)
        return false;

    // Frames are laid out left then right, so sample i of channel c sits at 2 * i + c, the order
    // libsndfile's frame calls use.
    std::vector<float> interleaved;
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            interleaved.push_back (audio.getSample (channel, i));
    const auto frames = static_cast<sf_count_t> (audio.getNumSamples());
    // Counts frames, not floats: 512 stereo samples are 512 frames.
    const auto written = sf_writef_float (sound, interleaved.data(), frames);
    // The file is closed even after a short write, and both must succeed.
    return sf_close (sound) == 0 && written == frames;
}

/** Fills the buffer from a stereo file; false if the file holds fewer frames. */
bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio)
{
    SF_INFO info {};
    // For reading, libsndfile fills the zeroed info, including the file's channel count.
    SNDFILE* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sound == nullptr)
        return false;

    // Zero-filled, so frames the file lacks stay silent in the buffer.
    std::vector<float> interleaved (static_cast<size_t> (audio.getNumSamples()) * 2);
    const auto frames = static_cast<sf_count_t> (audio.getNumSamples());
    // A file that is not stereo reads nothing, so the result is false for any non-empty buffer.
    const auto read = info.channels == 2 ? sf_readf_float (sound, interleaved.data(), frames) : 0;
    sf_close (sound);
    // The buffer is filled even when the read falls short.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample (channel, i, interleaved[static_cast<size_t> (2 * i + channel)]);
    return read == frames;
}

} // namespace

juce::AudioBuffer<float> renderReference (const juce::AudioBuffer<float>& signal, double rate, const juce::String& mode, float amount)
{
    return renderReference (signal, rate, { "--mode", mode, "--amount", juce::String (amount) });
}

juce::AudioBuffer<float> renderReference (const juce::AudioBuffer<float>& signal, double rate, const juce::StringArray& settings)
{
    // Both temporary files are deleted when this function returns.
    const juce::TemporaryFile input (".wav"), output (".wav");
    if (! writeWav (input.getFile(), signal, rate))
    {
        ADD_FAILURE() << "cannot write " << input.getFile().getFullPathName();
        return {};
    }

    juce::ChildProcess process;
    // Another kalvo-render (an installed one) may be named in the environment.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("KALVO_RENDER_BINARY", {});
    // The environment variable, when set, wins over the binary path fixed at build time.
    juce::StringArray command { fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (KALVO_RENDER_BINARY), input.getFile().getFullPathName(), output.getFile().getFullPathName(),
                                "--no-latency-trim", "--float" };
    command.addArray (settings);
    // Output is drained before the exit code is read, so the code is the finished process's.
    if (! process.start (command) || (process.readAllProcessOutput(), process.getExitCode() != 0))
    {
        ADD_FAILURE() << command.joinIntoString (" ") << " failed";
        return {};
    }

    // Only as many frames as the input are read; any longer output is cut.
    juce::AudioBuffer<float> rendered (2, signal.getNumSamples());
    if (! readWav (output.getFile(), rendered))
    {
        ADD_FAILURE() << "cannot read " << output.getFile().getFullPathName();
        return {};
    }
    return rendered;
}
} // namespace kalvo::test
