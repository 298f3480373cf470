// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/state/Parameters.h"

#include "plugin/engine/Modes.h"
#include "plugin/state/NumberText.h"

namespace kalvo::params
{
namespace
{
// Choices follow modes::table order, so the choice parameter's index is the position in that
// table.
juce::StringArray modeChoices()
{
    juce::StringArray choices;
    for (const auto& mode : modes::table)
        choices.add (mode.name);
    return choices;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Amount runs from 0 to 1 in steps of amountStep and starts at 0. Text the host sends goes
    // through parseLeadingNumber, so "0.5 x" reads as 0.5 and text that has no leading number
    // reads as 0.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { amountId },
                                                             "Amount",
                                                             juce::NormalisableRange<float> { 0.0f, 1.0f, amountStep },
                                                             0.0f,
                                                             juce::AudioParameterFloatAttributes().withValueFromStringFunction (
                                                                 [] (const juce::String& text) { return static_cast<float> (parseLeadingNumber (text)); })));

    // The default choice is the index of the "Vocal" entry.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { modeId },
                                                              "Mode",
                                                              modeChoices(),
                                                              modes::indexOf ("Vocal")));
    return layout;
}

// convertTo0to1 maps the plain value onto the host's normalised range; for Amount, whose range is
// 0..1, a value of 0.5 stays 0.5.
void setPlainValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float plainValue)
{
    auto* parameter = apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
} // namespace kalvo::params
