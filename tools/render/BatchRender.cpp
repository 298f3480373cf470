#include "tools/render/BatchRender.h"

#include "tools/render/PendingOutput.h"
#include "tools/render/SoundFileReader.h"

#include <thread>

namespace kalvo::offline
{
namespace
{
constexpr int redrawIntervalMs = 100;
constexpr unsigned int maxChannels = 2;

bool sameFile (const juce::File& a, const juce::File& b)
{
    return a == b || (a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget())
           || (a.existsAsFile() && b.existsAsFile() && a.getFileIdentifier() == b.getFileIdentifier());
}
} // namespace

juce::Result renderFile (OfflineRenderer& renderer, const FileJob& file, bool floatOutput, const ProgressCallback& progress)
{
    if (sameFile (file.input, file.output))
        return juce::Result::fail ("output " + file.output.getFullPathName() + " is the input file");

    if (! file.input.existsAsFile())
        return juce::Result::fail ("does not exist");

    auto opened = SoundFileReader::open (file.input);
    if (const auto* error = std::get_if<juce::String> (&opened))
        return juce::Result::fail (*error);

    auto& reader = *std::get<std::unique_ptr<SoundFileReader>> (opened);
    if (reader.numChannels < 1 || reader.numChannels > maxChannels)
        return juce::Result::fail ("has " + juce::String (reader.numChannels) + " channels: only mono and stereo are supported");

    if (reader.sampleRate <= 0.0 || reader.lengthInSamples < 0)
        return juce::Result::fail ("has an unusable sample rate or length");

    // Checked before the work, so a long render is not wasted on a bad path.
    auto created = PendingOutput::create (file.output, file.format, reader.sampleRate, static_cast<int> (reader.numChannels), floatOutput);
    if (const auto* error = std::get_if<juce::String> (&created))
        return juce::Result::fail (*error);

    auto& output = *std::get<std::unique_ptr<PendingOutput>> (created);
    if (! renderer.render (reader, output.writer(), progress))
        return juce::Result::fail ("reading it or writing " + file.output.getFullPathName() + " failed");

    return output.commit();
}

int renderBatch (const RenderJob& job, BatchConsole& console)
{
    const auto fileCount = static_cast<int> (job.files.size());
    const auto workerCount = juce::jlimit (1, juce::jmax (1, fileCount), job.workers);
    std::atomic<int> nextFile { 0 }, failed { 0 }, workersRunning { workerCount };
    juce::WaitableEvent allDone;

    const auto work = [&]
    {
        OfflineRenderer renderer (job.settings);
        for (auto index = nextFile++; index < fileCount; index = nextFile++)
        {
            const auto& file = job.files[static_cast<size_t> (index)];
            const auto result = renderFile (renderer, file, job.floatOutput, [&console, index] (double fraction) { console.setProgress (index, fraction); });
            if (result.failed())
            {
                console.reportFailure (file.input, result.getErrorMessage());
                ++failed;
            }
            console.setProgress (index, 1.0);
        }

        if (--workersRunning == 0)
            allDone.signal();
    };

    std::vector<std::thread> workers;
    for (int i = 0; i < workerCount; ++i)
        workers.emplace_back (work);

    while (! allDone.wait (redrawIntervalMs))
        console.redraw();

    for (auto& worker : workers)
        worker.join();

    console.finish();
    return failed;
}
} // namespace kalvo::offline
