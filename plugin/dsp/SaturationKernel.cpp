// Saturate, sum, clip and blend with a vector hyperbolic tangent.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "plugin/dsp/SaturationKernel.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include "plugin/dsp/Kernels.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace kalvo::dsp::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Per lane: tanh of each band times its drive (mid with its own gain, low and high with the outer
// one), summed, clipped to [-1, 1] and crossfaded into mix. On entry mix holds the dry signal, and
// on return the result. Gains and wet share are read per sample, so they can change within a
// block.
template <class D>
HWY_INLINE void saturateVector (D d, const float* low, const float* mid, const float* high, float* mix,
                                const float* gainOuter, const float* gainMid, const float* wetShare)
{
    const auto outer = hn::LoadU (d, gainOuter);
    const auto middle = hn::LoadU (d, gainMid);
    const auto wet = hn::LoadU (d, wetShare);
    const auto one = hn::Set (d, 1.0f);

    const auto sum = hn::Add (hn::Add (hn::Tanh (d, hn::Mul (middle, hn::LoadU (d, mid))),
                                       hn::Tanh (d, hn::Mul (outer, hn::LoadU (d, low)))),
                              hn::Tanh (d, hn::Mul (outer, hn::LoadU (d, high))));
    // Three tanh terms can sum to nearly 3 in size; three bands at 0.9 each sum to 2.7, which is
    // clipped to 1.
    const auto clipped = hn::Min (hn::Max (sum, hn::Neg (one)), one);
    // A wet share of 0 leaves mix as it was, and 1 replaces it with the clipped sum.
    const auto dry = hn::Mul (hn::LoadU (d, mix), hn::Sub (one, wet));
    hn::StoreU (hn::Add (dry, hn::Mul (clipped, wet)), d, mix);
}

void saturateAndMix (const float* low, const float* mid, const float* high, float* mix,
                     const float* gainOuter, const float* gainMid, const float* wetShare, size_t numSamples)
{
    const hn::ScalableTag<float> d;
    const auto lanes = hn::Lanes (d);
    size_t i = 0;

    // Whole vectors first. Loads and stores are unaligned, so the buffers need no particular
    // alignment.
    for (; i + lanes <= numSamples; i += lanes)
        saturateVector (d, low + i, mid + i, high + i, mix + i, gainOuter + i, gainMid + i, wetShare + i);

    if (i == numSamples)
        return;

    // The rest through one padded vector, so every sample sees the same tangent.
    constexpr size_t maxLanes = HWY_MAX_BYTES / sizeof (float);
    enum Row { lowRow, midRow, highRow, mixRow, outerRow, midGainRow, wetRow, numRows };
    // Zero-filled, so lanes past the rest hold zeros, whose results are never copied back.
    alignas (HWY_MAX_BYTES) float rows[numRows][maxLanes] = {};
    const auto rest = numSamples - i;

    // mix is copied in as well, because it is the dry input as well as the output. Its pair names
    // its type so that every element of the list is Row with const float*.
    for (auto [row, source] : { std::pair { lowRow, low }, std::pair { midRow, mid }, std::pair { highRow, high },
                                std::pair { outerRow, gainOuter }, std::pair { midGainRow, gainMid },
                                std::pair { wetRow, wetShare }, std::pair<Row, const float*> { mixRow, mix } })
        std::copy_n (source + i, rest, rows[row]);

    saturateVector (d, rows[lowRow], rows[midRow], rows[highRow], rows[mixRow], rows[outerRow], rows[midGainRow], rows[wetRow]);
    // Only the first rest lanes go back. With 8 lanes and 19 samples, two whole vectors cover 16
    // samples, and here 3 are written.
    std::copy_n (rows[mixRow], rest, mix + i);
}
} // namespace kalvo::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kalvo::dsp
{
HWY_EXPORT (saturateAndMix);

// Calls the version built for the target Highway has chosen; chooseTarget settles that choice
// ahead of the first call.
void saturateAndMix (const float* low, const float* mid, const float* high, float* mix,
                     const float* gainOuter, const float* gainMid, const float* wetShare, size_t numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (saturateAndMix) (low, mid, high, mix, gainOuter, gainMid, wetShare, numSamples);
}
} // namespace kalvo::dsp
#endif
