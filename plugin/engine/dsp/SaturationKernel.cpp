// SPDX-License-Identifier: AGPL-3.0-or-later
// Saturate, sum, clip and blend with a vector hyperbolic tangent.
#undef HWY_TARGET_INCLUDE
// Naming this file as the target include lets foreach_target.h include it once per SIMD target,
// each pass compiling the HWY_NAMESPACE section below for that target.
#define HWY_TARGET_INCLUDE "plugin/engine/dsp/SaturationKernel.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include "plugin/engine/dsp/KernelTable.h"

#include "plugin/engine/dsp/Kernels.h"
#include "plugin/engine/dsp/VectorMath-inl.h"

#include <algorithm>

// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE bracket the per-target code so that it is compiled
// with that target's instruction set.
HWY_BEFORE_NAMESPACE();
namespace kalvo::dsp::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** tanh x = (e^2|x| - 1) / (e^2|x| + 1) with the sign of x; below |x| = 1/8, where that
    quotient would lose relative precision, its series to the ninth power (error below
    2e-9); beyond |x| = 9 it is 1 in single precision. */
template <class D>
HWY_INLINE hn::Vec<D> tanhOf (D d, hn::Vec<D> x)
{
    // And with the sign-bit mask keeps only the sign of x, and the Xor then clears it, so the
    // tangent is worked out on |x|; the last Xor restores the sign, which makes the result odd by
    // construction.
    const auto sign = hn::And (hn::SignBit (d), x);
    // At 9, e^18 is about 6.6e7 and (e - 1) / (e + 1) = 1 - 2 / (e + 1) differs from 1 by about
    // 3e-8, which rounds to 1 in float, so clamping there changes nothing and keeps exp2Of's
    // argument near 26.
    const auto magnitude = hn::Min (hn::Xor (x, sign), hn::Set (d, 9.0f));
    const auto one = hn::Set (d, 1.0f);

    // 2|x| log2 e turns e^2|x| into a power of two; for |x| = 0.5, y is 1.4427, e is 2.718 and
    // large is 1.718 / 3.718, or 0.462.
    const auto e = exp2Of (d, hn::Mul (magnitude, hn::Set (d, 2.0f * log2e)));
    const auto large = hn::Div (hn::Sub (e, one), hn::Add (e, one));

    const auto x2 = hn::Mul (magnitude, magnitude);
    const auto x4 = hn::Mul (x2, x2);
    // This evaluates (-1/3 + 2/15 x^2) + x^4 (-17/315 + 62/2835 x^2); times x^2, times |x|, plus
    // |x| gives x - x^3/3 + 2x^5/15 - 17x^7/315 + 62x^9/2835.
    const auto series = hn::MulAdd (pairOf (d, x2, -17.0f / 315.0f, 62.0f / 2835.0f), x4, pairOf (d, x2, -1.0f / 3.0f, 2.0f / 15.0f));
    const auto small = hn::MulAdd (hn::Mul (series, x2), magnitude, magnitude);

    // Both branches are computed in every lane and chosen per lane, so nothing branches.
    const auto result = hn::IfThenElse (hn::Lt (magnitude, hn::Set (d, 0.125f)), small, large);
    return hn::Xor (result, sign);
}

template <class D>
HWY_INLINE void saturateVector (D d, const float* low, const float* mid, const float* high, float* mix,
                                const float* gainOuter, const float* gainMid, const float* wetShare)
{
    const auto outer = hn::LoadU (d, gainOuter);
    const auto middle = hn::LoadU (d, gainMid);
    const auto wet = hn::LoadU (d, wetShare);
    const auto one = hn::Set (d, 1.0f);

    const auto sum = hn::Add (hn::Add (tanhOf (d, hn::Mul (middle, hn::LoadU (d, mid))),
                                       tanhOf (d, hn::Mul (outer, hn::LoadU (d, low)))),
                              tanhOf (d, hn::Mul (outer, hn::LoadU (d, high))));
    // Three tangents, each within -1..1, can sum to anything from -3 to 3.
    const auto clipped = hn::Min (hn::Max (sum, hn::Neg (one)), one);
    const auto dry = hn::Mul (hn::LoadU (d, mix), hn::Sub (one, wet));
    hn::StoreU (hn::Add (dry, hn::Mul (clipped, wet)), d, mix);
}

void saturateAndMix (const float* low, const float* mid, const float* high, float* mix,
                     const float* gainOuter, const float* gainMid, const float* wetShare, size_t numSamples)
{
    const hn::ScalableTag<float> d;
    const auto lanes = hn::Lanes (d);
    size_t i = 0;

    // Unaligned loads and stores let the vectors start at any i.
    for (; i + lanes <= numSamples; i += lanes)
        saturateVector (d, low + i, mid + i, high + i, mix + i, gainOuter + i, gainMid + i, wetShare + i);

    // Reached when numSamples is a multiple of the lane count, zero included.
    if (i == numSamples)
        return;

    // The rest through one padded vector, so every sample sees the same tangent.
    constexpr size_t maxLanes = HWY_MAX_BYTES / sizeof (float);
    enum Row { lowRow, midRow, highRow, mixRow, outerRow, midGainRow, wetRow, numRows };
    // The zero fill gives the padding lanes tanh 0 rather than stray values; with 8 lanes and 13
    // samples the loop covers 0..7, and samples 8..12 fill lanes 0..4.
    alignas (HWY_MAX_BYTES) float rows[numRows][maxLanes] = {};
    const auto rest = numSamples - i;

    // mix is copied in as well because it holds the dry input; its pair is typed explicitly so
    // that every element of the list has the same type.
    for (auto [row, source] : { std::pair { lowRow, low }, std::pair { midRow, mid }, std::pair { highRow, high },
                                std::pair { outerRow, gainOuter }, std::pair { midGainRow, gainMid },
                                std::pair { wetRow, wetShare }, std::pair<Row, const float*> { mixRow, mix } })
        std::copy_n (source + i, rest, rows[row]);

    saturateVector (d, rows[lowRow], rows[midRow], rows[highRow], rows[mixRow], rows[outerRow], rows[midGainRow], rows[wetRow]);
    // Only rest samples are written back, so nothing past the end of the caller's arrays is
    // touched.
    std::copy_n (rows[mixRow], rest, mix + i);
}
} // namespace kalvo::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kalvo::dsp
{
KALVO_KERNEL_TABLE (saturateAndMix);

// Compiled once under HWY_ONCE: the public noexcept entry forwards to the per-target version
// chosen at run time.
void saturateAndMix (const float* low, const float* mid, const float* high, float* mix,
                     const float* gainOuter, const float* gainMid, const float* wetShare, size_t numSamples) noexcept
{
    KALVO_DISPATCH (saturateAndMix) (low, mid, high, mix, gainOuter, gainMid, wetShare, numSamples);
}
} // namespace kalvo::dsp
#endif
