// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/Crossover.h"

namespace kalvo
{
namespace
{
// The three values the crossover kernel reads per filter lane: g is the prewarped tangent tan(pi ×
// cutoff / rate), h the normalising gain 1 / (1 + sqrt(2) × g + g²), and r2PlusG the sum sqrt(2) +
// g.
struct FilterCoefficients
{
    float g, h, r2PlusG;
};

/** The framework's Linkwitz-Riley coefficients, computed as it computes them. */
FilterCoefficients coefficientsFor (float cutoff, double sampleRate) noexcept
{
    // Taken in double and then narrowed to float. At 200 Hz and an oversampled rate of 96 kHz, pi
    // × 200 / 96000 ≈ 0.006545, and its tangent is about the same.
    const auto g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * static_cast<double> (cutoff) / sampleRate));
    const auto r2 = static_cast<float> (std::sqrt (2.0));
    // The products r2 × g and g × g are formed in float before being widened to double, so
    // reordering these casts would change h in its last bits.
    const auto h = static_cast<float> (1.0 / (1.0 + static_cast<double> (r2 * g) + static_cast<double> (g * g)));
    return { g, h, r2 + g };
}
} // namespace

void Crossover::prepare (double sampleRate) noexcept
{
    // One lane per filter: low lowpass, mid highpass, high highpass, mid lowpass.
    const std::array<FilterCoefficients, 4> filters { coefficientsFor (lowMidHz, sampleRate),
                                                      coefficientsFor (lowMidHz, sampleRate),
                                                      coefficientsFor (midHighHz, sampleRate),
                                                      coefficientsFor (midHighHz, sampleRate) };

    // Every channel gets the same four coefficient sets, so only the filter state differs between
    // channels. The lane index must keep the order listed above, or the bands would be routed to
    // the wrong filters.
    for (auto& channel : lanes)
        for (size_t lane = 0; lane < filters.size(); ++lane)
        {
            channel.g[lane] = filters[lane].g;
            channel.h[lane] = filters[lane].h;
            channel.r2PlusG[lane] = filters[lane].r2PlusG;
        }

    // The state is cleared after the coefficients change, so no memory filtered at an earlier rate
    // feeds the new filters.
    reset();
}

void Crossover::reset() noexcept
{
    // Each channel has four state arrays, and each array has one entry per lane, which is why four
    // values are cleared per array.
    for (auto& channel : lanes)
        for (auto* state : { channel.s1, channel.s2, channel.s3, channel.s4 })
            std::fill (state, state + 4, 0.0f);
}

void Crossover::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& low, juce::AudioBuffer<float>& mid,
                         juce::AudioBuffer<float>& high, int numChannels, int numSamples) noexcept
{
    // Entries past the channel count stay null, and the kernel is told only that count, so
    // channels beyond maxChannels are never written to the band buffers.
    std::array<dsp::CrossoverLanes*, maxChannels> states {};
    std::array<const float*, maxChannels> in {};
    std::array<float*, maxChannels> lows {}, mids {}, highs {};
    const auto channels = static_cast<size_t> (juce::jmin (numChannels, maxChannels));

    for (size_t ch = 0; ch < channels; ++ch)
    {
        const auto c = static_cast<int> (ch);
        states[ch] = &lanes[ch];
        in[ch] = input.getReadPointer (c);
        lows[ch] = low.getWritePointer (c);
        mids[ch] = mid.getWritePointer (c);
        highs[ch] = high.getWritePointer (c);
    }

    // One kernel call splits every channel at once, sample by sample.
    dsp::crossover (states.data(), in.data(), lows.data(), mids.data(), highs.data(), channels, static_cast<size_t> (numSamples));
}

void Crossover::sumBands (const juce::AudioBuffer<float>& low, const juce::AudioBuffer<float>& mid,
                          const juce::AudioBuffer<float>& high, juce::AudioBuffer<float>& sum, int numChannels,
                          int numSamples) noexcept
{
    // Each channel of sum becomes low + mid + high. Engine passes the upsampled buffer as sum,
    // which is only possible because the split has already finished reading it.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = sum.getWritePointer (ch);
        juce::FloatVectorOperations::copy (out, low.getReadPointer (ch), numSamples);
        juce::FloatVectorOperations::add (out, mid.getReadPointer (ch), numSamples);
        juce::FloatVectorOperations::add (out, high.getReadPointer (ch), numSamples);
    }
}
} // namespace kalvo
