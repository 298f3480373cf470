// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/SoftenAlpha.h"

#include "lookandfeel/KalvoLookAndFeel.h"

#include <cmath>

namespace kalvo
{
namespace
{
constexpr float smallestSigma = 0.3f; // below this a blur would not show
constexpr int boxPasses = 3;
constexpr int fixedOne = 65536;  // 16.16 fixed point
constexpr int fixedHalf = 32768;

/** One running-sum box pass along n samples: 'read' and 'write' take a sample index. Samples
    beyond the ends count as zero and the divisor stays the box width, so values fade towards
    the image's borders. */
template <typename Read, typename Write>
void boxPass (int n, int boxWidth, Read read, Write write)
{
    // For odd widths the window spans x - r to x + r. The first loop primes the sum with samples 0
    // to r, stopping at n - 1 for short runs.
    const auto r = (boxWidth - 1) / 2;
    // Each average is a multiply by a 16.16 reciprocal, then rounding and a shift. For example,
    // width 3 gives 21845, and a sum of 765 becomes (765 * 21845 + 32768) >> 16 = 255.
    const auto reciprocal = fixedOne / boxWidth;
    auto sum = 0;

    for (int i = 0; i <= std::min (r, n - 1); ++i)
        sum += read (i);

    for (int x = 0; x < n; ++x)
    {
        write (x, static_cast<juce::uint8> ((reciprocal * sum + fixedHalf) >> 16));

        // The window slides: the sample entering on the right is added and the one leaving on the
        // left is removed.
        if (x + r + 1 < n)
            sum += read (x + r + 1);

        if (x - r >= 0)
            sum -= read (x - r);
    }
}
} // namespace

std::array<int, 3> boxBlurWidths (float sigma)
{
    const auto twelveVariance = 12.0f * sigma * sigma;
    // The ideal box width is sqrt(12 sigma^2 / 3 + 1), rounded down to an odd number. For sigma 2:
    // sqrt(17) is about 4.12, floor gives 4, and 4 becomes 3.
    auto lower = static_cast<int> (std::floor (std::sqrt (twelveVariance / boxPasses + 1.0f)));

    if (lower % 2 == 0)
        --lower;

    // This keeps the width at least 1, for example when a zero is decremented to -1.
    if (lower < 2)
        lower = 1;

    const auto upper = lower + 2;
    const auto lowerF = static_cast<float> (lower);
    // lowerCount decides how many passes use the lower width. For sigma 2, (48 - 27 - 36 - 9) /
    // -16 = 1.5 rounds to 2, giving widths 3, 3, 5.
    const auto lowerCount = juce::roundToInt ((twelveVariance - 3.0f * lowerF * lowerF - 12.0f * lowerF - 9.0f)
                                              / (-4.0f * lowerF - 4.0f));

    std::array<int, 3> widths {};

    for (int k = 0; k < boxPasses; ++k)
        widths[static_cast<std::size_t> (k)] = k < lowerCount ? lower : upper;

    return widths;
}

void KalvoLookAndFeel::softenAlpha (juce::Image& image, float sigma)
{
    if (sigma <= smallestSigma || image.isNull())
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto w = data.width, h = data.height;

    // Images smaller than 3 pixels on either side are left unchanged.
    if (w < 3 || h < 3)
        return;

    std::vector<juce::uint8> scratch (static_cast<std::size_t> (w) * static_cast<std::size_t> (h));
    auto scratchAt = [&] (int x, int y) -> juce::uint8& { return scratch[static_cast<std::size_t> (y * w + x)]; };

    // Each width runs a horizontal pass into scratch, then a vertical pass back into the image.
    // Only the first byte at each pixel pointer is read and written. Widths under 3 are skipped,
    // since width 1 changes nothing.
    for (const auto width : boxBlurWidths (sigma))
    {
        if (width < 3)
            continue;

        for (int y = 0; y < h; ++y)
            boxPass (
                w, width, [&] (int x) { return static_cast<int> (*data.getPixelPointer (x, y)); },
                [&] (int x, juce::uint8 v) { scratchAt (x, y) = v; });

        for (int x = 0; x < w; ++x)
            boxPass (
                h, width, [&] (int y) { return static_cast<int> (scratchAt (x, y)); },
                [&] (int y, juce::uint8 v) { *data.getPixelPointer (x, y) = v; });
    }
}
} // namespace kalvo
