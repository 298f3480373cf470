// e^y for vectors, included once per SIMD target by the kernels that use it (Highway's
// per-target header pattern: the guard flips with each target).
#if defined(KALVO_DSP_VECTOR_EXP_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KALVO_DSP_VECTOR_EXP_INL_H_
#undef KALVO_DSP_VECTOR_EXP_INL_H_
#else
#define KALVO_DSP_VECTOR_EXP_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kalvo::dsp::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** e^y for y in about -87..88: y = n ln 2 + f with |f| <= ln 2 / 2, e^f from its Taylor
    series to the seventh power (error below 6e-9), n added to the exponent bits. */
template <class D>
HWY_INLINE hn::Vec<D> expOf (D d, hn::Vec<D> y)
{
    const hn::RebindToSigned<D> di;
    constexpr int mantissaBits = 23;
    const auto n = hn::NearestInt (hn::Mul (y, hn::Set (d, 1.44269504f)));
    const auto nf = hn::ConvertTo (d, n);
    // ln 2 in two parts, so n ln 2 is taken off without losing f's precision.
    auto f = hn::Sub (y, hn::Mul (nf, hn::Set (d, 0.693145751953125f)));
    f = hn::Sub (f, hn::Mul (nf, hn::Set (d, 1.428606765330187e-6f)));

    auto series = hn::Set (d, 1.0f / 5040.0f);
    for (const auto term : { 1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f })
        series = hn::MulAdd (series, f, hn::Set (d, term));

    return hn::BitCast (d, hn::Add (hn::BitCast (di, series), hn::ShiftLeft<mantissaBits> (n)));
}
} // namespace kalvo::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
