// kalvo-render: renders an audio file through KALVO offline.
#include "tools/render/CommandLine.h"
#include "tools/render/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
using namespace kalvo::offline;

constexpr double progressBarFromSeconds = 5.0;
constexpr int progressBarWidth = 40;

int fail (const juce::String& message)
{
    std::cerr << "kalvo-render: " << message << std::endl;
    return 1;
}

/** A progress bar on stderr, redrawn in place when the percentage changes. */
class ProgressBar
{
public:
    void operator() (double fraction)
    {
        const auto percent = juce::roundToInt (100.0 * fraction);
        if (percent == lastPercent)
            return;

        lastPercent = percent;
        const auto filled = progressBarWidth * percent / 100;
        std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#') << std::string (static_cast<size_t> (progressBarWidth - filled), '-')
                  << "] " << percent << "%" << (percent == 100 ? "\n" : "") << std::flush;
    }

private:
    int lastPercent = -1;
};

bool sameFile (const juce::File& a, const juce::File& b)
{
    return a == b || (a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget())
           || (a.existsAsFile() && b.existsAsFile() && a.getFileIdentifier() == b.getFileIdentifier());
}

int run (const RenderJob& job)
{
    if (sameFile (job.input, job.output))
        return fail ("output " + job.output.getFullPathName() + " is the input file");

    if (! job.input.existsAsFile())
        return fail ("input " + job.input.getFullPathName() + " does not exist");

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);

    auto stream = job.input.createInputStream();
    if (stream == nullptr)
        return fail ("cannot read input " + job.input.getFullPathName());

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        return fail ("input " + job.input.getFullPathName() + " is not a WAV or AIFF file this tool can read");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return fail ("input has " + juce::String (reader->numChannels) + " channels: only mono and stereo are supported");

    if (reader->sampleRate <= 0.0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return fail ("input " + job.input.getFullPathName() + " has an unusable sample rate or length");

    const auto length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> input (static_cast<int> (reader->numChannels), length);
    if (! reader->read (&input, 0, length, 0, true, true))
        return fail ("cannot read the audio of " + job.input.getFullPathName());

    // Checked before the work, so a long render is not wasted on a bad path.
    if (! job.output.getParentDirectory().isDirectory())
        return fail ("output folder " + job.output.getParentDirectory().getFullPathName() + " does not exist");

    ProgressBar bar;
    const auto showProgress = static_cast<double> (length) / reader->sampleRate > progressBarFromSeconds;
    const auto output = render (input, reader->sampleRate, job.settings, showProgress ? ProgressCallback (std::ref (bar)) : ProgressCallback());

    if (const auto written = writeWavAtomically (job.output, output, reader->sampleRate, job.floatOutput ? 32 : 24); written.failed())
        return fail (written.getErrorMessage());

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseCommandLine (args);

    if (std::holds_alternative<HelpRequest> (parsed))
    {
        std::cout << usageText;
        return 0;
    }

    if (const auto* error = std::get_if<juce::String> (&parsed))
        return fail (*error);

    const juce::ScopedJuceInitialiser_GUI juce;
    return run (std::get<RenderJob> (parsed));
}
