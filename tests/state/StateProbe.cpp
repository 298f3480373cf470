// SPDX-License-Identifier: AGPL-3.0-or-later
// Writes and reads the plug-in's saved state as a host does, for comparing builds for
// different processors (tests/state/test_state_across_architectures.py):
//   kalvo-state-probe save MODE AMOUNT FILE   a fresh instance set to MODE (index) and AMOUNT, saved
//   kalvo-state-probe restore FILE AGAIN      restores FILE, prints the parameters, saves them to AGAIN
#include "plugin/PluginProcessor.h"
#include "plugin/state/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
int save (HarloAudioProcessor& processor, float mode, float amount, const juce::File& file)
{
    kalvo::params::setPlainValue (processor.apvts, kalvo::params::modeId, mode);
    kalvo::params::setPlainValue (processor.apvts, kalvo::params::amountId, amount);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return file.replaceWithData (block.getData(), block.getSize()) ? 0 : 1;
}

int restore (HarloAudioProcessor& processor, const juce::File& file, const juce::File& again)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return 1;

    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    // Nine significant digits tell any two floats apart.
    std::cout.precision (9);
    for (const auto* id : { kalvo::params::modeId, kalvo::params::amountId })
        std::cout << id << ' ' << processor.apvts.getRawParameterValue (id)->load() << '\n';

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return again.replaceWithData (saved.getData(), saved.getSize()) ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    const auto here = juce::File::getCurrentWorkingDirectory();
    HarloAudioProcessor processor;

    if (args.size() == 4 && args[0] == "save")
        return save (processor, args[1].getFloatValue(), args[2].getFloatValue(), here.getChildFile (args[3]));

    if (args.size() == 3 && args[0] == "restore")
        return restore (processor, here.getChildFile (args[1]), here.getChildFile (args[2]));

    std::cerr << "usage: kalvo-state-probe save MODE AMOUNT FILE | restore FILE AGAIN\n";
    return 2;
}
