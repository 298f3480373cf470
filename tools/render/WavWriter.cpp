/*
 * Writes a float buffer as WAV into a hidden temporary file beside the target, and replaces the
 * target only once every sample has been written and flushed. Each failure returns a Result naming
 * the folder or file, and leaves the target as it was.
 */
#include "tools/render/WavWriter.h"

namespace kalvo::offline
{
juce::Result writeWavAtomically (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory())
        return juce::Result::fail ("output folder " + parent.getFullPathName() + " does not exist");

    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope destroys the writer, and the stream it owns, before the rename, so the
        // file is closed when it moves into place.
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return juce::Result::fail ("cannot write to " + parent.getFullPathName());

        juce::WavAudioFormat wav;
        const std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bitsPerSample, {}, 0));
        if (writer == nullptr)
            return juce::Result::fail ("cannot create a WAV writer for " + target.getFullPathName());
        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
            return juce::Result::fail ("writing " + target.getFullPathName() + " failed");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the result into place at " + target.getFullPathName());

    return juce::Result::ok();
}
} // namespace kalvo::offline
