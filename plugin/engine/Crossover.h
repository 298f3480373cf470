// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/engine/dsp/Kernels.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace kalvo
{
/** The three-band split: the low band through a 200 Hz lowpass, the mid band through a
    200 Hz highpass and a 2500 Hz lowpass, the high band through a 2500 Hz highpass, each a
    fourth-order Linkwitz-Riley filter with the framework's coefficients and equations.
    The output is identical to the framework's filters, sample for sample. */
class Crossover
{
public:
    static constexpr int maxChannels = 2;
    static constexpr float lowMidHz = 200.0f;
    static constexpr float midHighHz = 2500.0f;

    /** Sets the coefficients for the oversampled rate and clears the state. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Splits the first numSamples of each input channel into the three band buffers. */
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& low, juce::AudioBuffer<float>& mid,
                  juce::AudioBuffer<float>& high, int numChannels, int numSamples) noexcept;

    /** Writes the three bands' sum into the first numSamples of each channel of sum: the
        dry signal, with the split's phase, that the blend mixes against. */
    static void sumBands (const juce::AudioBuffer<float>& low, const juce::AudioBuffer<float>& mid,
                          const juce::AudioBuffer<float>& high, juce::AudioBuffer<float>& sum, int numChannels,
                          int numSamples) noexcept;

private:
    std::array<dsp::CrossoverLanes, maxChannels> lanes {};
};
} // namespace kalvo
