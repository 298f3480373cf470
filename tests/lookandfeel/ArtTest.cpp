// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/Art.h"
#include "lookandfeel/Geometry.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace geometry = kalvo::geometry;

struct ArtCase
{
    const char* name;
    // Returns a reference, so the tests can compare object identity as well as content.
    const juce::Image& (*accessor)();
    int width, height;
    juce::Image::PixelFormat format;
};

const ArtCase artCases[] = {
    { "background", kalvo::Art::background, geometry::backgroundWidth, geometry::backgroundHeight, juce::Image::RGB },
    { "ringBg", kalvo::Art::ringBg, geometry::ringImageSize, geometry::ringImageSize, juce::Image::ARGB },
    { "ringActive", kalvo::Art::ringActive, geometry::ringImageSize, geometry::ringImageSize, juce::Image::ARGB },
    { "ringPtr", kalvo::Art::ringPtr, geometry::pointerFrameSize, geometry::pointerFrameCount * geometry::pointerFrameSize, juce::Image::ARGB },
    { "drop", kalvo::Art::drop, geometry::dropWidth, geometry::dropHeight, juce::Image::ARGB },
    { "lens", kalvo::Art::lens, geometry::lensImageSize, geometry::lensImageSize, juce::Image::ARGB },
    { "btnOff", kalvo::Art::btnOff, geometry::buttonImageWidth, geometry::buttonImageHeight, juce::Image::ARGB },
    { "btnOn", kalvo::Art::btnOn, geometry::buttonImageWidth, geometry::buttonImageHeight, juce::Image::ARGB },
};

class EmbeddedArt : public testing::TestWithParam<ArtCase>
{
};

TEST_P (EmbeddedArt, DecodesAtItsSizeAndLayout)
{
    const auto& c = GetParam();
    // Keeps the returned reference rather than a copy, so isValid and the size checks apply to the
    // image that the accessor holds.
    const auto& image = c.accessor();

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), c.width);
    EXPECT_EQ (image.getHeight(), c.height);
    EXPECT_EQ (image.getFormat(), c.format);
}

TEST_P (EmbeddedArt, DecodesOncePerProcess)
{
    const auto& c = GetParam();
    const auto& first = c.accessor();
    const auto& again = c.accessor();

    // The same object holding the same pixels: nothing was decoded a second time.
    EXPECT_EQ (&first, &again);
    // Equal addresses alone would also hold for an object that was re-decoded in place, so the
    // pixel storage pointer is compared too.
    EXPECT_EQ (first.getPixelData(), again.getPixelData());
}

INSTANTIATE_TEST_SUITE_P (AllImages, EmbeddedArt, testing::ValuesIn (artCases),
                          [] (const testing::TestParamInfo<ArtCase>& param) { return std::string (param.param.name); });

TEST (EmbeddedArt, AccessorsServeTheirOwnResources)
{
    // Pairs of accessors whose images have the same size must still hold different pixels.
    EXPECT_NE (kalvo::Art::ringBg().getPixelData(), kalvo::Art::ringActive().getPixelData());
    EXPECT_NE (kalvo::Art::btnOff().getPixelData(), kalvo::Art::btnOn().getPixelData());
    // Beyond separate storage, one pixel inside the button must differ in colour, so the two
    // resources hold different content.
    EXPECT_NE (kalvo::Art::btnOff().getPixelAt (127, 64), kalvo::Art::btnOn().getPixelAt (127, 64));
}

TEST (EmbeddedFont, IsBlackOpsOneRegular)
{
    // Resource 0 is the font, which the art tables leave out; the typeface is built straight from
    // its bytes and size.
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::temp_binary_data_0,
                                                                   static_cast<size_t> (BinaryData::temp_binary_data_0Size));
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Black Ops One");
    EXPECT_EQ (typeface->getStyle(), "Regular");
}

TEST (EmbeddedResources, AreListedInOrderUnderTheirNames)
{
    // Nine entries: the font at index 0 and the eight images at 1 to 8, which the tables above
    // refer to by number.
    ASSERT_EQ (BinaryData::namedResourceListSize, 9);

    // Each list entry must carry its index-based name and resolve to non-empty data.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto name = "temp_binary_data_" + juce::String (i);
        EXPECT_EQ (juce::String (BinaryData::namedResourceList[i]), name);

        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (name.toRawUTF8(), size), nullptr);
        EXPECT_GT (size, 0);
    }

    // Starts at -1 so that the next check shows the lookup writes 0 for a name it does not know.
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("no_such_resource", size), nullptr);
    EXPECT_EQ (size, 0);
}

//==============================================================================
// Geometry the drawing code relies on, read back from the decoded art.

int alphaAt (const juce::Image& image, float x, float y)
{
    // Rounds to the nearest pixel, so callers can pass the exact point they computed.
    return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y)).getAlpha();
}

TEST (ArtGeometry, RingsAreCentredAnnuliOfTheirRadii)
{
    const auto& ring = kalvo::Art::ringBg();
    const auto& active = kalvo::Art::ringActive();
    // Fixed pixel coordinate used as the centre of both ring images.
    constexpr float centre = 362.0f;

    for (int degrees = 0; degrees < 360; degrees += 15)
    {
        const auto a = juce::degreesToRadians (static_cast<float> (degrees));
        // Measures the angle clockwise from 12 o'clock with y growing downward; 90° at radius 318
        // samples (680, 362).
        auto at = [&] (const juce::Image& image, float r) { return alphaAt (image, centre + r * std::sin (a), centre - r * std::cos (a)); };

        // At each of the 24 angles, radius 318 must be fully opaque on the background ring and at
        // alpha 115 on the active ring, while the points inside and outside the band must be
        // clear.
        EXPECT_EQ (at (ring, 318.0f), 255) << degrees;
        EXPECT_EQ (at (ring, 270.0f), 0) << degrees;
        EXPECT_EQ (at (ring, 361.0f), 0) << degrees;
        EXPECT_EQ (at (active, 318.0f), 115) << degrees;
        EXPECT_EQ (at (active, 265.0f), 0) << degrees;
    }
}

TEST (ArtGeometry, LensIsARoundOpaqueDiscWithTransparentCorners)
{
    const auto& lens = kalvo::Art::lens();
    // Both the centre and a point 5 pixels below the top edge on the vertical centre line must be
    // opaque, so the disc reaches almost to the edge; the two sampled corners must be clear.
    EXPECT_EQ (alphaAt (lens, 297.0f, 297.0f), 255);
    EXPECT_EQ (alphaAt (lens, 297.0f, 5.0f), 255);
    EXPECT_EQ (alphaAt (lens, 0.0f, 0.0f), 0);
    EXPECT_EQ (alphaAt (lens, 593.0f, 593.0f), 0);
}

TEST (ArtGeometry, EachPointerFrameLiesAlongItsRadius)
{
    const auto& strip = kalvo::Art::ringPtr();

    constexpr int side = geometry::pointerFrameSize;
    // The centre of the frame in pixel coordinates; for a side of 9 it is 4.
    const auto middle = (side - 1) / 2.0;

    for (int i = 0; i < geometry::pointerFrameCount; ++i)
    {
        // Centre and principal axis of the frame's opaque area.
        double sum = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;

        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                // Frame i occupies rows side*i to side*i + side - 1 of the strip, and each pixel
                // is weighted by its alpha.
                const auto w = static_cast<double> (strip.getPixelAt (x, side * i + y).getAlpha());
                sum += w;
                sx += w * x;
                sy += w * y;
                sxx += w * x * x;
                syy += w * y * y;
                sxy += w * x * y;
            }

        const auto mx = sx / sum, my = sy / sum;
        // Alpha-weighted variances and covariance of the opaque area around its centroid.
        const auto cxx = sxx / sum - mx * mx, cyy = syy / sum - my * my, cxy = sxy / sum - mx * my;
        // The angle of the principal axis, taken from the 2×2 covariance matrix in the range -90°
        // to 90°.
        const auto axis = 0.5 * std::atan2 (2.0 * cxy, cxx - cyy); // radians from the x axis
        // The dial angle of frame i, measured clockwise from 12 o'clock like the ring test above.
        const auto clock = juce::degreesToRadians (static_cast<double> (geometry::startDegrees + geometry::pointerAngleStep * static_cast<float> (i)));
        // Dot product of the axis direction with the radial direction (sin clock, -cos clock) in
        // y-down coordinates. The absolute value makes the result ignore which way the undirected
        // axis points.
        const auto along = std::abs (std::cos (axis) * std::sin (clock) - std::sin (axis) * std::cos (clock));

        EXPECT_NEAR (mx, middle, 0.6) << "frame " << i;
        EXPECT_NEAR (my, middle, 0.6) << "frame " << i;
        // The product must exceed cos 4°, so the axis lies within 4° of the radius.
        EXPECT_GT (along, std::cos (juce::degreesToRadians (4.0))) << "frame " << i;
    }
}

TEST (ArtGeometry, DropIsARoundMarkWithTransparentCorners)
{
    const auto& drop = kalvo::Art::drop();
    // A point near the middle must be opaque and the top-right corner clear.
    EXPECT_EQ (alphaAt (drop, 17.0f, 16.0f), 255);
    EXPECT_EQ (alphaAt (drop, 33.0f, 0.0f), 0);
}
} // namespace
