// Band compressors: the peak envelopes run side by side in one branchless loop, then the
// gain is computed for whole vectors with a vector logarithm and exponential.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "plugin/dsp/CompressorKernel.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include "plugin/dsp/Kernels.h"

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

template <class D>
HWY_INLINE void applyGain (D d, const CompressorCoefficients& c, const float* envelope, float* signal)
{
    const auto env = hn::LoadU (d, envelope);
    const auto above = hn::Exp (d, hn::Mul (hn::Set (d, c.exponent), hn::Log (d, hn::Mul (env, hn::Set (d, c.thresholdInverse)))));
    const auto gain = hn::IfThenElse (hn::Lt (env, hn::Set (d, c.threshold)), hn::Set (d, 1.0f), above);
    hn::StoreU (hn::Mul (gain, hn::LoadU (d, signal)), d, signal);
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
    const hn::CappedTag<float, 1> d1;
    const auto lanes = hn::Lanes (d);

    for (size_t s = 0; s < numSignals; ++s)
    {
        size_t i = 0;
        for (; i + lanes <= numSamples; i += lanes)
            applyGain (d, *coefficients[s], envelopeScratch[s] + i, signals[s] + i);
        for (; i < numSamples; ++i)
            applyGain (d1, *coefficients[s], envelopeScratch[s] + i, signals[s] + i);
    }
}
} // namespace kalvo::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kalvo::dsp
{
HWY_EXPORT (compress);

void compress (float* const* signals, const CompressorCoefficients* const* coefficients, float* const* envelopes,
               float* const* envelopeScratch, size_t numSignals, size_t numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (compress) (signals, coefficients, envelopes, envelopeScratch, numSignals, numSamples);
}
} // namespace kalvo::dsp
#endif
