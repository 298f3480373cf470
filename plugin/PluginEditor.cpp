#include "plugin/PluginEditor.h"

namespace
{
constexpr int editorWidth = 405;
constexpr int editorHeight = 540;
constexpr juce::uint32 leatherColour = 0xff1c1612;
} // namespace

HarloAudioProcessorEditor::HarloAudioProcessorEditor (HarloAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit)
{
    setResizable (false, false);
    setSize (editorWidth, editorHeight);
}

void HarloAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour { leatherColour });
}
