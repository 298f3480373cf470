// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kalvo::demo
{
/** Sample rate of the demo clip. */
inline constexpr double clipSampleRate = 48000.0;

/** Which parts of the clip are heard. */
enum class ClipParts
{
    all,
    drumsOnly
};

/** A few bars of drums, bass and a voice-like tone in stereo, the same on every run; the
    drums alone are the same drums as in the whole clip. */
juce::AudioBuffer<float> synthesiseClip (ClipParts parts = ClipParts::all);

/** Length of one bar of the clip, in samples. */
int barSamples();
} // namespace kalvo::demo
