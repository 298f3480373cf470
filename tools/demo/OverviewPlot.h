// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace kalvo::demo
{
struct Track
{
    juce::String name;
    juce::AudioBuffer<float> audio;
};

/** One row per track: its waveform, and its average spectrum over the first track's. */
juce::Image plotOverview (const std::vector<Track>& tracks, double sampleRate);
} // namespace kalvo::demo
