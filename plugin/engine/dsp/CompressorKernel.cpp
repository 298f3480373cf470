// SPDX-License-Identifier: AGPL-3.0-or-later
// Band compressors: the peak envelopes run side by side in one branchless loop, then the
// gain is computed for whole vectors with a short vector logarithm and exponential, only
// ever needed for ratios of envelope to threshold of 1 or more and negative exponents.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "plugin/engine/dsp/CompressorKernel.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include "plugin/engine/dsp/KernelTable.h"

#include "plugin/engine/dsp/Kernels.h"
#include "plugin/engine/dsp/VectorMath-inl.h"

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace kalvo::dsp::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

constexpr size_t bandsPerChannel = 3;

/** The framework's ballistics: rise with the attack factor, fall with the release factor. */
template <size_t numSignals>
HWY_INLINE void envelopes (float* const* signals, const CompressorCoefficients* const* coefficients, float* const* state,
                           float* const* out, size_t numSamples)
{
    float y[numSignals];
    float attack[numSignals], release[numSignals];

    for (size_t s = 0; s < numSignals; ++s)
    {
        y[s] = *state[s];
        attack[s] = coefficients[s]->attack;
        release[s] = coefficients[s]->release;
    }

    for (size_t i = 0; i < numSamples; ++i)
        for (size_t s = 0; s < numSignals; ++s)
        {
            const auto x = std::abs (signals[s][i]);
            const auto factor = x > y[s] ? attack[s] : release[s];
            y[s] = x + factor * (y[s] - x);
            out[s][i] = y[s];
        }

    for (size_t s = 0; s < numSignals; ++s)
        *state[s] = y[s];
}

/** log2 v for v >= 1 (other values give a finite result the caller discards): v = 2^e x m
    with m in [sqrt 0.5, sqrt 2), found by shifting the bits so that m's range starts at
    an exponent boundary; ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| < 0.172, from
    four terms of its odd series (error in log2 m below 5e-8). */
template <class D>
HWY_INLINE hn::Vec<D> log2AboveOne (D d, hn::Vec<D> v)
{
    const hn::RebindToSigned<D> di;
    constexpr int mantissaBits = 23;
    constexpr int exponentBias = 127;
    constexpr int oneBits = 0x3f800000;
    constexpr int sqrtHalfBits = 0x3f3504f3;
    const auto bits = hn::Add (hn::BitCast (di, v), hn::Set (di, oneBits - sqrtHalfBits));
    const auto exponent = hn::ConvertTo (d, hn::Sub (hn::ShiftRight<mantissaBits> (bits), hn::Set (di, exponentBias)));
    const auto mantissa = hn::And (bits, hn::Set (di, (1 << mantissaBits) - 1));
    const auto m = hn::BitCast (d, hn::Add (mantissa, hn::Set (di, sqrtHalfBits)));

    const auto one = hn::Set (d, 1.0f);
    const auto s = hn::Div (hn::Sub (m, one), hn::Add (m, one));
    const auto s2 = hn::Mul (s, s);
    const auto s4 = hn::Mul (s2, s2);
    // 2 log2 e folded into the series, so it sums to log2 m.
    constexpr float twoLog2e = 2.0f * log2e;
    const auto series = hn::MulAdd (pairOf (d, s2, twoLog2e / 5.0f, twoLog2e / 7.0f), s4, pairOf (d, s2, twoLog2e, twoLog2e / 3.0f));
    return hn::MulAdd (s, series, exponent);
}

/** One compressor's gain law as vectors, loaded once per signal. */
template <class D>
struct GainLaw
{
    hn::Vec<D> threshold, thresholdInverse, exponent;

    GainLaw (D d, const CompressorCoefficients& c)
        : threshold (hn::Set (d, c.threshold)), thresholdInverse (hn::Set (d, c.thresholdInverse)), exponent (hn::Set (d, c.exponent))
    {
    }

    /** Multiplies each sample by its gain: 1 below the threshold, (envelope / threshold) ^
        exponent above. Vectors wholly below the threshold, as in quiet passages and
        silence, are left as they are without computing the power. */
    HWY_INLINE void apply (D d, const float* envelope, float* signal) const
    {
        const auto env = hn::LoadU (d, envelope);
        const auto below = hn::Lt (env, threshold);

        if (hn::AllTrue (d, below))
            return;

        const auto above = exp2Of (d, hn::Mul (exponent, log2AboveOne (d, hn::Mul (env, thresholdInverse))));
        const auto gain = hn::IfThenElse (below, hn::Set (d, 1.0f), above);
        hn::StoreU (hn::Mul (gain, hn::LoadU (d, signal)), d, signal);
    }
};

template <class D>
HWY_INLINE void applyGains (D d, const CompressorCoefficients& c, const float* envelope, float* signal, size_t numSamples)
{
    const hn::CappedTag<float, 1> d1;
    const auto lanes = hn::Lanes (d);
    const GainLaw<D> law (d, c);
    size_t i = 0;

    for (; i + lanes <= numSamples; i += lanes)
        law.apply (d, envelope + i, signal + i);

    const GainLaw<decltype (d1)> single (d1, c);
    for (; i < numSamples; ++i)
        single.apply (d1, envelope + i, signal + i);
}

void compress (float* const* signals, const CompressorCoefficients* const* coefficients, float* const* state,
               float* const* envelopeScratch, size_t numSignals, size_t numSamples)
{
    // Three bands of one or two channels: independent chains the processor overlaps.
    if (numSignals == maxCompressedSignals)
        envelopes<maxCompressedSignals> (signals, coefficients, state, envelopeScratch, numSamples);
    else if (numSignals == bandsPerChannel)
        envelopes<bandsPerChannel> (signals, coefficients, state, envelopeScratch, numSamples);
    else
        for (size_t s = 0; s < numSignals; ++s)
            envelopes<1> (signals + s, coefficients + s, state + s, envelopeScratch + s, numSamples);

    const hn::ScalableTag<float> d;

    for (size_t s = 0; s < numSignals; ++s)
        applyGains (d, *coefficients[s], envelopeScratch[s], signals[s], numSamples);
}
} // namespace kalvo::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kalvo::dsp
{
KALVO_KERNEL_TABLE (compress);

void compress (float* const* signals, const CompressorCoefficients* const* coefficients, float* const* envelopes,
               float* const* envelopeScratch, size_t numSignals, size_t numSamples) noexcept
{
    KALVO_DISPATCH (compress) (signals, coefficients, envelopes, envelopeScratch, numSignals, numSamples);
}
} // namespace kalvo::dsp
#endif
