#include "tools/render/CommandLine.h"

#include "plugin/engine/Modes.h"

namespace kalvo::offline
{
const char* const usageText = R"(Usage: kalvo-render INPUT OUTPUT [options]
       kalvo-render INPUT... --out-dir DIR [options]

Renders audio files through KALVO at each file's own sample rate. Reads WAV (RF64 too),
AIFF, FLAC, Ogg Vorbis and MP3; writes WAV, AIFF or FLAC, chosen by the output's
extension or --format. With --out-dir, each input is written into DIR under its own name,
in its own format where that can be written, otherwise as WAV.

Options:
  --mode NAME        Vocal, Perc, Bass, Pad or Extra, in any case (default: Vocal)
  --amount X         amount from 0 to 1 (default: 0)
  --state FILE       a saved KALVO state block; --mode and --amount override it
  --block N          host block size in samples, 1 to 65536 (default: 512)
  --no-latency-trim  keep the processor's latency instead of lining the output up
  --float            write 32-bit float samples instead of 24-bit integers
  --format NAME      write wav, aiff or flac whatever the output's name
  --out-dir DIR      render every input into the folder DIR
  -j N               render N files at once (default: one per processor core)
  --quiet            no progress bar (it is shown only on a terminal)
  --help             show this text
)";

namespace
{
constexpr int maxWorkers = 256; // far beyond any machine's cores; catches typos

juce::String modeList()
{
    juce::StringArray names;
    for (const auto& mode : modes::table)
        names.add (mode.name);
    return names.joinIntoString (", ");
}

/** Producers type mode names in any case: "bass", "BASS". */
int modeIndexIgnoringCase (const juce::String& text)
{
    for (int index = 0; index < modes::count; ++index)
        if (text.equalsIgnoreCase (modes::table[static_cast<size_t> (index)].name))
            return index;

    return -1;
}

bool isNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.-+eE") && text.trim() == text;
}

bool isWholeNumber (const juce::String& text, int lowest, int highest)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() <= 9 && text.getIntValue() >= lowest
           && text.getIntValue() <= highest;
}

/** Where each input goes, and each output's format; or a message saying why not. */
std::variant<std::vector<FileJob>, juce::String> planFiles (const juce::StringArray& positional,
                                                            const std::optional<juce::File>& outDir,
                                                            std::optional<OutputFormat> format,
                                                            bool floatOutput)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    std::vector<FileJob> files;

    if (! outDir.has_value())
    {
        if (positional.size() != 2)
            return juce::String ("expected an input and an output file, or inputs and --out-dir (see --help)");

        const auto output = cwd.getChildFile (positional[1]);
        const auto chosen = format.has_value() ? format : formatOfFile (output);
        if (! chosen.has_value())
            return "cannot tell the format of " + output.getFileName() + ": name it .wav, .aiff or .flac, or give --format";
        files.push_back ({ cwd.getChildFile (positional[0]), output, *chosen });
    }
    else
    {
        if (positional.isEmpty())
            return juce::String ("expected input files to render into " + outDir->getFullPathName());

        for (const auto& name : positional)
        {
            const auto input = cwd.getChildFile (name);
            const auto chosen = format.value_or (formatOfFile (input).value_or (OutputFormat::wav));
            files.push_back ({ input, outDir->getChildFile (input.getFileNameWithoutExtension() + extensionOf (chosen)), chosen });
        }
    }

    for (auto a = files.begin(); a != files.end(); ++a)
    {
        if (floatOutput && ! holdsFloatSamples (a->format))
            return a->output.getFileName() + ": " + extensionOf (a->format).substring (1).toUpperCase() + " holds integer samples only: leave out --float";

        for (auto b = files.begin(); b != a; ++b)
            if (a->output == b->output)
                return b->input.getFullPathName() + " and " + a->input.getFullPathName() + " would both be written to " + a->output.getFullPathName();
    }

    return files;
}
} // namespace

std::variant<int, juce::String> modeNamed (const juce::String& name)
{
    const auto index = modeIndexIgnoringCase (name);
    if (index < 0)
        return "unknown mode '" + name + "': use one of " + modeList();
    return index;
}

ParsedCommandLine parseCommandLine (const juce::StringArray& args, int defaultWorkers)
{
    RenderJob job;
    job.workers = defaultWorkers;
    juce::StringArray positional;
    std::optional<OutputFormat> format;
    std::optional<juce::File> outDir;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = arg == "--mode" || arg == "--amount" || arg == "--state" || arg == "--block" || arg == "--format"
                                || arg == "--out-dir" || arg == "-j";

        if (needsValue && i + 1 >= args.size())
            return arg + " needs a value";

        if (arg == "--help" || arg == "-h")
            return HelpRequest {};

        if (arg == "--mode")
        {
            const auto mode = modeNamed (args[++i]);
            if (const auto* error = std::get_if<juce::String> (&mode))
                return *error;
            job.settings.mode = std::get<int> (mode);
        }
        else if (arg == "--amount")
        {
            const auto text = args[++i];
            const auto value = text.getDoubleValue();
            if (! isNumber (text) || ! std::isfinite (value))
                return "amount '" + text + "' is not a number";
            if (value < 0.0 || value > 1.0)
                return "amount " + text + " is out of range: use 0 to 1";
            job.settings.amount = static_cast<float> (value);
        }
        else if (arg == "--state")
        {
            const juce::File stateFile = cwd.getChildFile (args[++i]);
            juce::MemoryBlock state;
            if (! stateFile.existsAsFile() || ! stateFile.loadFileAsData (state))
                return "cannot read state file " + stateFile.getFullPathName();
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
            outDir = cwd.getChildFile (args[++i]);
            if (! outDir->isDirectory())
                return "output folder " + outDir->getFullPathName() + " does not exist";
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
            positional.add (arg);
        }
    }

    auto planned = planFiles (positional, outDir, format, job.floatOutput);
    if (const auto* error = std::get_if<juce::String> (&planned))
        return *error;

    job.files = std::move (std::get<std::vector<FileJob>> (planned));
    return job;
}
} // namespace kalvo::offline
