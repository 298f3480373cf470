// SPDX-License-Identifier: AGPL-3.0-or-later
// kalvo-snapshot: renders the editor of a fresh processor to a PNG, without a window.
#include "lookandfeel/KalvoLookAndFeel.h"
#include "plugin/engine/Modes.h"
#include "plugin/state/Parameters.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <iostream>

namespace
{
constexpr auto usage = R"(Usage: kalvo-snapshot OUTPUT.png [--amount X] [--mode NAME] [--level X] [--scale N]
                      [--sparks-seed N] [--spark-steps K]

Renders KALVO's editor with AMOUNT X (0 to 1), MODE NAME (Vocal, Perc, Bass, Pad, Extra),
output level X (0 to 1) and a physical pixel scale N (1 or 2 for a high-density display).
The level also drives the knob's sparks: they are advanced K steps of 50 ms (as the editor's
refresh timer would, default 0) from a spark generator seeded with N (default 1), so the
picture is the same on every run.
)";

// The editor's refresh period, by which the sparks are advanced.
constexpr double sparkStepMs = HarloAudioProcessorEditor::refreshPeriodMs;
// Upper bound for --spark-steps, checked with the other ranges before anything is built.
constexpr int maxSparkSteps = 100000;

// Prints to standard error and returns 1, so main can end with return fail (...).
int fail (const juce::String& message)
{
    std::cerr << "kalvo-snapshot: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // No arguments is a usage error and exits 1. A --help anywhere prints the same text and exits
    // 0 before any other argument is checked.
    if (args.isEmpty() || args.contains ("--help"))
    {
        std::cout << usage;
        return args.isEmpty() ? 1 : 0;
    }

    float amount = 0.0f, level = 0.0f, scale = 1.0f;
    int mode = 0, sparkSteps = 0;
    juce::int64 sparksSeed = 1;
    juce::String output;

    // Options may come in any order, and a later repeat overwrites an earlier one. The last
    // argument not starting with -- becomes the output path.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto hasValue = i + 1 < args.size();

        // Checked before args[++i] so the index never runs past the end; for example, "out.png
        // --amount" fails here.
        if ((arg == "--amount" || arg == "--level" || arg == "--scale" || arg == "--mode" || arg == "--sparks-seed" || arg == "--spark-steps") && ! hasValue)
            return fail (arg + " needs a value");

        if (arg == "--amount")
            amount = args[++i].getFloatValue();
        else if (arg == "--level")
            level = args[++i].getFloatValue();
        else if (arg == "--scale")
            scale = args[++i].getFloatValue();
        else if (arg == "--sparks-seed")
            sparksSeed = args[++i].getLargeIntValue();
        else if (arg == "--spark-steps")
            sparkSteps = args[++i].getIntValue();
        else if (arg == "--mode")
        {
            // A negative index means no known mode has that name; args[i] is then the name just
            // consumed.
            mode = kalvo::modes::indexOf (args[++i].toRawUTF8());
            if (mode < 0)
                return fail ("unknown mode '" + args[i] + "'");
        }
        else if (arg.startsWith ("--"))
            return fail ("unknown option " + arg);
        else
            output = arg;
    }

    // Every range is checked before JUCE is initialised, so a bad command line exits 1 without
    // building the editor.
    if (output.isEmpty() || amount < 0.0f || amount > 1.0f || level < 0.0f || level > 1.0f || scale < 1.0f || scale > 4.0f
        || sparkSteps < 0 || sparkSteps > maxSparkSteps)
        return fail ("need an output file, amount and level from 0 to 1, a scale from 1 to 4 and at most "
                     + juce::String (maxSparkSteps) + " spark steps");

    // The initialiser is declared before the processor and editor, so it is destroyed after them.
    const juce::ScopedJuceInitialiser_GUI juce;
    HarloAudioProcessor processor;
    kalvo::params::setPlainValue (processor.apvts, kalvo::params::amountId, amount);
    kalvo::params::setPlainValue (processor.apvts, kalvo::params::modeId, static_cast<float> (mode));
    processor.outputLevel = level;

    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    // Sparks are seeded and stepped only when the editor uses KalvoLookAndFeel; otherwise the
    // picture is drawn without them.
    if (auto* lnf = dynamic_cast<kalvo::KalvoLookAndFeel*> (&editor->getLookAndFeel()))
    {
        lnf->rng.setSeed (sparksSeed);
        lnf->sparkLevel = level;

        // Steps on a clock of their own, set ahead of the real one so that the paint's own step
        // sees no time pass and adds nothing.
        const auto start = juce::Time::getMillisecondCounterHiRes() + 1.0e9;
        // Runs sparkSteps + 1 calls: for --spark-steps 3, at start, +50, +100 and +150 ms, so
        // three steps of time pass after the first call.
        for (int step = 0; step <= sparkSteps; ++step)
            lnf->stepSparksAt (start + sparkStepMs * step);
    }

    // The image is the editor's size times the scale, rounded, and cleared to transparent; for
    // example, a 400 by 300 editor at scale 2 gives 800 by 600 pixels.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (editor->getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (editor->getHeight()) * scale), true);
    {
        juce::Graphics g (image);
        // The editor paints in its own coordinates, and this transform spreads that over the
        // larger image.
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true);
    }

    // A relative output path resolves against the working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (output);
    // FileOutputStream appends to an existing file, so the old file is deleted first and no stale
    // bytes follow the new PNG.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return fail ("cannot write " + file.getFullPathName());

    std::cout << file.getFullPathName() << "\n";
    return 0;
}
