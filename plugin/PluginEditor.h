#pragma once

#include "plugin/PluginProcessor.h"

/** The plug-in window: a fixed 405 by 540 logical pixels. */
class HarloAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit HarloAudioProcessorEditor (HarloAudioProcessor& processorToEdit);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarloAudioProcessorEditor)
};
