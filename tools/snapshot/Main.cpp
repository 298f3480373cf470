// kalvo-snapshot: renders the editor of a fresh processor to a PNG, without a window.
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <iostream>

namespace
{
constexpr auto usage = R"(Usage: kalvo-snapshot OUTPUT.png [--amount X] [--mode NAME] [--level X] [--scale N]

Renders KALVO's editor with AMOUNT X (0 to 1), MODE NAME (Vocal, Perc, Bass, Pad, Extra),
output level X (0 to 1) and a physical pixel scale N (1 or 2 for a high-density display).
)";

int fail (const juce::String& message)
{
    std::cerr << "kalvo-snapshot: " << message << std::endl;
    return 1;
}

void setRaw (HarloAudioProcessor& processor, const char* id, float raw)
{
    auto* param = processor.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help"))
    {
        std::cout << usage;
        return args.isEmpty() ? 1 : 0;
    }

    float amount = 0.0f, level = 0.0f, scale = 1.0f;
    int mode = 0;
    juce::String output;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto hasValue = i + 1 < args.size();

        if ((arg == "--amount" || arg == "--level" || arg == "--scale" || arg == "--mode") && ! hasValue)
            return fail (arg + " needs a value");

        if (arg == "--amount")
            amount = args[++i].getFloatValue();
        else if (arg == "--level")
            level = args[++i].getFloatValue();
        else if (arg == "--scale")
            scale = args[++i].getFloatValue();
        else if (arg == "--mode")
        {
            mode = kalvo::params::modeNames.indexOf (args[++i]);
            if (mode < 0)
                return fail ("unknown mode '" + args[i] + "'");
        }
        else if (arg.startsWith ("--"))
            return fail ("unknown option " + arg);
        else
            output = arg;
    }

    if (output.isEmpty() || amount < 0.0f || amount > 1.0f || level < 0.0f || level > 1.0f || scale < 1.0f || scale > 4.0f)
        return fail ("need an output file, amount and level from 0 to 1, and a scale from 1 to 4");

    const juce::ScopedJuceInitialiser_GUI juce;
    HarloAudioProcessor processor;
    setRaw (processor, kalvo::params::amountId, amount);
    setRaw (processor, kalvo::params::modeId, static_cast<float> (mode));
    processor.outputLevel = level;

    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (editor->getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (editor->getHeight()) * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (output);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return fail ("cannot write " + file.getFullPathName());

    std::cout << file.getFullPathName() << "\n";
    return 0;
}
