// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kalvo::params
{
inline constexpr auto amountId = "AMOUNT";
inline constexpr auto modeId = "MODE";

/** Snapping grid of "AMOUNT"; it also gives its text three decimals. */
inline constexpr float amountStep = 0.002f;

/** The type of the parameter tree, the root of every saved state. */
inline constexpr auto stateType = "Parameters";

/** The host-visible parameters, in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

/** Sets a parameter to a plain value (for "MODE" the mode index) and tells the host. */
void setPlainValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float plainValue);
} // namespace kalvo::params
