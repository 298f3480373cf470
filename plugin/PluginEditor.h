// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "lookandfeel/DotScale.h"
#include "lookandfeel/KalvoLookAndFeel.h"
#include "plugin/editor/KnobKeys.h"
#include "plugin/editor/ModeButton.h"
#include "plugin/engine/Modes.h"
#include "plugin/PluginProcessor.h"

/** The plug-in window: a fixed 405 by 540 logical pixels of art with the amount knob, its
    ring of dots and five mode buttons. */
class HarloAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                        private juce::Timer
{
public:
    explicit HarloAudioProcessorEditor (HarloAudioProcessor& processorToEdit);
    ~HarloAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The period of the timer that animates the sparks and refreshes the knob. */
    static constexpr int refreshPeriodMs = 50;

private:
    friend struct HarloAudioProcessorEditorTestAccess;

    void timerCallback() override;
    void showMode (float modeValue);
    std::array<kalvo::ModeButton*, kalvo::modes::count> modeButtons();

    float lastOutputLevel = -1.0f;
    int holdTicks = 0;
    juce::Rectangle<int> lensArea;

    HarloAudioProcessor& audioProcessor;
    kalvo::KalvoLookAndFeel lnf;
    kalvo::DotScale dotScale;
    juce::Slider amountKnob;
    kalvo::KnobKeys amountKeys { amountKnob };
    // Named, labelled and numbered from the mode table, in its order, by the constructor.
    kalvo::ModeButton vocButton, percButton, bassButton, padButton, extraButton;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> amountAttachment;
    std::unique_ptr<juce::ParameterAttachment> modeAttachment;
    juce::Image backgroundCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarloAudioProcessorEditor)
};
