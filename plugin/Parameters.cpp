/*
 * Builds the host-visible parameter layout: a continuous amount from 0 to 1, snapped to amountStep
 * and defaulting to 0, then a mode choice over modeNames. Hosts see them in the order they are
 * added here, so the amount comes first.
 */
#include "plugin/Parameters.h"

#include "plugin/NumberText.h"

namespace kalvo::params
{
juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Text a host types for the amount is turned into a value by parseLeadingNumber, not by JUCE's
    // default reader.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { amountId },
                                                             "Amount",
                                                             juce::NormalisableRange<float> { 0.0f, 1.0f, amountStep },
                                                             0.0f,
                                                             juce::AudioParameterFloatAttributes().withValueFromStringFunction (
                                                                 [] (const juce::String& text) { return static_cast<float> (parseLeadingNumber (text)); })));

    // The default is the index of Mode::vocal, so modeNames must stay in the enum's order.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { modeId },
                                                              "Mode",
                                                              modeNames,
                                                              static_cast<int> (Mode::vocal)));
    return layout;
}
} // namespace kalvo::params
