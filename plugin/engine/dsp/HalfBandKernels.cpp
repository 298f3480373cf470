// SPDX-License-Identifier: AGPL-3.0-or-later
// The half-band FIR as a block polyphase filter: each lane computes one output sample,
// with the taps added in the framework's order, so results are identical to its
// sample-by-sample delay-line version.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "plugin/engine/dsp/HalfBandKernels.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include "plugin/engine/dsp/KernelTable.h"

#include "plugin/engine/dsp/Kernels.h"

HWY_BEFORE_NAMESPACE();
namespace kalvo::dsp::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** Sum over the even taps of (earlier + later sample) times the tap, in tap order. */
template <class D>
HWY_INLINE hn::Vec<D> evenTapSum (D d, const HalfBandCoefficients& filter, const float* input)
{
    auto sum = hn::Zero (d);
    for (size_t j = 0; j < filter.numEven; ++j)
    {
        // Pairs the taps that match around the centre: with halfOrder 6, j = 0 adds input[i] and
        // input[i+6], j = 1 adds input[i+1] and input[i+5]. Input is read up to index numSamples -
        // 1 + halfOrder, so the buffer must hold that many samples.
        const auto pair = hn::Add (hn::LoadU (d, input + j), hn::LoadU (d, input + filter.halfOrder - j));
        sum = hn::Add (sum, hn::Mul (pair, hn::Set (d, filter.even[j])));
    }
    return sum;
}

void halfBandUp (const HalfBandCoefficients& filter, const float* input, size_t numSamples, float* output)
{
    const hn::ScalableTag<float> d;
    const hn::CappedTag<float, 1> d1;
    // The centre of the window: with halfOrder 6 it is (6 + 1) / 2 = 3, so the odd output takes
    // input[i+3] between input[i] and input[i+6].
    const auto centreOffset = (filter.halfOrder + 1) / 2;
    const auto lanes = hn::Lanes (d);
    size_t i = 0;

    // Whole vectors first; the remaining samples use a one-lane tag with the same tap order, so
    // tail outputs equal what a vector lane would give.
    for (; i + lanes <= numSamples; i += lanes)
    {
        const auto even = evenTapSum (d, filter, input + i);
        const auto odd = hn::Mul (hn::LoadU (d, input + i + centreOffset), hn::Set (d, filter.centre));
        // Writes even and odd outputs alternately, so output takes 2 * numSamples samples:
        // output[2i] is the tap sum and output[2i+1] the centre term.
        hn::StoreInterleaved2 (even, odd, d, output + 2 * i);
    }

    for (; i < numSamples; ++i)
    {
        output[2 * i] = hn::GetLane (evenTapSum (d1, filter, input + i));
        output[2 * i + 1] = input[i + centreOffset] * filter.centre;
    }
}

// The even-phase and delayed odd-phase inputs come in separate buffers; each output adds the
// even-tap sum over even to delayedOdd times the centre tap.
void halfBandDown (const HalfBandCoefficients& filter, const float* even, const float* delayedOdd, size_t numSamples, float* output)
{
    const hn::ScalableTag<float> d;
    const hn::CappedTag<float, 1> d1;
    const auto lanes = hn::Lanes (d);
    size_t i = 0;

    for (; i + lanes <= numSamples; i += lanes)
    {
        const auto sum = evenTapSum (d, filter, even + i);
        hn::StoreU (hn::Add (sum, hn::Mul (hn::LoadU (d, delayedOdd + i), hn::Set (d, filter.centre))), d, output + i);
    }

    for (; i < numSamples; ++i)
        output[i] = hn::GetLane (evenTapSum (d1, filter, even + i)) + delayedOdd[i] * filter.centre;
}
} // namespace kalvo::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kalvo::dsp
{
// Built in the HWY_ONCE part from every target's compiled version.
KALVO_KERNEL_TABLE (halfBandUp);
KALVO_KERNEL_TABLE (halfBandDown);

void halfBandUp (const HalfBandCoefficients& filter, const float* input, size_t numSamples, float* output) noexcept
{
    // The chosen index is read on each call, so a forceTarget takes effect at the next call.
    KALVO_DISPATCH (halfBandUp) (filter, input, numSamples, output);
}

void halfBandDown (const HalfBandCoefficients& filter, const float* even, const float* delayedOdd, size_t numSamples, float* output) noexcept
{
    KALVO_DISPATCH (halfBandDown) (filter, even, delayedOdd, numSamples, output);
}
} // namespace kalvo::dsp
#endif
