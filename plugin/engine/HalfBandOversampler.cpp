// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/HalfBandOversampler.h"

namespace kalvo
{
namespace
{
// The framework oversampler's maximum-quality design of its first (and only) stage.
constexpr float transitionWidthUp = 0.10f * 0.5f;
// Downsampling is designed with a wider transition band and a shallower stopband than upsampling.
constexpr float transitionWidthDown = 0.12f * 0.5f;
constexpr float stopbandDbUp = -90.0f;
constexpr float stopbandDbDown = -75.0f;
constexpr int factor = 2;

using Design = juce::dsp::FilterDesign<float>;

/** Keeps the last history samples of a channel in front for the next block. */
void keepHistory (float* channel, size_t history, size_t numNew) noexcept
{
    // memmove is used because the source and destination overlap whenever a block is shorter than
    // the history.
    std::memmove (channel, channel + numNew, history * sizeof (float));
}
} // namespace

// Rebuilds the symmetric half-band FIR in the polyphase form the kernels take: the even-indexed
// taps before the centre, the centre tap, and the half order. For example, order 6 gives half
// order 3, keeps fir[0] and fir[2], and uses fir[3] as the centre.
HalfBandOversampler::Filter::Filter (juce::dsp::FIR::Coefficients<float>::Ptr design)
    : order (design->getFilterOrder())
{
    const auto* fir = design->getRawCoefficients();
    const auto halfOrder = order / 2;

    // A half-band design of order 4m + 2 has its centre tap at an odd index.
    jassert (order % 4 == 2);

    // Only the even taps before the centre are kept. In a half-band filter, the other odd taps are
    // zero and the second half mirrors the first.
    for (size_t k = 0; k < halfOrder; k += 2)
        even.push_back (fir[k]);

    // coefficients points into even's storage, so even must not be resized or reallocated after
    // this line.
    coefficients = { even.data(), even.size(), halfOrder, fir[halfOrder] };
}

// The odd branch keeps halfOrder / 2 + 1 samples of history. For a half order of 3, that is 2
// samples.
HalfBandOversampler::HalfBandOversampler()
    : up (Design::designFIRLowpassHalfBandEquirippleMethod (transitionWidthUp, stopbandDbUp)),
      down (Design::designFIRLowpassHalfBandEquirippleMethod (transitionWidthDown, stopbandDbDown)),
      oddDelay (down.coefficients.halfOrder / 2 + 1)
{
}

int HalfBandOversampler::getLatencySamples() const noexcept
{
    // As the framework reports it: half the summed orders, in host samples.
    const auto oversampledLatency = static_cast<float> (up.order + down.order) * 0.5f;
    // For example, orders summing to 100 give 50 oversampled samples, which is 25 host samples.
    return juce::roundToInt (oversampledLatency / static_cast<float> (factor));
}

void HalfBandOversampler::prepare (int numChannels, int maxBlockSize)
{
    // Each history buffer holds its filter's past samples in front of room for one full block,
    // which is why blocks must not exceed maxBlockSize.
    oversampled.setSize (numChannels, maxBlockSize * factor);
    upInput.setSize (numChannels, static_cast<int> (up.coefficients.halfOrder) + maxBlockSize);
    downEven.setSize (numChannels, static_cast<int> (down.coefficients.halfOrder) + maxBlockSize);
    downOdd.setSize (numChannels, static_cast<int> (oddDelay) + maxBlockSize);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto* buffer : { &oversampled, &upInput, &downEven, &downOdd })
        buffer->clear();
}

void HalfBandOversampler::processUp (const juce::dsp::AudioBlock<float>& hostBlock) noexcept
{
    const auto numSamples = hostBlock.getNumSamples();
    const auto history = up.coefficients.halfOrder;

    for (size_t ch = 0; ch < hostBlock.getNumChannels(); ++ch)
    {
        auto* input = upInput.getWritePointer (static_cast<int> (ch));
        const auto* samples = hostBlock.getChannelPointer (ch);

        // The framework's filter takes each sample doubled, making up for the zero stuffing.
        for (size_t i = 0; i < numSamples; ++i)
            input[history + i] = 2 * samples[i];

        dsp::halfBandUp (up.coefficients, input, numSamples, oversampled.getWritePointer (static_cast<int> (ch)));
        // The last half-order inputs slide to the front, so the next block's filter sees its past
        // samples contiguously.
        keepHistory (input, history, numSamples);
    }
}

void HalfBandOversampler::processDown (const juce::dsp::AudioBlock<float>& hostBlock) noexcept
{
    const auto numSamples = hostBlock.getNumSamples();
    const auto history = down.coefficients.halfOrder;

    for (size_t ch = 0; ch < hostBlock.getNumChannels(); ++ch)
    {
        const auto channel = static_cast<int> (ch);
        const auto* source = oversampled.getReadPointer (channel);
        auto* even = downEven.getWritePointer (channel);
        auto* odd = downOdd.getWritePointer (channel);

        for (size_t i = 0; i < numSamples; ++i)
        {
            // Even oversampled samples feed one polyphase branch and odd samples the other, and
            // each branch keeps its own history length.
            even[history + i] = source[2 * i];
            odd[oddDelay + i] = source[2 * i + 1];
        }

        // The result is written straight into the host block's channel, replacing its input.
        dsp::halfBandDown (down.coefficients, even, odd, numSamples, hostBlock.getChannelPointer (ch));
        keepHistory (even, history, numSamples);
        // Both histories are advanced by numSamples, so they stay aligned for the next block.
        keepHistory (odd, oddDelay, numSamples);
    }
}
} // namespace kalvo
