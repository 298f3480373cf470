// SPDX-License-Identifier: AGPL-3.0-or-later
#include "KalvoLookAndFeelTestAccess.h"

#include "lookandfeel/ComponentProperties.h"
#include "lookandfeel/Dial.h"

#include <gtest/gtest.h>

namespace
{
using Access = KalvoLookAndFeelTestAccess;

namespace geometry = kalvo::geometry;

// The logical side, in pixels, of every knob these tests paint; knobUnit converts lengths given in
// geometry knob units into these pixels.
constexpr int knobSide = 250;
constexpr float knobUnit = 250.0f / geometry::knobSide;

/** Same size and the same bytes in every pixel. */
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes differ at once; otherwise each pixel is compared as a colour
    // through getPixelAt, and the first mismatch ends the scan.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** A knob painted into an image; physical scale phys stands in for a dense display. */
struct Knob
{
    // Each Knob owns its own look-and-feel, so every instance starts with empty caches and fresh
    // throttle state; tests build a second Knob to get an uncached reference picture.
    kalvo::KalvoLookAndFeel lnf;
    juce::Slider slider;

    // The mode name travels to the look-and-feel as a slider property under
    // kalvo::properties::modeName.
    explicit Knob (const juce::String& modeName = "VOC") { slider.getProperties().set (kalvo::properties::modeName, modeName); }

    juce::Image paint (float pos, float phys = 1.0f, int width = knobSide, int height = knobSide)
    {
        // The image is the logical size times phys, rounded and kept at least one pixel per side,
        // so a zero-width paint still has a target; for example 250 at phys 2 gives 500 by 500,
        // cleared to transparent.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (static_cast<float> (width) * phys)),
                           juce::jmax (1, juce::roundToInt (static_cast<float> (height) * phys)), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // With this transform, drawRotarySlider still works in logical 250-pixel coordinates while
        // the context underneath is denser, as on a high-density display.
        g.addTransform (juce::AffineTransform::scale (phys));
        // The range is 0 to 1, so pos is also the slider's proportional position.
        lnf.drawRotarySlider (g, 0, 0, width, height, pos, 0.0f, 1.0f, slider);
        return image;
    }

    /** Lets the next paint render whatever is due, as after a long pause. */
    void pastThrottle()
    {
        // Zeroing the last render time and the measured render cost puts the knob in the
        // throttle's "long ago, cheap" case, which the throttle test shows is never deferred.
        Access::lastFaceMs (lnf) = 0.0;
        Access::faceCostMs (lnf) = 0.0;
    }
};

TEST (Knob, LayersAreAtThePhysicalResolution)
{
    Knob knob;
    // At phys 2 the 250-pixel knob covers 500 physical pixels, so the layers are 500 wide and the
    // ring is 480 pixels.
    knob.paint (1.0f, 2.0f);

    EXPECT_EQ (Access::ringPx (knob.lnf), 480);
    EXPECT_EQ (Access::glowLayer (knob.lnf).getWidth(), 500);
    EXPECT_EQ (Access::faceLayer (knob.lnf).getHeight(), 500);
}

/** The glow layer a fresh knob renders at a position. */
juce::Image glowFor (float pos)
{
    // A fresh knob each time keeps one position's cached glow from leaking into another's.
    Knob knob;
    knob.paint (pos);
    return Access::glowLayer (knob.lnf);
}

TEST (Knob, GlowLightsNoSpotAtTheStartThenAtLeastTwoOf48)
{
    // Positions with the same number of lit spots (none, 2, 24, all 48) glow alike.
    const struct { float pos, samePos; } alike[] = { { 0.002f, 0.0f }, { 0.0021f, 0.03f }, { 0.5f, 0.51f }, { 0.99f, 1.0f } };
    for (const auto& c : alike)
        EXPECT_TRUE (samePixels (glowFor (c.pos), glowFor (c.samePos))) << c.pos << " " << c.samePos;

    // Each pair here differs in its number of lit spots, so the glow must change.
    const struct { float pos, otherPos; } unlike[] = { { 0.0021f, 0.002f }, { 0.5f, 0.52f }, { 0.97f, 1.0f } };
    for (const auto& c : unlike)
        EXPECT_FALSE (samePixels (glowFor (c.pos), glowFor (c.otherPos))) << c.pos << " " << c.otherPos;
}

TEST (Knob, LastGlowSpotLightsOnlyAtTheTop)
{
    // Centre of the 250-pixel knob; the spot lies at the sweep's end angle on the glow arc.
    const auto centre = juce::Point<float> (knobSide / 2.0f, knobSide / 2.0f);
    // The last glow spot, at the end of the sweep on the glow arc (radius 78 knob units).
    const auto spot = kalvo::dial::pointAt (centre, geometry::startDegrees + geometry::sweepDegrees, 78.0f * knobUnit).roundToInt();

    // Each call paints a fresh knob and reads the glow layer's pixel at that spot.
    const auto glowAt = [spot] (float pos)
    {
        Knob knob;
        knob.paint (pos);
        return Access::glowLayer (knob.lnf).getPixelAt (spot.x, spot.y);
    };

    const auto unlit = glowAt (0.5f), lit = glowAt (1.0f);
    // A lit spot must add more than 20 to the red plus green sum over the unlit one.
    EXPECT_GT (lit.getRed() + lit.getGreen(), unlit.getRed() + unlit.getGreen() + 20);
    EXPECT_EQ (glowAt (0.0f), unlit); // spot 47 is not lit at 0.5 either: only the lens
}

TEST (Knob, PercentageIsRoundedToNearest)
{
    const auto valueLineFor = [] (float pos)
    {
        Knob knob;
        knob.paint (pos);
        return Access::valueLine (knob.lnf).image;
    };

    // 0.374 and 0.37 both round to 37 percent, and 0.376 and 0.38 both round to 38, so only the
    // rounded percentage decides the value line's pixels.
    EXPECT_TRUE (samePixels (valueLineFor (0.374f), valueLineFor (0.37f)));
    EXPECT_TRUE (samePixels (valueLineFor (0.376f), valueLineFor (0.38f)));
    EXPECT_FALSE (samePixels (valueLineFor (0.374f), valueLineFor (0.376f)));
    EXPECT_FALSE (samePixels (valueLineFor (0.0f), valueLineFor (1.0f)));
}

TEST (Knob, SameInputsRenderNothing)
{
    Knob knob;
    knob.paint (0.37f);
    const auto glow = Access::glowLayer (knob.lnf), face = Access::faceLayer (knob.lnf);

    // Clearing the throttle first means an unchanged layer is due to unchanged inputs, not to a
    // deferral.
    knob.pastThrottle();
    knob.paint (0.37f);

    // juce::Image equality compares the shared pixel data, so equality here means the layer was
    // not replaced at all.
    EXPECT_EQ (Access::glowLayer (knob.lnf), glow);
    EXPECT_EQ (Access::faceLayer (knob.lnf), face);
    EXPECT_FALSE (knob.lnf.faceDeferred);
}

TEST (Knob, ModeNameAloneRendersTheFaceOnly)
{
    Knob knob;
    knob.paint (0.37f);
    const auto glow = Access::glowLayer (knob.lnf), face = Access::faceLayer (knob.lnf);
    const auto value = Access::valueLine (knob.lnf).image;

    // For the face to change, this raw key has to match the one the constructor sets through
    // kalvo::properties::modeName.
    knob.slider.getProperties().set ("modeName", "BASS");
    knob.pastThrottle();
    knob.paint (0.37f);

    EXPECT_EQ (Access::glowLayer (knob.lnf), glow);
    EXPECT_NE (Access::faceLayer (knob.lnf), face);
    EXPECT_EQ (Access::valueLine (knob.lnf).image, value); // same percentage: line reused

    Knob bass ("BASS");
    bass.paint (0.37f);
    // The re-rendered face must equal one painted from scratch with the new name.
    EXPECT_TRUE (samePixels (Access::faceLayer (knob.lnf), Access::faceLayer (bass.lnf)));
}

TEST (Knob, ScaleChangeRebuildsSizeCachesAndBothLayers)
{
    Knob knob;
    knob.paint (0.37f, 1.0f);
    // Handles captured at phys 1 so the rebuild at phys 2 can be detected by identity.
    const auto ring = Access::ringBgScaled (knob.lnf), glow = Access::glowLayer (knob.lnf), face = Access::faceLayer (knob.lnf);
    const auto pointer = Access::pointerFrames (knob.lnf).getFirst();

    knob.pastThrottle();
    knob.paint (0.37f, 2.0f);

    EXPECT_EQ (Access::ringPx (knob.lnf), 480);
    EXPECT_EQ (Access::ringBgScaled (knob.lnf).getWidth(), 480);
    // The lens keeps its proportion to the ring: its width is the ring's 480 pixels times lensSpan
    // over ringSpan.
    EXPECT_EQ (Access::lensScaled (knob.lnf).getWidth(), juce::roundToInt (480.0f * geometry::lensSpan / geometry::ringSpan));
    EXPECT_NE (Access::ringBgScaled (knob.lnf), ring);
    EXPECT_GT (Access::pointerFrames (knob.lnf).getFirst().getWidth(), pointer.getWidth());
    EXPECT_NE (Access::glowLayer (knob.lnf), glow);
    EXPECT_NE (Access::faceLayer (knob.lnf), face);
}

TEST (Knob, ThrottleDefersAFaceRenderThatComesTooSoon)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Clock margins of a million milliseconds keep the outcome independent of machine speed.
    const struct { double lastFaceMs, faceCostMs; bool deferred; } cases[] = {
        { now + 1.0e6, 0.0, true },         // within 16 ms of the last render
        { now - 1.0e6, 0.0, false },        // long ago
        { now - 1.0e6, 1.0e6, true },       // long ago, but renders have been slow
    };

    // Each case starts with a fresh knob whose first paint always renders, then sets the throttle
    // state before painting a new position.
    for (const auto& c : cases)
    {
        Knob knob;
        knob.paint (0.2f);
        const auto face = Access::faceLayer (knob.lnf);

        Access::lastFaceMs (knob.lnf) = c.lastFaceMs;
        Access::faceCostMs (knob.lnf) = c.faceCostMs;
        knob.paint (0.8f);

        EXPECT_EQ (knob.lnf.faceDeferred, c.deferred);
        // A deferred render leaves the old face layer in place; a render that goes ahead replaces
        // it.
        EXPECT_EQ (Access::faceLayer (knob.lnf) == face, c.deferred);
    }
}

TEST (Knob, DeferredFaceIsStillComposedAndClearsOnceCaughtUp)
{
    Knob knob;
    const auto first = knob.paint (0.2f);

    // A last render time a million milliseconds ahead falls inside the throttle window, so this
    // paint defers its face.
    Access::lastFaceMs (knob.lnf) = juce::Time::getMillisecondCounterHiRes() + 1.0e6;
    const auto deferred = knob.paint (0.8f);
    ASSERT_TRUE (knob.lnf.faceDeferred);

    // Same picture as before apart from the pointer (drawn live) and the glow (new count).
    const auto ringPixel = juce::Point<int> (knobSide / 2, 4);
    EXPECT_EQ (deferred.getPixelAt (ringPixel.x, ringPixel.y), first.getPixelAt (ringPixel.x, ringPixel.y));

    knob.pastThrottle();
    // Same position once the throttle has passed, so the face that was deferred is rendered now.
    knob.paint (0.8f);
    EXPECT_FALSE (knob.lnf.faceDeferred);

    Knob caughtUp;
    caughtUp.paint (0.8f);
    EXPECT_TRUE (samePixels (Access::faceLayer (knob.lnf), Access::faceLayer (caughtUp.lnf)));
}

TEST (Knob, FirstRenderIgnoresTheThrottle)
{
    Knob knob;
    // The throttle would defer, but no face exists yet, so the first paint renders anyway.
    Access::lastFaceMs (knob.lnf) = juce::Time::getMillisecondCounterHiRes() + 1.0e6;
    knob.paint (0.5f);

    EXPECT_FALSE (knob.lnf.faceDeferred);
    EXPECT_TRUE (Access::faceLayer (knob.lnf).isValid());
}

TEST (Knob, EmptyRectangleDrawsAndCachesNothing)
{
    for (const auto& size : { juce::Point<int> (0, 250), juce::Point<int> (250, 0) })
    {
        Knob knob;
        const auto image = knob.paint (0.5f, 1.0f, size.x, size.y);

        // Nothing is sized or cached, and the spark time keeps its initial zero.
        EXPECT_EQ (Access::ringPx (knob.lnf), 0);
        EXPECT_FALSE (Access::faceLayer (knob.lnf).isValid());
        EXPECT_FALSE (Access::glowLayer (knob.lnf).isValid());
        EXPECT_EQ (knob.lnf.lastSparkMs, 0.0);
    }
}

TEST (Knob, WideRectangleIsCentredAndScaledByItsWidth)
{
    Knob knob;
    // The 250-by-300 rectangle is sized from its 250-pixel width and centred vertically, leaving
    // (300 - 250) / 2 = 25 pixels of margin above the ring.
    knob.paint (0.5f, 1.0f, knobSide, 300);

    EXPECT_EQ (Access::ringPx (knob.lnf), juce::roundToInt (geometry::ringSpan * knobUnit));
    EXPECT_EQ (Access::faceLayer (knob.lnf).getHeight(), 300);
    // The ring background's opaque brass sits at the top of the centred ring, 25 pixels down.
    const auto& face = Access::faceLayer (knob.lnf);
    // Ten pixels down lies inside that empty top margin.
    EXPECT_EQ (face.getPixelAt (knobSide / 2, 10).getAlpha(), 0);
    EXPECT_GT (face.getPixelAt (knobSide / 2, 25 + 10).getAlpha(), 200);
}
} // namespace
