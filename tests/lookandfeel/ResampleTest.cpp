// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/KalvoLookAndFeel.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using LookAndFeel = kalvo::KalvoLookAndFeel;

// A software image of the given format and size, filled entirely with one colour.
juce::Image filled (juce::Image::PixelFormat format, int w, int h, juce::Colour colour)
{
    juce::Image image (format, w, h, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

/** Visits every pixel of an image as stored (premultiplied for ARGB). */
template <typename Visit>
void forEachPixel (const juce::Image& image, Visit visit)
{
    // Pixels are read raw through BitmapData, so ARGB bytes stay premultiplied, unlike getPixelAt.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            visit (x, y, *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y)));
}

TEST (Resample, ToItsOwnSizeReturnsTheVerySameImage)
{
    auto source = filled (juce::Image::ARGB, 725, 725, juce::Colours::orange);
    // Same size returns the source itself, not a copy: equal handles, and a write through the
    // result shows up in the source.
    auto result = LookAndFeel::resample (source, 725, 725);

    EXPECT_EQ (result, source);
    result.setPixelAt (3, 4, juce::Colours::blue);
    EXPECT_EQ (source.getPixelAt (3, 4), juce::Colours::blue);
}

TEST (Resample, NullSourceOrEmptySizeGivesNullImage)
{
    const auto source = filled (juce::Image::ARGB, 8, 8, juce::Colours::orange);

    // A null source, and zero or negative widths or heights, all yield a null image.
    EXPECT_TRUE (LookAndFeel::resample ({}, 10, 10).isNull());
    EXPECT_TRUE (LookAndFeel::resample (source, 0, 5).isNull());
    EXPECT_TRUE (LookAndFeel::resample (source, 5, 0).isNull());
    EXPECT_TRUE (LookAndFeel::resample (source, -3, -3).isNull());
}

TEST (Resample, OneEqualAxisIsStillARealResample)
{
    const auto source = filled (juce::Image::ARGB, 725, 725, juce::Colours::orange);
    // Only the height differs, yet a new software ARGB image must be produced.
    const auto result = LookAndFeel::resample (source, 725, 724);

    ASSERT_TRUE (result.isValid());
    EXPECT_NE (result, source);
    EXPECT_EQ (result.getWidth(), 725);
    EXPECT_EQ (result.getHeight(), 724);
    EXPECT_EQ (result.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (result.getPixelData()->createType()->getTypeID(), juce::SoftwareImageType().getTypeID());
}

struct SizeCase
{
    int sourceW, sourceH, w, h;
};

const SizeCase sizeCases[] = {
    { 60, 80, 18, 24 },  // downscale by 10/3, as the background to the window
    { 60, 80, 7, 5 },    // strong downscale
    { 30, 20, 97, 61 },  // upscale
    { 33, 33, 33, 32 },  // one row fewer
    { 1, 1, 5, 3 },      // a single pixel spread out
    { 40, 1, 13, 1 },    // a single row
};

class ResampleSizes : public testing::TestWithParam<SizeCase>
{
};

TEST_P (ResampleSizes, TransparentStaysTransparent)
{
    const auto& c = GetParam();
    // Every output word must be zero: no colour appears where alpha was zero.
    const auto result = LookAndFeel::resample (filled (juce::Image::ARGB, c.sourceW, c.sourceH, juce::Colours::transparentBlack), c.w, c.h);

    forEachPixel (result, [] (int x, int y, const juce::PixelARGB& p) { ASSERT_EQ (p.getNativeARGB(), 0u) << x << "," << y; });
}

TEST_P (ResampleSizes, OpaqueStaysOpaque)
{
    const auto& c = GetParam();
    // An RGB source with seeded random colours; every resampled pixel must keep alpha 255.
    juce::Image source (juce::Image::RGB, c.sourceW, c.sourceH, true, juce::SoftwareImageType());
    juce::Random random (42);

    for (int y = 0; y < c.sourceH; ++y)
        for (int x = 0; x < c.sourceW; ++x)
            source.setPixelAt (x, y, juce::Colour (static_cast<juce::uint32> (random.nextInt())).withAlpha (1.0f));

    const auto result = LookAndFeel::resample (source, c.w, c.h);
    forEachPixel (result, [] (int x, int y, const juce::PixelARGB& p) { ASSERT_EQ (p.getAlpha(), 255) << x << "," << y; });
}

TEST_P (ResampleSizes, FlatColourKeepsItsColour)
{
    const auto& c = GetParam();
    // Opaque, so premultiplied and straight bytes agree and the output words must equal the colour
    // exactly in both formats.
    const auto colour = juce::Colour (0xffc08040);

    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        const auto result = LookAndFeel::resample (filled (format, c.sourceW, c.sourceH, colour), c.w, c.h);
        forEachPixel (result, [&] (int x, int y, const juce::PixelARGB& p) { ASSERT_EQ (p.getNativeARGB(), colour.getARGB()) << x << "," << y; });
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, ResampleSizes, testing::ValuesIn (sizeCases));

TEST (Resample, TranslucentColourIsReadUnpremultipliedAndStoredPremultiplied)
{
    // Alpha 128 of (200, 100, 50): premultiplied bytes in and out, each step rounding at alpha 128.
    const auto colour = juce::Colour::fromRGBA (200, 100, 50, 128);
    // Interior pixel (2, 3) of a 12-by-12 to 5-by-7 resample of a flat translucent colour.
    const auto result = LookAndFeel::resample (filled (juce::Image::ARGB, 12, 12, colour), 5, 7);
    const auto p = result.getPixelAt (2, 3);

    // Alpha survives exactly, while each colour channel may drift by up to 4 through repeated
    // premultiplied rounding at alpha 128.
    EXPECT_EQ (p.getAlpha(), 128);
    EXPECT_NEAR (p.getRed(), 200, 4);
    EXPECT_NEAR (p.getGreen(), 100, 4);
    EXPECT_NEAR (p.getBlue(), 50, 4);
}

TEST (Resample, SingleChannelIsAlphaAndGreyTogether)
{
    const auto result = LookAndFeel::resample (filled (juce::Image::SingleChannel, 10, 10, juce::Colours::white.withAlpha ((juce::uint8) 128)), 4, 4);
    const juce::Image::BitmapData data (result, juce::Image::BitmapData::readOnly);
    const auto& p = *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (1, 1));

    // Alpha 128 and grey 128, premultiplied: (128 * 128 + 127) >> 8 = 64.
    EXPECT_EQ (p.getAlpha(), 128);
    EXPECT_EQ (p.getRed(), 64);
    EXPECT_EQ (p.getGreen(), 64);
    EXPECT_EQ (p.getBlue(), 64);
}

TEST (Resample, HardAlphaEdgeHasNoDarkFringe)
{
    // Opaque bright colour on the left, fully transparent on the right.
    auto source = filled (juce::Image::ARGB, 90, 30, juce::Colours::transparentBlack);
    source.clear ({ 0, 0, 45, 30 }, juce::Colour (0xffffc460));

    // Checked on a downscale, an upscale, and a width-only change.
    for (const auto& size : { std::pair { 27, 9 }, std::pair { 200, 67 }, std::pair { 64, 30 } })
    {
        const auto result = LookAndFeel::resample (source, size.first, size.second);

        for (int x = 0; x < result.getWidth(); ++x)
        {
            const auto p = result.getPixelAt (x, result.getHeight() / 2); // unpremultiplied by JUCE

            // Filtering straight colour would pull the edge towards the transparent black;
            // in premultiplied colour it keeps its colour (the kernel's overshoot may brighten it).
            if (p.getAlpha() >= 32)
            {
                EXPECT_GE (p.getRed(), 0xff - 4) << size.first << " x " << x;
                EXPECT_GE (p.getGreen(), 0xc4 - 4) << size.first << " x " << x;
                EXPECT_GE (p.getBlue(), 0x60 - 4) << size.first << " x " << x;
            }
        }
    }
}

TEST (Resample, BackgroundArtToTheWindowStaysOpaque)
{
    // Every pixel of the background art, resized to 405 by 540, must stay at alpha 255.
    const auto result = LookAndFeel::resample (kalvo::Art::background(), 405, 540);
    forEachPixel (result, [] (int x, int y, const juce::PixelARGB& p) { ASSERT_EQ (p.getAlpha(), 255) << x << "," << y; });
}

/** The two passes written out plainly, pixel by pixel and column by column; the resampler
    streams rows and pairs outputs for speed and must give exactly these bytes. */
juce::Image plainResample (const juce::Image& source, int width, int height)
{
    const auto sw = source.getWidth(), sh = source.getHeight();
    // One tap plan per axis: source width to output width, source height to output height.
    const auto tapsX = LookAndFeel::planTaps (sw, width), tapsY = LookAndFeel::planTaps (sh, height);
    std::vector<std::array<float, 4>> src (static_cast<size_t> (sw * sh)), mid (static_cast<size_t> (width * sh)), out (static_cast<size_t> (width * height));

    forEachPixel (source, [&] (int x, int y, const juce::PixelARGB& p)
    {
        const int a = p.getAlpha();
        // Bytes are unpremultiplied by integer division and clamped to 255, then multiplied back
        // by alpha as floats; for example alpha 128 and byte 64 give 64 × 255 / 128 = 127, then
        // 127 / 255 × 0.502, about 0.249.
        auto straight = [&] (int v) { return a == 255 ? v : a == 0 ? 0 : std::min (255, v * 255 / a); };
        const auto alpha = static_cast<float> (a) / 255.0f;
        src[static_cast<size_t> (y * sw + x)] = { static_cast<float> (straight (p.getRed())) / 255.0f * alpha,
                                                  static_cast<float> (straight (p.getGreen())) / 255.0f * alpha,
                                                  static_cast<float> (straight (p.getBlue())) / 255.0f * alpha, alpha };
    });

    // Output j sums count[j] source samples starting at first[j], with weights read from the flat
    // weights array from offset weightIndex[j].
    auto filter = [] (const LookAndFeel::Taps& taps, size_t j, auto sample)
    {
        std::array<float, 4> sum {};

        for (int k = 0; k < taps.count[j]; ++k)
            for (size_t c = 0; c < 4; ++c)
                sum[c] += taps.weights[static_cast<size_t> (taps.weightIndex[j] + k)] * sample (taps.first[j] + k)[c];

        return sum;
    };

    // Horizontal pass: every source row is filtered to the output width, giving width × sh
    // intermediate pixels.
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < width; ++x)
            mid[static_cast<size_t> (y * width + x)] = filter (tapsX, static_cast<size_t> (x), [&] (int i) { return src[static_cast<size_t> (y * sw + i)]; });

    // Vertical pass, column by column, from sh rows to the output height.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            out[static_cast<size_t> (y * width + x)] = filter (tapsY, static_cast<size_t> (y), [&] (int i) { return mid[static_cast<size_t> (i * width + x)]; });

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    auto toByte = [] (float v) { return v <= 0.0f ? 0 : v >= 1.0f ? 255 : juce::roundToInt (v * 255.0f); };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& v = out[static_cast<size_t> (y * width + x)];
            // Alpha is clamped before colours are unpremultiplied; below 1e-5, inv is 0, so nearly
            // transparent pixels store black.
            const auto alpha = juce::jlimit (0.0f, 1.0f, v[3]);
            const auto inv = alpha > 1.0e-5f ? 1.0f / alpha : 0.0f;
            const auto a = toByte (alpha);
            auto premultiplied = [&] (float c)
            {
                const auto b = toByte (juce::jlimit (0.0f, 1.0f, c * inv));
                // Straight bytes are premultiplied with (b × a + 127) >> 8, the rounding the
                // single-channel test works through.
                return static_cast<juce::uint8> (a == 255 ? b : a == 0 ? 0 : (b * a + 127) >> 8);
            };
            reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))
                ->setARGB (static_cast<juce::uint8> (a), premultiplied (v[0]), premultiplied (v[1]), premultiplied (v[2]));
        }

    return image;
}

TEST_P (ResampleSizes, MatchesThePlainTwoPassFilterExactly)
{
    const auto& c = GetParam();
    juce::Image source (juce::Image::ARGB, c.sourceW, c.sourceH, true, juce::SoftwareImageType());
    // Seeded random colours, alpha included, exercise translucent pixels.
    juce::Random random (7);

    for (int y = 0; y < c.sourceH; ++y)
        for (int x = 0; x < c.sourceW; ++x)
            source.setPixelAt (x, y, juce::Colour (static_cast<juce::uint32> (random.nextInt())));

    const auto fast = LookAndFeel::resample (source, c.w, c.h);
    const auto plain = plainResample (source, c.w, c.h);
    const juce::Image::BitmapData expected (plain, juce::Image::BitmapData::readOnly);

    forEachPixel (fast, [&] (int x, int y, const juce::PixelARGB& p)
    {
        // The fast resampler must match the plain two-pass version byte for byte.
        ASSERT_EQ (p.getNativeARGB(), reinterpret_cast<const juce::PixelARGB*> (expected.getPixelPointer (x, y))->getNativeARGB())
            << x << "," << y;
    });
}

//==============================================================================
TEST (PlanTaps, DownscaleByTenThirdsUsesTwentyTwoTapsAndThirteenAtTheEnds)
{
    // Both pairs downscale by 10/3. Interior outputs use 22 taps, but windows are clipped to the
    // source, so the outermost outputs keep 13 and the plan starts at 0 and ends exactly at the
    // source length.
    for (const auto& lengths : { std::pair { 1350, 405 }, std::pair { 1800, 540 } })
    {
        const auto taps = LookAndFeel::planTaps (lengths.first, lengths.second);
        const auto n = lengths.second;

        ASSERT_EQ (taps.count.size(), static_cast<size_t> (n));
        EXPECT_EQ (taps.count.front(), 13);
        EXPECT_EQ (taps.count.back(), 13);
        EXPECT_EQ (taps.first.front(), 0);
        EXPECT_EQ (taps.first.back() + taps.count.back(), lengths.first);

        for (int j = 3; j < n - 3; ++j)
            EXPECT_EQ (taps.count[static_cast<size_t> (j)], 22) << j;
    }
}

struct PlanCase
{
    int from, to;
};

class PlanTapsLengths : public testing::TestWithParam<PlanCase>
{
};

TEST_P (PlanTapsLengths, EveryOutputsWeightsSumToOne)
{
    const auto [from, to] = GetParam();
    const auto taps = LookAndFeel::planTaps (from, to);
    size_t expectedIndex = 0;

    for (size_t j = 0; j < taps.count.size(); ++j)
    {
        // The weights of consecutive outputs are stored back to back: each weightIndex equals the
        // running sum of earlier counts, and every window stays inside the source.
        ASSERT_EQ (static_cast<size_t> (taps.weightIndex[j]), expectedIndex);
        ASSERT_GE (taps.first[j], 0);
        ASSERT_LE (taps.first[j] + taps.count[j], from);

        auto sum = 0.0;

        for (int k = 0; k < taps.count[j]; ++k)
            sum += static_cast<double> (taps.weights[expectedIndex + static_cast<size_t> (k)]);

        // Weights summing to 1 are what let flat colours pass through unchanged.
        EXPECT_NEAR (sum, 1.0, 1.0e-5) << j;
        expectedIndex += static_cast<size_t> (taps.count[j]);
    }

    // No weights are left over after the last output's.
    EXPECT_EQ (taps.weights.size(), expectedIndex);
}

INSTANTIATE_TEST_SUITE_P (Lengths, PlanTapsLengths,
                          testing::Values (PlanCase { 1350, 405 }, PlanCase { 725, 724 }, PlanCase { 46, 92 },
                                           PlanCase { 1, 7 }, PlanCase { 7, 1 }, PlanCase { 2, 3 }));

TEST (PlanTaps, EmptyLengthGivesAnEmptyPlan)
{
    // A zero or negative length on either side gives all four vectors empty.
    for (const auto& lengths : { std::pair { 10, 0 }, std::pair { 0, 10 }, std::pair { -1, 4 } })
    {
        const auto taps = LookAndFeel::planTaps (lengths.first, lengths.second);
        EXPECT_TRUE (taps.first.empty() && taps.count.empty() && taps.weights.empty() && taps.weightIndex.empty());
    }
}

TEST (PlanTaps, SameLengthIsTheIdentity)
{
    const auto taps = LookAndFeel::planTaps (20, 20);

    for (size_t j = 0; j < 20; ++j)
        for (int k = 0; k < taps.count[j]; ++k)
        {
            const auto weight = taps.weights[static_cast<size_t> (taps.weightIndex[j] + k)];
            // Equal lengths give each output a weight of 1 on its own sample and 0 on any other
            // tap.
            EXPECT_NEAR (weight, taps.first[j] + k == static_cast<int> (j) ? 1.0f : 0.0f, 1.0e-6f);
        }
}
} // namespace
