#include "tools/render/CommandLine.h"

#include "plugin/Modes.h"

namespace kalvo::offline
{
const char* const usageText = R"(Usage: kalvo-render INPUT OUTPUT [options]

Renders a WAV or AIFF file through KALVO at the file's own sample rate and writes a WAV.

Options:
  --mode NAME        Vocal, Perc, Bass, Pad or Extra (default: Vocal)
  --amount X         amount from 0 to 1 (default: 0)
  --state FILE       a saved KALVO state block; --mode and --amount override it
  --block N          host block size in samples, 1 to 65536 (default: 512)
  --no-latency-trim  keep the processor's latency instead of lining the output up
  --float            write 32-bit float samples instead of 24-bit integers
  --help             show this text
)";

namespace
{
constexpr int maxBlockSize = 65536;

juce::String modeList()
{
    juce::StringArray names;
    for (const auto& mode : modes::table)
        names.add (mode.name);
    return names.joinIntoString (", ");
}

bool isNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.-+eE") && text.trim() == text;
}
} // namespace

ParsedCommandLine parseCommandLine (const juce::StringArray& args)
{
    RenderJob job;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = arg == "--mode" || arg == "--amount" || arg == "--state" || arg == "--block";

        if (needsValue && i + 1 >= args.size())
            return arg + " needs a value";

        if (arg == "--help" || arg == "-h")
            return HelpRequest {};

        if (arg == "--mode")
        {
            const auto index = modes::indexOf (args[++i].toRawUTF8());
            if (index < 0)
                return "unknown mode '" + args[i] + "': use one of " + modeList();
            job.settings.mode = index;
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
            const juce::File stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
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
            const auto value = text.getIntValue();
            if (! text.containsOnly ("0123456789") || text.isEmpty() || value < 1 || value > maxBlockSize)
                return "block size '" + text + "' must be a whole number from 1 to " + juce::String (maxBlockSize);
            job.settings.blockSize = value;
        }
        else if (arg == "--no-latency-trim")
        {
            job.settings.trimLatency = false;
        }
        else if (arg == "--float")
        {
            job.floatOutput = true;
        }
        else if (arg.startsWith ("--"))
        {
            return "unknown option " + arg;
        }
        else
        {
            positional.add (arg);
        }
    }

    if (positional.size() != 2)
        return "expected an input and an output file (see --help)";

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    job.input = cwd.getChildFile (positional[0]);
    job.output = cwd.getChildFile (positional[1]);
    return job;
}
} // namespace kalvo::offline
