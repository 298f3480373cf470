// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kalvo::test
{
/** What kalvo-render plays of a stereo signal at a rate, a mode (by name) and an amount, its
    latency kept: the reference a hosted plug-in must equal. Empty, with a test failure, when
    it fails. */
juce::AudioBuffer<float> renderReference (const juce::AudioBuffer<float>& signal, double rate, const juce::String& mode, float amount);

/** The same with kalvo-render's own settings arguments (a --state FILE, say). */
juce::AudioBuffer<float> renderReference (const juce::AudioBuffer<float>& signal, double rate, const juce::StringArray& settings);
} // namespace kalvo::test
