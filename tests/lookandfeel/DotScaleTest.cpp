// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/DotScale.h"

#include <gtest/gtest.h>

namespace kalvo
{
// Exposes the scale's lit and drawn counts and its cached canvas to the tests in this file.
struct DotScaleTestAccess
{
    static int litCount (const DotScale& scale) { return scale.litCount; }
    static int drawnCount (const DotScale& scale) { return scale.drawnCount; }
    static const juce::Image& canvas (const DotScale& scale) { return scale.canvas; }
};
} // namespace kalvo

namespace
{
using kalvo::DotScale;
using Access = kalvo::DotScaleTestAccess;

constexpr int side = 281; // the scale's size in the window

void paint (DotScale& scale, float phys = 1.0f)
{
    // Sizes the target at phys pixels per logical pixel and scales the context to match; phys 2
    // gives 562×562.
    juce::Image target (juce::Image::ARGB, juce::roundToInt (side * phys), juce::roundToInt (side * phys), true);
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (phys));
    scale.paintEntireComponent (g, true);
}

struct LitCase
{
    float value;
    int lit;

    friend void PrintTo (const LitCase& c, std::ostream* os) { *os << c.value; }
};

class LitCountTest : public testing::TestWithParam<LitCase>
{
};

TEST_P (LitCountTest, LightsTheFirstDotsUpToTheValue)
{
    const auto [value, lit] = GetParam();
    DotScale scale;
    scale.setValue (value);
    EXPECT_EQ (Access::litCount (scale), lit) << value;
}

// The cases fit a lit count of one plus the floor of value × 40, kept within 0 to 41: 0.5 gives
// 21, 0.0249 gives 1, and -0.026 gives 0.
INSTANTIATE_TEST_SUITE_P (Values,
                          LitCountTest,
                          testing::Values (LitCase { 0.0f, 1 }, LitCase { 1.0f, 41 }, LitCase { 0.999f, 40 }, LitCase { 0.025f, 2 },
                                           LitCase { 0.0249f, 1 }, LitCase { 0.5f, 21 }, LitCase { 7.0f, 41 }, LitCase { -0.026f, 0 },
                                           LitCase { -0.01f, 0 }));

// Lists each position whose ARGB differs, reading both images over the first image's size.
std::vector<juce::Point<int>> changedPixels (const juce::Image& before, const juce::Image& after)
{
    std::vector<juce::Point<int>> changed;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (before.getPixelAt (x, y).getARGB() != after.getPixelAt (x, y).getARGB())
                changed.emplace_back (x, y);
    return changed;
}

TEST (DotScaleTest, ValueChangeRedrawsOnlyTheDotsBetweenTheCounts)
{
    for (const auto phys : { 1.0f, 2.0f })
    {
        DotScale scale;
        scale.setBounds (0, 0, side, side);
        // 0.1 lights 5 dots and 0.5 lights 21, so only dots 5 to 20 should be redrawn.
        scale.setValue (0.1f);
        paint (scale, phys);
        const auto before = Access::canvas (scale).createCopy();

        scale.setValue (0.5f);
        paint (scale, phys);
        EXPECT_EQ (Access::drawnCount (scale), 21);
        // A changed count schedules a later settle redraw.
        EXPECT_GT (scale.settleAtMs, juce::Time::getMillisecondCounterHiRes());

        const auto centre = juce::Point<float> (side / 2.0f, side / 2.0f);
        // Pixels per design unit of the scale.
        const auto unit = side / kalvo::geometry::dotScaleSide;
        juce::RectangleList<int> cells;
        for (int j = 5; j <= 20; ++j)
            cells.addWithoutMerging (DotScale::cellPixels (centre, unit, j, phys));

        const auto changed = changedPixels (before, Access::canvas (scale));
        ASSERT_FALSE (changed.empty());
        // Every changed pixel must lie in one of dots 5 to 20, and each of those cells must hold
        // at least one change.
        for (const auto& p : changed)
            ASSERT_TRUE (cells.containsPoint (p)) << p.x << ", " << p.y << " at scale " << phys;

        for (int j = 5; j <= 20; ++j)
        {
            const auto cell = DotScale::cellPixels (centre, unit, j, phys);
            EXPECT_TRUE (std::any_of (changed.begin(), changed.end(), [&cell] (auto p) { return cell.contains (p); })) << "dot " << j;
        }
    }
}

TEST (DotScaleTest, PartialRedrawsMatchAFullDrawingAfterSettling)
{
    DotScale moved, fresh;
    for (auto* scale : { &moved, &fresh })
        scale->setBounds (0, 0, side, side);

    // Lowering from 0.9 to 0.3 must end in the same pixels as drawing 0.3 from scratch.
    moved.setValue (0.9f);
    paint (moved);
    moved.setValue (0.3f);
    paint (moved);
    fresh.setValue (0.3f);
    paint (fresh);

    EXPECT_TRUE (changedPixels (Access::canvas (moved), Access::canvas (fresh)).empty());

    // The settle redraw clears the time and draws everything anew.
    moved.settleAtMs = juce::Time::getMillisecondCounterHiRes() - 1.0;
    paint (moved);
    EXPECT_EQ (moved.settleAtMs, 0.0);
    EXPECT_TRUE (changedPixels (Access::canvas (moved), Access::canvas (fresh)).empty());
}

TEST (DotScaleTest, SameCountNeitherRedrawsNorSchedules)
{
    DotScale scale;
    scale.setBounds (0, 0, side, side);
    scale.setValue (0.30f);
    paint (scale);
    const auto before = Access::canvas (scale).createCopy();

    // 0.30 and 0.31 both light 13 dots, so the canvas and the settle time stay untouched.
    scale.setValue (0.31f);
    paint (scale);
    EXPECT_EQ (Access::litCount (scale), 13);
    EXPECT_EQ (scale.settleAtMs, 0.0);
    EXPECT_TRUE (changedPixels (before, Access::canvas (scale)).empty());
}

TEST (DotScaleTest, ResizeDrawsTheWholeScaleAtTheNewSize)
{
    DotScale scale;
    scale.setBounds (0, 0, side, side);
    scale.setValue (0.6f);
    paint (scale);
    // Painting at phys 2 rebuilds the canvas at 562 pixels wide.
    paint (scale, 2.0f);
    EXPECT_EQ (Access::canvas (scale).getWidth(), 2 * side);

    scale.setBounds (0, 0, 311, 311);
    juce::Image target (juce::Image::ARGB, 311, 311, true);
    juce::Graphics g (target);
    // A new size without a transform rebuilds the canvas at 311 pixels.
    scale.paintEntireComponent (g, true);
    EXPECT_EQ (Access::canvas (scale).getWidth(), 311);
    bool clicks = true, childClicks = true;
    scale.getInterceptsMouseClicks (clicks, childClicks);
    // The scale must pass clicks through, both for itself and for its children.
    EXPECT_FALSE (clicks || childClicks);
}

TEST (DotScaleTest, LitDotsGlowAndUnlitOnesDoNot)
{
    DotScale scale;
    scale.setBounds (0, 0, side, side);
    scale.setValue (0.0f); // the first dot lit, the last not
    paint (scale);

    const auto centre = juce::Point<float> (side / 2.0f, side / 2.0f);
    const auto unit = side / kalvo::geometry::dotScaleSide;
    const auto brightness = [&scale, centre, unit] (int j)
    {
        const auto cell = DotScale::cellPixels (centre, unit, j, 1.0f);
        return Access::canvas (scale).getPixelAt (cell.getCentreX(), cell.getCentreY()).getBrightness();
    };
    // Dot 0 is lit and the last dot is not, so the first cell's centre must be at least 0.3
    // brighter.
    EXPECT_GT (brightness (0), brightness (DotScale::numDots - 1) + 0.3f);
}
} // namespace
