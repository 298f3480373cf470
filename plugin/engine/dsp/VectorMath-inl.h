// SPDX-License-Identifier: AGPL-3.0-or-later
// Vector polynomial pairs and 2^y, included once per SIMD target by the kernels that use it (Highway's
// per-target header pattern: the guard flips with each target).
#if defined(KALVO_DSP_VECTOR_MATH_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KALVO_DSP_VECTOR_MATH_INL_H_
#undef KALVO_DSP_VECTOR_MATH_INL_H_
#else
#define KALVO_DSP_VECTOR_MATH_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kalvo::dsp::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** log2 e: e^x is 2^(x log2 e). */
inline constexpr float log2e = 1.44269504f;

/** c0 + c1 x. Series are summed from such pairs (Estrin's scheme) rather than term by
    term, so that their multiplications overlap instead of waiting on each other. */
template <class D>
HWY_INLINE hn::Vec<D> pairOf (D d, hn::Vec<D> x, float c0, float c1)
{
    return hn::MulAdd (hn::Set (d, c1), x, hn::Set (d, c0));
}

/** 2^y for y in about -126..127: y = n + f with n the nearest integer and |f| <= 1/2,
    2^f = e^(f ln 2) from its Taylor series to the seventh power (error below 8e-9), n
    added to the exponent bits. */
template <class D>
HWY_INLINE hn::Vec<D> exp2Of (D d, hn::Vec<D> y)
{
    const hn::RebindToSigned<D> di;
    constexpr int mantissaBits = 23;
    // Adding 1.5 x 2^23 rounds to the nearest integer and leaves it in the low mantissa
    // bits, from where a shift moves it into the exponent.
    const auto shifter = hn::Set (d, 12582912.0f);
    const auto shifted = hn::Add (y, shifter);
    const auto f = hn::Sub (y, hn::Sub (shifted, shifter));

    constexpr double ln2 = 0.69314718055994530942;
    constexpr auto term = [] (int power)
    {
        double c = 1.0;
        for (int k = 1; k <= power; ++k)
            c *= ln2 / k;
        return static_cast<float> (c);
    };

    const auto f2 = hn::Mul (f, f);
    const auto f4 = hn::Mul (f2, f2);
    const auto low = hn::MulAdd (pairOf (d, f, term (2), term (3)), f2, pairOf (d, f, term (0), term (1)));
    const auto high = hn::MulAdd (pairOf (d, f, term (6), term (7)), f2, pairOf (d, f, term (4), term (5)));
    const auto series = hn::MulAdd (high, f4, low);

    return hn::BitCast (d, hn::Add (hn::BitCast (di, series), hn::ShiftLeft<mantissaBits> (hn::BitCast (di, shifted))));
}
} // namespace kalvo::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
