// Band compressors: the peak envelopes run side by side in one branchless loop, then the
// gain is computed for whole vectors with a short vector logarithm and exponential, only
// ever needed for ratios of envelope to threshold of 1 or more and negative exponents.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "plugin/dsp/CompressorKernel.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include "plugin/dsp/KernelTable.h"

#include "plugin/dsp/Kernels.h"
#include "plugin/dsp/VectorExp-inl.h"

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

/** Natural logarithm of v >= 1 (other values give a finite result the caller discards):
    v = 2^e x m with m in [sqrt 0.5, sqrt 2), ln m = 2 atanh s with s = (m - 1) / (m + 1),
    |s| < 0.172, from five terms of its odd series (error below 4e-9). */
template <class D>
HWY_INLINE hn::Vec<D> logAboveOne (D d, hn::Vec<D> v)
{
    const hn::RebindToSigned<D> di;
    constexpr int mantissaBits = 23;
    constexpr int exponentBias = 127;
    const auto bits = hn::BitCast (di, v);
    const auto mantissaMask = hn::Set (di, (1 << mantissaBits) - 1);
    auto exponent = hn::ConvertTo (d, hn::Sub (hn::ShiftRight<mantissaBits> (bits), hn::Set (di, exponentBias)));
    auto m = hn::BitCast (d, hn::Or (hn::And (bits, mantissaMask), hn::BitCast (di, hn::Set (d, 1.0f))));

    const auto high = hn::Gt (m, hn::Set (d, 1.41421356f));
    m = hn::IfThenElse (high, hn::Mul (m, hn::Set (d, 0.5f)), m);
    exponent = hn::Add (exponent, hn::IfThenElseZero (high, hn::Set (d, 1.0f)));

    const auto one = hn::Set (d, 1.0f);
    const auto s = hn::Div (hn::Sub (m, one), hn::Add (m, one));
    const auto s2 = hn::Mul (s, s);
    auto series = hn::Set (d, 1.0f / 9.0f);
    for (const auto term : { 1.0f / 7.0f, 1.0f / 5.0f, 1.0f / 3.0f, 1.0f })
        series = hn::MulAdd (series, s2, hn::Set (d, term));

    const auto lnM = hn::Mul (hn::Add (s, s), series);
    return hn::MulAdd (exponent, hn::Set (d, 0.693147181f), lnM);
}

/** Multiplies each sample by its gain: 1 below the threshold, (envelope / threshold) ^
    exponent above. Vectors wholly below the threshold, as in quiet passages and silence,
    are left as they are without computing the power. */
template <class D>
HWY_INLINE void applyGain (D d, const CompressorCoefficients& c, const float* envelope, float* signal)
{
    const auto env = hn::LoadU (d, envelope);
    const auto below = hn::Lt (env, hn::Set (d, c.threshold));

    if (hn::AllTrue (d, below))
        return;

    const auto above = expOf (d, hn::Mul (hn::Set (d, c.exponent), logAboveOne (d, hn::Mul (env, hn::Set (d, c.thresholdInverse)))));
    const auto gain = hn::IfThenElse (below, hn::Set (d, 1.0f), above);
    hn::StoreU (hn::Mul (gain, hn::LoadU (d, signal)), d, signal);
}

template <class D>
HWY_INLINE void applyGains (D d, const CompressorCoefficients& c, const float* envelope, float* signal, size_t numSamples)
{
    const hn::CappedTag<float, 1> d1;
    const auto lanes = hn::Lanes (d);
    size_t i = 0;

    for (; i + lanes <= numSamples; i += lanes)
        applyGain (d, c, envelope + i, signal + i);

    for (; i < numSamples; ++i)
        applyGain (d1, c, envelope + i, signal + i);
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
