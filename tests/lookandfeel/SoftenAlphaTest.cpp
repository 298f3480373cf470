// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/KalvoLookAndFeel.h"
#include "lookandfeel/SoftenAlpha.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using LookAndFeel = kalvo::KalvoLookAndFeel;

// Every pixel starts at 0, because the `true` argument clears the new single-channel image.
juce::Image mask (int w, int h)
{
    return juce::Image (juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
}

int valueAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // A single-channel image holds one byte per pixel, so this pointer reads the pixel's whole
    // value.
    return *data.getPixelPointer (x, y);
}

void setValue (juce::Image& image, int x, int y, juce::uint8 v)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    *data.getPixelPointer (x, y) = v;
}

/** Largest Chebyshev distance from (cx, cy) of a non-zero pixel. */
int reach (const juce::Image& image, int cx, int cy)
{
    // An image with no non-zero pixel gives 0, the same as one with only its centre lit.
    auto r = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (valueAt (image, x, y) != 0)
                r = std::max (r, std::max (std::abs (x - cx), std::abs (y - cy)));

    return r;
}

struct SigmaCase
{
    float sigma;
    std::array<int, 3> widths;
    // Each entry equals the sum of (w - 1) / 2 over its widths: 0 + 0 + 1 = 1, 1 + 1 + 2 = 4, 0 +
    // 1 + 1 = 2.
    int reach; // half the summed widths of the passes that run
};

const SigmaCase sigmaCases[] = {
    { 1.0f, { 1, 1, 3 }, 1 },
    { 2.0f, { 3, 3, 5 }, 4 },
    { std::sqrt (4.0f / 3.0f), { 1, 3, 3 }, 2 },
};

class SoftenAlphaSigma : public testing::TestWithParam<SigmaCase>
{
};

TEST_P (SoftenAlphaSigma, PlansThreeBoxWidths)
{
    // std::array equality compares element by element, so the order of the three widths counts.
    EXPECT_EQ (kalvo::boxBlurWidths (GetParam().sigma), GetParam().widths);
}

TEST_P (SoftenAlphaSigma, SpreadsAPointAsFarAsItsBoxesReach)
{
    // The point sits at the centre of a 21 x 21 image, which leaves 10 pixels each way, so none of
    // these reaches is clipped by an edge.
    auto image = mask (21, 21);
    setValue (image, 10, 10, 255);
    LookAndFeel::softenAlpha (image, GetParam().sigma);

    EXPECT_EQ (reach (image, 10, 10), GetParam().reach);
    EXPECT_GT (valueAt (image, 10, 10), 0);
}

INSTANTIATE_TEST_SUITE_P (Sigmas, SoftenAlphaSigma, testing::ValuesIn (sigmaCases));

TEST (SoftenAlpha, SigmaOneRunsOneThreeWideBoxInFixedPoint)
{
    // By the table, sigma 1 plans { 1, 1, 3 }, so only the 3-wide box changes the pixels.
    auto image = mask (9, 9);
    setValue (image, 4, 4, 255);
    LookAndFeel::softenAlpha (image, 1.0f);

    // 255 / 3 rounds to 85 across, 85 / 3 to 28 down: a 3 x 3 block of 28.
    for (int y = 3; y <= 5; ++y)
        for (int x = 3; x <= 5; ++x)
            EXPECT_EQ (valueAt (image, x, y), 28) << x << "," << y;
}

TEST (SoftenAlpha, FlatInteriorStaysAndEdgesFade)
{
    auto image = mask (30, 30);
    image.clear (image.getBounds(), juce::Colours::white);
    LookAndFeel::softenAlpha (image, 2.0f);

    // The centre is 15 pixels from every edge, beyond the reach of 4 for sigma 2, so it stays at
    // 255.
    EXPECT_EQ (valueAt (image, 15, 15), 255);
    EXPECT_LT (valueAt (image, 0, 15), 200);
    // The corner must end up fainter than the middle of an edge.
    EXPECT_LT (valueAt (image, 0, 0), valueAt (image, 0, 15));
}

TEST (SoftenAlpha, LeavesTheImageAloneWhenThereIsNothingToDo)
{
    struct Case
    {
        int w, h;
        float sigma;
    };

    // The first three cases have a sigma that is too small, zero or negative; the last two have an
    // image that is only 2 pixels on one side; pixel (1, 1) lies inside every one of them.
    for (const auto& c : { Case { 9, 9, 0.3f }, Case { 9, 9, 0.0f }, Case { 9, 9, -2.0f }, Case { 2, 9, 2.0f }, Case { 9, 2, 2.0f } })
    {
        auto image = mask (c.w, c.h);
        setValue (image, 1, 1, 200);
        LookAndFeel::softenAlpha (image, c.sigma);

        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ (valueAt (image, x, y), x == 1 && y == 1 ? 200 : 0) << c.w << "x" << c.h << " sigma " << c.sigma;
    }

    // A default-constructed juce::Image is null, and softening it must leave it null.
    juce::Image null;
    LookAndFeel::softenAlpha (null, 2.0f);
    EXPECT_TRUE (null.isNull());
}
} // namespace
