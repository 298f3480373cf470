#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kalvo::params
{
inline constexpr auto amountId = "AMOUNT";
inline constexpr auto modeId = "MODE";

/** Snapping grid of "AMOUNT"; it also gives its text three decimals. */
inline constexpr float amountStep = 0.002f;

/** Indices shared by the engine and the mode buttons. */
enum class Mode
{
    vocal,
    perc,
    bass,
    pad,
    extra
};

inline const juce::StringArray modeNames { "Vocal", "Perc", "Bass", "Pad", "Extra" };

/** The host-visible parameters, in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace kalvo::params
