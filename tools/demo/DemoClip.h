#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kalvo::demo
{
/** Sample rate of the demo clip. */
inline constexpr double clipSampleRate = 48000.0;

/** A few bars of drums, bass and a voice-like tone in stereo, the same on every run. */
juce::AudioBuffer<float> synthesiseClip();
} // namespace kalvo::demo
