// SPDX-License-Identifier: AGPL-3.0-or-later
// Four float lanes, one per filter of a channel's crossover (CrossoverKernel.cpp), on every
// SIMD target. Highway's 128-bit vectors give them directly. Its portable fallback would be
// EMU128, whose vectors also have four lanes, but Highway 1.0.3 marks EMU128 broken on GCC
// before 12.3, so on GCC 12.2 the fallback is HWY_SCALAR with one lane. There the four lanes
// are plain arrays with the same operations in the same order, so every target gives the
// same results. Included once per target (Highway's per-target header pattern: the guard
// flips with each target).
#if defined(KALVO_DSP_FOUR_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KALVO_DSP_FOUR_LANES_INL_H_
#undef KALVO_DSP_FOUR_LANES_INL_H_
#else
#define KALVO_DSP_FOUR_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>

// Only the scalar lanes define functions: around the vector targets' aliases alone, the
// target's attributes would be unused, which clang 19 reports.
#if HWY_TARGET == HWY_SCALAR
HWY_BEFORE_NAMESPACE();
#endif
namespace kalvo::dsp::HWY_NAMESPACE
{
#if HWY_TARGET == HWY_SCALAR
namespace hn
{
struct D4
{
};

struct V4
{
    float v[4];
};

struct M4
{
    bool m[4];
};

template <typename Op>
HWY_INLINE V4 map (V4 a, V4 b, Op op)
{
    return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
}

template <typename Op>
HWY_INLINE M4 test (V4 a, V4 b, Op op)
{
    return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
}

HWY_INLINE V4 Mul (V4 a, V4 b) { return map (a, b, [] (float x, float y) { return x * y; }); }
HWY_INLINE V4 Add (V4 a, V4 b) { return map (a, b, [] (float x, float y) { return x + y; }); }
HWY_INLINE V4 Sub (V4 a, V4 b) { return map (a, b, [] (float x, float y) { return x - y; }); }
HWY_INLINE M4 Eq (V4 a, V4 b) { return test (a, b, [] (float x, float y) { return x == y; }); }
HWY_INLINE M4 Lt (V4 a, V4 b) { return test (a, b, [] (float x, float y) { return x < y; }); }
HWY_INLINE M4 Gt (V4 a, V4 b) { return test (a, b, [] (float x, float y) { return x > y; }); }
HWY_INLINE M4 Or (M4 a, M4 b) { return { { a.m[0] || b.m[0], a.m[1] || b.m[1], a.m[2] || b.m[2], a.m[3] || b.m[3] } }; }
HWY_INLINE M4 And (M4 a, M4 b) { return { { a.m[0] && b.m[0], a.m[1] && b.m[1], a.m[2] && b.m[2], a.m[3] && b.m[3] } }; }
HWY_INLINE M4 Not (M4 a) { return { { ! a.m[0], ! a.m[1], ! a.m[2], ! a.m[3] } }; }
HWY_INLINE V4 Set (D4, float x) { return { { x, x, x, x } }; }
HWY_INLINE V4 Iota (D4, float x) { return { { x, x + 1.0f, x + 2.0f, x + 3.0f } }; }
HWY_INLINE V4 Load (D4, const float* p) { return { { p[0], p[1], p[2], p[3] } }; }
HWY_INLINE void Store (V4 a, D4, float* p) { std::copy (a.v, a.v + 4, p); }

HWY_INLINE V4 IfThenElse (M4 m, V4 a, V4 b)
{
    return { { m.m[0] ? a.v[0] : b.v[0], m.m[1] ? a.v[1] : b.v[1], m.m[2] ? a.v[2] : b.v[2], m.m[3] ? a.v[3] : b.v[3] } };
}

HWY_INLINE V4 IfThenElseZero (M4 m, V4 a) { return IfThenElse (m, a, Set (D4 {}, 0.0f)); }

template <int lane>
HWY_INLINE V4 Broadcast (V4 a) { return Set (D4 {}, a.v[lane]); }
} // namespace hn

using hn::D4;
using hn::M4;
using hn::V4;
#else
namespace hn = hwy::HWY_NAMESPACE;

using D4 = hn::Simd<float, 4, 0>;
using V4 = hn::Vec<D4>;
using M4 = hn::Mask<D4>;
#endif
} // namespace kalvo::dsp::HWY_NAMESPACE
#if HWY_TARGET == HWY_SCALAR
HWY_AFTER_NAMESPACE();
#endif

#endif // KALVO_DSP_FOUR_LANES_INL_H_
