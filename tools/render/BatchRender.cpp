// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/BatchRender.h"

#include "tools/render/Counted.h"
#include "tools/render/PendingOutput.h"
#include "tools/render/SoundFileReader.h"

#include <thread>

namespace kalvo::offline
{
namespace
{
// How often the batch looks for a stop signal and redraws the bar; also how long it may
// wait after its last file is done.
constexpr int pollIntervalMs = 10;
// Inputs with more channels than this are refused in renderFile.
constexpr unsigned int maxChannels = 2;

// Three decimals: 66150 frames at 44100 Hz give "1.500 s".
juce::String seconds (juce::int64 frames, double sampleRate)
{
    return juce::String (static_cast<double> (frames) / sampleRate, 3) + " s";
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    // Equal paths, the same target once links are resolved, or the same file identifier for two
    // existing files (as two hard links to one file have).
    return a == b || (a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget())
           || (a.existsAsFile() && b.existsAsFile() && a.getFileIdentifier() == b.getFileIdentifier());
}

/** A path as a shell takes it: quoted if it holds anything a shell acts on. */
juce::String shellWord (const juce::String& path)
{
    // Only these characters pass unquoted; anything else, such as a space, gets the whole path in
    // single quotes.
    const auto plain = path.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,@%=");
    // A single quote inside ends the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    return plain ? path : "'" + path.replace ("'", "'\\''") + "'";
}

/** What clipped, and how the caller's user keeps the overs in a format that can hold them. */
juce::String clipWarning (juce::int64 clipped, const FileJob& file, const HintWording& wording)
{
    const auto keeps = wording.floatOption + " keeps what goes beyond full scale";
    // For a format that holds float samples the hint is the float option; otherwise it names the
    // format in capitals (".flac" gives FLAC) and points to WAV or AIFF with that option.
    return "clipped " + counted (clipped, "sample") + " in " + file.output.getFullPathName() + ": "
           + (holdsFloatSamples (file.format) ? keeps
                                                : extensionOf (file.format).substring (1).toUpperCase() + " holds integer samples only; a WAV or AIFF output with " + keeps);
}
} // namespace

const HintWording commandLineWording {
    "--float",
    [] (const juce::File& folder)
    { return "to render the files in it, give them and an output folder, as in kalvo-render " + shellWord (folder.getFullPathName()) + "/* --out-dir OUT"; }
};

juce::Result renderFile (OfflineRenderer& renderer, const FileJob& file, bool floatOutput, const HintWording& wording, const ProgressCallback& progress, juce::StringArray& warnings)
{
    // Checked before anything is opened or created, so the input is never also the target of the
    // write.
    if (sameFile (file.input, file.output))
        return juce::Result::fail ("output " + file.output.getFullPathName() + " is the input file");

    if (file.input.isDirectory())
        return juce::Result::fail ("is a folder: " + wording.folderHint (file.input));

    if (! file.input.existsAsFile())
        return juce::Result::fail ("does not exist");

    // The result holds either a reader or the reason it could not be opened.
    auto opened = SoundFileReader::open (file.input);
    if (const auto* error = std::get_if<juce::String> (&opened))
        return juce::Result::fail (*error);

    auto& reader = *std::get<std::unique_ptr<SoundFileReader>> (opened);
    // Both sides are unsigned, so only counts of one or two channels pass.
    if (reader.numChannels < 1 || reader.numChannels > maxChannels)
        return juce::Result::fail ("has " + counted (reader.numChannels, "channel") + ": only mono and stereo are supported");

    if (reader.sampleRate <= 0.0 || reader.lengthInSamples < 0)
        return juce::Result::fail ("has an unusable sample rate or length");

    // Checked before the work, so a long render is not wasted on a bad path.
    if (const auto refused = refuseReadOnlyTarget (file.output, file.replaceReadOnly); refused.failed())
        return refused;

    // The output's folder is made only when the job asks for it.
    if (file.makeFolders)
        if (const auto made = makeFolderOf (file.output); made.failed())
            return made;

    // Fails with a message rather than a null, as the reader's open does.
    auto created = PendingOutput::create (file.output, file.format, reader.sampleRate, static_cast<int> (reader.numChannels), floatOutput);
    if (const auto* error = std::get_if<juce::String> (&created))
        return juce::Result::fail (*error);

    auto& output = *std::get<std::unique_ptr<PendingOutput>> (created);
    // A render that returns false fails the file, with the output's own write failure if it
    // recorded one, else a general message.
    if (! renderer.render (reader, output.writer(), progress))
    {
        const auto reason = output.failureReason();
        return juce::Result::fail (reason.isNotEmpty() ? output.writeFailure() : "reading it or writing " + file.output.getFullPathName() + " failed");
    }

    // The render is complete here; commit's own failure still fails the file.
    if (const auto committed = output.commit(); committed.failed())
        return committed;

    // Warnings are added only once the output is committed, so a failed file carries none.
    if (const auto clipped = renderer.clippedSamples(); clipped > 0)
        warnings.add (clipWarning (clipped, file, wording));

    // A reader that did not know its length reports the frames its decoder actually gave.
    if (reader.lengthWasUnknown())
        warnings.add ("the file ends early: its end, which says how long it is, is missing; rendered the " + counted (reader.lengthInSamples, "frame")
                      + " (" + seconds (reader.lengthInSamples, reader.sampleRate) + ") its decoder gave");

    // Reading fewer frames than the header states still yields a rendered file, with this warning.
    if (reader.deliveredFrames() < reader.promisedFrames())
        warnings.add (juce::String ("the file ends early: read ") + juce::String (reader.deliveredFrames()) + " of the " + juce::String (reader.promisedFrames())
                      + " frames its header promises (" + seconds (reader.deliveredFrames(), reader.sampleRate) + " of " + seconds (reader.promisedFrames(), reader.sampleRate) + ")");

    return juce::Result::ok();
}

BatchOutcome renderBatch (const RenderJob& job, BatchConsole& console, StopSignals& stopSignals)
{
    const auto fileCount = static_cast<int> (job.files.size());
    // Never more workers than files and never fewer than one: 3 files with workers 8 start 3, and
    // 0 files start 1.
    const auto workerCount = juce::jlimit (1, juce::jmax (1, fileCount), job.workers);
    // Shared by every worker; nextFile hands out file indexes, and workersRunning tells the main
    // thread when all workers are done.
    std::atomic<int> nextFile { 0 }, failed { 0 }, rendered { 0 }, workersRunning { workerCount };
    std::atomic<bool> stopping { false };

    const auto work = [&]
    {
        // Each worker builds its own renderer from the job's settings, so no processing state is
        // shared between threads.
        OfflineRenderer renderer (job.settings);
        renderer.stopWhen (stopping);
        // The atomic post-increment gives each index to exactly one worker; a worker stops once
        // the indexes pass the end or stopping is set.
        for (auto index = nextFile++; index < fileCount && ! stopping; index = nextFile++)
        {
            const auto& file = job.files[static_cast<size_t> (index)];
            juce::StringArray warnings;
            // The progress callback captures the file's index, so each worker writes only its own
            // slot of the console's fractions.
            const auto result = renderFile (renderer, file, job.floatOutput, commandLineWording, [&console, index] (double fraction) { console.setProgress (index, fraction); }, warnings);
            if (stopping)
                break; // its unfinished output is gone; the interruption is no failure of the file

            if (result.failed())
            {
                console.report (file.input, result.getErrorMessage());
                ++failed;
            }
            else
            {
                ++rendered;
            }
            console.warn (file.input, warnings);
            // A failed file is also set to 1.0, so the bar reaches 100% when every file has been
            // tried.
            console.setProgress (index, 1.0);
        }

        // Decremented after the worker's last file, which lets the main loop below end.
        --workersRunning;
    };

    std::vector<std::thread> workers;
    for (int i = 0; i < workerCount; ++i)
        workers.emplace_back (work);

    // The workers stop between blocks; the signal is acted on once they have cleaned up.
    int signal = 0;
    // The main thread only waits for signals and redraws the bar until every worker has left its
    // loop.
    while (workersRunning > 0)
    {
        // Only the first signal is kept; later ones neither change it nor set stopping again.
        if (const auto received = stopSignals.wait (pollIntervalMs); received != 0 && signal == 0)
        {
            signal = received;
            stopping = true;
        }
        console.redraw();
    }

    // Joined after the loop, when each worker has already decremented workersRunning.
    for (auto& worker : workers)
        worker.join();

    console.finish();
    // The counts are read from the atomics once every worker has been joined.
    return { failed, rendered, signal };
}
} // namespace kalvo::offline
