#include "tools/render/PendingOutput.h"

#include "tools/render/SoundFileWriter.h"

namespace kalvo::offline
{
namespace
{
constexpr int integerBits = 24;
constexpr int floatBits = 32;

/** WAV keeps the framework's writer, whose files earlier versions wrote byte for byte and
    which turns into RF64 past 4 GB by itself. */
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int channels, bool floatSamples)
{
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return nullptr;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), floatSamples ? floatBits : integerBits, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}
} // namespace

PendingOutput::PendingOutput (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

std::variant<std::unique_ptr<PendingOutput>, juce::String> PendingOutput::create (const juce::File& target, OutputFormat format, double sampleRate, int channels, bool floatSamples)
{
    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory())
        return "output folder " + parent.getFullPathName() + " does not exist";

    std::unique_ptr<PendingOutput> output (new PendingOutput (target));
    const auto& file = output->temporary.getFile();
    if (format == OutputFormat::wav)
        output->audioWriter = createWavWriter (file, sampleRate, channels, floatSamples);
    else
        output->audioWriter = SoundFileWriter::open (file, format, sampleRate, channels, floatSamples);

    if (output->audioWriter == nullptr)
        return "cannot write to " + parent.getFullPathName();

    return output;
}

juce::Result PendingOutput::commit()
{
    const auto flushed = audioWriter->flush();
    audioWriter.reset(); // closes the file

    if (! flushed)
        return juce::Result::fail ("writing " + target.getFullPathName() + " failed");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the result into place at " + target.getFullPathName());

    return juce::Result::ok();
}

juce::Result writeAtomically (const juce::File& target, OutputFormat format, const juce::AudioBuffer<float>& audio, double sampleRate, bool floatSamples)
{
    auto created = PendingOutput::create (target, format, sampleRate, audio.getNumChannels(), floatSamples);
    if (const auto* error = std::get_if<juce::String> (&created))
        return juce::Result::fail (*error);

    auto& output = *std::get<std::unique_ptr<PendingOutput>> (created);
    if (! output.writer().writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return juce::Result::fail ("writing " + target.getFullPathName() + " failed");

    return output.commit();
}
} // namespace kalvo::offline
