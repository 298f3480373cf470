// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/Geometry.h"
#include "lookandfeel/KalvoLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using kalvo::KalvoLookAndFeel;

// A knob 225 pixels wide: one knob unit is 225 / knobSide pixels, the text box 197.
constexpr float knobUnit = 225.0f / kalvo::geometry::knobSide;
// Text box width passed to buildLine by every case.
constexpr int textBox = 197;

// Total alpha over the whole image, used as a measure of how much ink was drawn.
juce::int64 alphaSum (const juce::Image& image)
{
    juce::int64 sum = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getAlpha();
    return sum;
}

struct LineCase
{
    int supersampling;
    float phys;
    int width, height;
    float offsetX, offsetY;

    // Lets GoogleTest print a failing case by its supersampling and phys values instead of raw
    // bytes.
    friend void PrintTo (const LineCase& c, std::ostream* os) { *os << "n " << c.supersampling << " phys " << c.phys; }
};

class BuildLineTest : public testing::TestWithParam<LineCase>
{
};

// The canvas is a fixed 0.92 x 192.2 knob units wide and 1.45 font heights high plus a
// 10-unit margin, at phys x n pixels per logical pixel, then averaged down by n.
TEST_P (BuildLineTest, CanvasSizeAndOffset)
{
    const auto& c = GetParam();
    const auto line = KalvoLookAndFeel::buildLine ("37%", 48.0f, -10.0f, knobUnit, textBox, kalvo::colours::litText, 1.0f, c.supersampling, c.phys);

    ASSERT_TRUE (line.image.isValid());
    EXPECT_EQ (line.image.getWidth(), c.width);
    EXPECT_EQ (line.image.getHeight(), c.height);
    EXPECT_NEAR (line.offset.x, c.offsetX, 1.0e-4f);
    EXPECT_NEAR (line.offset.y, c.offsetY, 1.0e-4f);
    // The key is left empty on the result this call returns.
    EXPECT_TRUE (line.key.isEmpty());
    EXPECT_GT (alphaSum (line.image), 0);
}

INSTANTIATE_TEST_SUITE_P (Scales,
                          BuildLineTest,
                          testing::Values (LineCase { 1, 1.0f, 176, 80, 10.0f, 49.0f },
                                           LineCase { 3, 1.0f, 176, 80, 31.0f / 3.0f, 148.0f / 3.0f },
                                           LineCase { 1, 2.0f, 352, 161, 10.5f, 49.5f }));

TEST (BuildLineTest, EmptyTextGivesTheEmptyResult)
{
    // Empty text yields an invalid image and a zero offset, whatever the other arguments are.
    const auto line = KalvoLookAndFeel::buildLine ({}, 48.0f, 0.0f, knobUnit, textBox, kalvo::colours::litText, 1.0f, 3, 1.0f);
    EXPECT_FALSE (line.image.isValid());
    EXPECT_EQ (line.offset, juce::Point<float>());
}

TEST (BuildLineTest, LinesOfAnyTextShareTheCanvasWidth)
{
    const auto wide = KalvoLookAndFeel::buildLine ("100%", 48.0f, 0.0f, knobUnit, textBox, kalvo::colours::litText, 1.0f, 1, 1.0f);
    const auto narrow = KalvoLookAndFeel::buildLine ("7%", 48.0f, 0.0f, knobUnit, textBox, kalvo::colours::litText, 1.0f, 1, 1.0f);
    // The canvas width and offset must not depend on the text, while "100%" must carry more ink
    // than "7%".
    EXPECT_EQ (wide.image.getWidth(), narrow.image.getWidth());
    EXPECT_EQ (wide.offset, narrow.offset);
    EXPECT_GT (alphaSum (wide.image), alphaSum (narrow.image));
}

TEST (BuildLineTest, GlowStrengthZeroLeavesTheBareText)
{
    const auto bare = KalvoLookAndFeel::buildLine ("PAD", 30.0f, 0.0f, knobUnit, textBox, kalvo::colours::litText, 0.0f, 1, 1.0f);
    const auto glowing = KalvoLookAndFeel::buildLine ("PAD", 30.0f, 0.0f, knobUnit, textBox, kalvo::colours::litText, 1.0f, 1, 1.0f);

    // The same text drawn alone on a canvas of the same size.
    juce::Image text (juce::Image::ARGB, bare.image.getWidth(), bare.image.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (text);
        g.setFont (KalvoLookAndFeel::brandFont (30.0f * knobUnit));
        g.setColour (kalvo::colours::litText);
        g.drawFittedText ("PAD", 0, 0, text.getWidth(), text.getHeight(), juce::Justification::centred, 1, 0.0f);
    }

    // Equal totals show that a glow strength of 0 draws only the text, centred on a canvas of the
    // same size.
    EXPECT_EQ (alphaSum (bare.image), alphaSum (text));
    // Full glow must add more than half the text's own ink again.
    EXPECT_GT (alphaSum (glowing.image), alphaSum (bare.image) * 3 / 2);
}

TEST (BrandFontTest, IsTheEmbeddedTypefaceAtTheHeight)
{
    const auto font = KalvoLookAndFeel::brandFont (16.06f);
    EXPECT_FLOAT_EQ (font.getHeight(), 16.06f);
    EXPECT_EQ (font.getTypefaceName(), "Black Ops One");
    // Every height shares one typeface object.
    EXPECT_EQ (KalvoLookAndFeel::brandFont (30.0f).getTypefacePtr(), font.getTypefacePtr());
}
} // namespace
