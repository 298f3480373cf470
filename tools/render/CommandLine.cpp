// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/CommandLine.h"

#include "plugin/engine/Modes.h"

#include <algorithm>
#include <map>

namespace kalvo::offline
{
// Printed for --help; the options it lists are the ones parseCommandLine accepts below.
const char* const usageText = R"(Usage: kalvo-render INPUT OUTPUT [options]
       kalvo-render INPUT... --out-dir DIR [options]

Renders audio files through KALVO at each file's own sample rate. Reads WAV (RF64 too),
AIFF, FLAC, Ogg Vorbis and MP3; writes WAV, AIFF or FLAC, chosen by the output's
extension or --format. With --out-dir, each input is written into DIR under its own name,
in its own format where that can be written, otherwise as WAV.

Options:
  --mode NAME        Vocal, Perc, Bass, Pad or Extra, or its button's label (VOC, PERC,
                     BASS, PAD, EXTRA), in any case (default: Vocal)
  --amount X         amount from 0 to 1 (default: 0, which passes the audio through)
  --state FILE       a saved KALVO state block; --mode and --amount override it
  --block N          host block size in samples, 1 to 65536 (default: 512)
  --no-latency-trim  keep the processor's latency instead of lining the output up
  --float            write 32-bit float samples instead of 24-bit integers, which clip
                     above full scale (each file says how many samples clipped)
  --format NAME      write wav, aiff or flac whatever the output's name
  --out-dir DIR      render every input into the folder DIR, made if it is missing
  --keep-folders     with --out-dir, keep the inputs' folders below DIR: each input's
                     path from the deepest folder that holds them all, so inputs
                     that share a name in different folders can be rendered together
  --relative-to BASE as --keep-folders, with each input's path taken from BASE
  --overwrite        also replace outputs that are read-only; other existing outputs
                     are always replaced
  -j N               render N files at once (default: one per processor core)
  --quiet            no progress bar (it is shown only on a terminal), no note of the
                     default amount, and one line for all warnings instead of one a file
  --help             show this text
  --version          show KALVO's version

Interrupted (Ctrl-C, SIGTERM, SIGHUP), it removes the files it had not finished, keeps
the finished ones, and ends as the signal would have ended it.
)";

// A notice about rendering at the default amount of 0, which --quiet leaves out according to the
// usage text.
const char* const defaultAmountNotice =
    "rendered at AMOUNT 0, which passes the audio through (only the crossovers shift its phase): give --amount 0 to 1, or --state";

namespace
{
// Upper bound that -j accepts.
constexpr int maxWorkers = 256; // far beyond any machine's cores; catches typos

// Each mode as its name with its label in brackets, as in "Vocal (VOC)", joined by commas for the
// unknown-mode message.
juce::String modeList()
{
    juce::StringArray names;
    for (const auto& mode : modes::table)
        names.add (juce::String (mode.name) + " (" + mode.label + ")");
    return names.joinIntoString (", ");
}

/** Producers type a mode's name or the label they read on its button, in any case:
    "bass", "VOC", "Perc". */
int modeIndexIgnoringCase (const juce::String& text)
{
    // The first mode whose name or label matches, ignoring case, wins; -1 means none matched.
    for (int index = 0; index < modes::count; ++index)
        if (const auto& mode = modes::table[static_cast<size_t> (index)]; text.equalsIgnoreCase (mode.name) || text.equalsIgnoreCase (mode.label))
            return index;

    return -1;
}

bool isNumber (const juce::String& text)
{
    // getDoubleValue alone would turn text like "abc" into 0, so only digits, a point, signs and
    // an exponent letter are let through.
    return text.isNotEmpty() && text.containsOnly ("0123456789.-+eE") && text.trim() == text;
}

bool isWholeNumber (const juce::String& text, int lowest, int highest)
{
    // Digits only, so no sign passes; at most nine digits keeps getIntValue within an int
    // (999999999 is below 2^31) before the range test.
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() <= 9 && text.getIntValue() >= lowest
           && text.getIntValue() <= highest;
}

/** How --out-dir lays out its outputs. */
struct OutputLayout
{
    // The --out-dir folder; without it exactly one input and one output file are expected.
    std::optional<juce::File> folder;
    bool keepFolders = false;
    // Set by --relative-to; when empty the inputs' common folder serves as the base.
    std::optional<juce::File> relativeTo; // the base of kept folders, if not the inputs' common folder
};

/** The deepest folder that holds every input, as their paths are written. */
juce::File commonFolder (const std::vector<juce::File>& inputs)
{
    // Starts at the first input's folder and climbs until every input lies below it: /a/b/x.wav
    // and /a/c/y.wav give /a. Needs at least one input, which planFiles checks before calling.
    auto folder = inputs.front().getParentDirectory();
    while (! std::all_of (inputs.begin(), inputs.end(), [&folder] (const juce::File& f) { return f.isAChildOf (folder); }))
        folder = folder.getParentDirectory();
    return folder;
}

juce::String joinedNames (const std::vector<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.getFullPathName());
    // Needs at least two names, which clashes guarantees: three files give "A, B and C".
    const auto last = names.strings.removeAndReturn (names.size() - 1);
    return names.joinIntoString (", ") + " and " + last;
}

/** One line for every output more than one input would be written to. */
std::optional<juce::String> clashes (const std::vector<FileJob>& files, bool keepFolders)
{
    // Keyed by output path; outputsInOrder keeps the order in which outputs first appear, so the
    // clash lines follow the command line rather than the map's order.
    std::map<juce::String, std::vector<juce::File>> inputsOf;
    juce::StringArray outputsInOrder;
    for (const auto& file : files)
    {
        auto& inputs = inputsOf[file.output.getFullPathName()];
        if (inputs.empty())
            outputsInOrder.add (file.output.getFullPathName());
        inputs.push_back (file.input);
    }

    juce::StringArray lines;
    for (const auto& output : outputsInOrder)
        if (const auto& inputs = inputsOf[output]; inputs.size() > 1)
            lines.add (joinedNames (inputs) + (inputs.size() == 2 ? " would both be written to " : " would all be written to ") + output);

    if (lines.isEmpty())
        return std::nullopt;

    // The hint is added only when folders are not kept already, as keeping them is what separates
    // equal names.
    if (! keepFolders)
        lines.add ("--keep-folders keeps the inputs' folders below the output folder");
    return lines.joinIntoString ("\n");
}

/** Where each input goes, and each output's format; or a message saying why not. */
std::variant<std::vector<FileJob>, juce::String> planFiles (const juce::StringArray& positional,
                                                            const OutputLayout& layout,
                                                            std::optional<OutputFormat> format,
                                                            bool floatOutput)
{
    // Every relative path given is taken from the working directory.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    std::vector<FileJob> files;

    if (! layout.folder.has_value())
    {
        // keepFolders is also set by --relative-to, so this one message covers both options.
        if (layout.keepFolders)
            return juce::String ("--keep-folders and --relative-to need --out-dir");
        if (positional.size() != 2)
            return juce::String ("expected an input and an output file, or inputs and --out-dir (see --help)");

        const auto output = cwd.getChildFile (positional[1]);
        // A trailing slash counts as a folder even if it does not exist yet.
        if (positional[1].endsWith ("/") || output.isDirectory())
            return output.getFullPathName() + " is a folder: name an output file in it, such as " + output.getChildFile ("out.wav").getFullPathName()
                   + ", or give --out-dir " + positional[1];
        // --format wins over the output's extension; with neither, the plan fails with the reason
        // for its format.
        const auto chosen = format.has_value() ? format : formatOfFile (output);
        if (! chosen.has_value())
            return noFormatReason (output, "--format");
        files.push_back ({ cwd.getChildFile (positional[0]), output, *chosen });
    }
    else
    {
        if (positional.isEmpty())
            return juce::String ("expected input files to render into " + layout.folder->getFullPathName());

        std::vector<juce::File> inputs;
        for (const auto& name : positional)
            inputs.push_back (cwd.getChildFile (name));

        // Without --relative-to the base is the common folder, which holds every input, so the
        // check below can only fail for a --relative-to base.
        const auto base = layout.relativeTo.value_or (commonFolder (inputs));
        for (const auto& input : inputs)
        {
            if (layout.keepFolders && ! input.isAChildOf (base))
                return input.getFullPathName() + " is not inside " + base.getFullPathName() + ", the folder --relative-to names";

            // --format first, then the input's own format where it can be written, else WAV:
            // song.mp3 with no --format is written as WAV, following the usage text.
            const auto chosen = format.value_or (formatOfFile (input).value_or (OutputFormat::wav));
            // Either the input's path below the base or just its file name; withFileExtension then
            // swaps the extension, so song.flac planned as WAV becomes song.wav.
            const auto path = layout.keepFolders ? input.getRelativePathFrom (base) : input.getFileName();
            files.push_back ({ input, layout.folder->getChildFile (path).withFileExtension (extensionOf (chosen)), chosen, true });
        }
    }

    // Checked for every planned output, so with --out-dir one input that would be written as FLAC
    // fails the whole command under --float.
    for (const auto& file : files)
        if (floatOutput && ! holdsFloatSamples (file.format))
            return file.output.getFileName() + ": " + extensionOf (file.format).substring (1).toUpperCase() + " holds integer samples only: leave out --float";

    // Clashes are checked last, on the final output paths, extensions already swapped.
    if (auto clash = clashes (files, layout.keepFolders))
        return *clash;

    return files;
}
} // namespace

// The index of a mode named by its name or label in any case, or a message listing all of them.
std::variant<int, juce::String> modeNamed (const juce::String& name)
{
    const auto index = modeIndexIgnoringCase (name);
    if (index < 0)
        return "unknown mode '" + name + "': use one of " + modeList();
    return index;
}

// One pass over the arguments: options are acted on in order, so a later repeat of an option
// overrides an earlier one, and the first error or --help met ends parsing.
ParsedCommandLine parseCommandLine (const juce::StringArray& args, int defaultWorkers)
{
    RenderJob job;
    job.workers = defaultWorkers;
    juce::StringArray positional;
    std::optional<OutputFormat> format;
    OutputLayout layout;
    bool overwrite = false;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = arg == "--mode" || arg == "--amount" || arg == "--state" || arg == "--block" || arg == "--format"
                                || arg == "--out-dir" || arg == "--relative-to" || arg == "-j";

        // A value-taking option as the last argument fails here, before its branch would read past
        // the end.
        if (needsValue && i + 1 >= args.size())
            return arg + " needs a value";

        if (arg == "--help" || arg == "-h")
            return HelpRequest {};

        if (arg == "--version")
            return VersionRequest {};

        if (arg == "--mode")
        {
            // The pre-increment consumes the value, so the loop resumes after it.
            const auto mode = modeNamed (args[++i]);
            if (const auto* error = std::get_if<juce::String> (&mode))
                return *error;
            job.settings.mode = std::get<int> (mode);
        }
        else if (arg == "--amount")
        {
            const auto text = args[++i];
            const auto value = text.getDoubleValue();
            // isfinite also rejects digits that overflow a double, such as "1e999".
            if (! isNumber (text) || ! std::isfinite (value))
                return "amount '" + text + "' is not a number";
            if (value < 0.0 || value > 1.0)
                return "amount " + text + " is out of range: use 0 to 1";
            job.settings.amount = static_cast<float> (value);
        }
        else if (arg == "--state")
        {
            const juce::File stateFile = cwd.getChildFile (args[++i]);
            juce::FileInputStream stream (stateFile);
            // The stream's status gives the system's reason, such as a missing file.
            if (stream.failedToOpen())
                return "cannot read state file " + stateFile.getFullPathName() + ": " + stream.getStatus().getErrorMessage();
            juce::MemoryBlock state;
            stream.readIntoMemoryBlock (state);
            // The state's content is checked as it is read, so a wrong file fails before any
            // rendering.
            if (! isAcceptableState (state))
                return "state file " + stateFile.getFullPathName() + " is not a KALVO state";
            job.settings.state = std::move (state);
        }
        else if (arg == "--block")
        {
            const auto text = args[++i];
            if (! isWholeNumber (text, 1, maxBlockSize))
                return "block size '" + text + "' must be a whole number from 1 to " + juce::String (maxBlockSize);
            job.settings.blockSize = text.getIntValue();
        }
        else if (arg == "--format")
        {
            format = formatNamed (args[++i]);
            if (! format.has_value())
                return "unknown format '" + args[i] + "': use " + formatNames;
        }
        else if (arg == "--out-dir")
        {
            // The folder need not exist yet; only an existing file with that name is refused here.
            layout.folder = cwd.getChildFile (args[++i]);
            if (layout.folder->existsAsFile())
                return "output folder " + layout.folder->getFullPathName() + " is a file";
        }
        else if (arg == "--keep-folders")
        {
            layout.keepFolders = true;
        }
        else if (arg == "--relative-to")
        {
            // --relative-to implies --keep-folders, and the base must be an existing folder.
            layout.keepFolders = true;
            layout.relativeTo = cwd.getChildFile (args[++i]);
            if (! layout.relativeTo->isDirectory())
                return "folder " + layout.relativeTo->getFullPathName() + " given to --relative-to does not exist";
        }
        else if (arg == "--overwrite")
        {
            // Held apart and applied to every planned file at the end, since the files are planned
            // only after the loop.
            overwrite = true;
        }
        else if (arg == "-j")
        {
            const auto text = args[++i];
            if (! isWholeNumber (text, 1, maxWorkers))
                return "-j '" + text + "' must be a whole number from 1 to " + juce::String (maxWorkers);
            job.workers = text.getIntValue();
        }
        else if (arg == "--no-latency-trim")
        {
            job.settings.trimLatency = false;
        }
        else if (arg == "--float")
        {
            job.floatOutput = true;
        }
        else if (arg == "--quiet")
        {
            job.quiet = true;
        }
        else if (arg.startsWith ("-"))
        {
            return "unknown option " + arg;
        }
        else
        {
            // Everything else is an input or output path, planned only after all options are read.
            positional.add (arg);
        }
    }

    // Planned after the loop so that --out-dir, --format and --float take effect wherever they
    // appear among the paths.
    auto planned = planFiles (positional, layout, format, job.floatOutput);
    if (const auto* error = std::get_if<juce::String> (&planned))
        return *error;

    job.files = std::move (std::get<std::vector<FileJob>> (planned));
    for (auto& file : job.files)
        file.replaceReadOnly = overwrite;
    return job;
}
} // namespace kalvo::offline
