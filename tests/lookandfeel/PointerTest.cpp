// SPDX-License-Identifier: AGPL-3.0-or-later
#include "KalvoLookAndFeelTestAccess.h"

#include "lookandfeel/Dial.h"

#include <gtest/gtest.h>

namespace
{
using Access = KalvoLookAndFeelTestAccess;
namespace frames = kalvo::frames;
namespace geometry = kalvo::geometry;

// The pointer position whose frame position f lies a given amount past frame 13.
constexpr float posPastFrame13 (float amount) { return (13.0f + amount) * geometry::pointerAngleStep / geometry::sweepDegrees; }

/** Frame i's own clock angle. */
constexpr float frameDegrees (int i) { return geometry::startDegrees + geometry::pointerAngleStep * static_cast<float> (i); }

TEST (Pointer, ChoosesTheTwoFramesAroundTheValue)
{
    // The cases imply 10 degrees per frame from -130: pos 0.52 gives 5.2 degrees, frame position
    // 13.52, so frames 13 and 14 with blend 0.52; 0.99 gives 127.4 degrees, frames 25 and 26,
    // blend 0.74. Out-of-range positions keep their angle (-156 and 156) but clamp the frames,
    // with blend 0 below and 1 above.
    const struct { float pos; int first, second; float blend, degrees; } cases[] = {
        { 0.0f, 0, 1, 0.0f, -130.0f },   { 1.0f, 26, 26, 0.0f, 130.0f },  { 0.5f, 13, 14, 0.0f, 0.0f },
        { 0.52f, 13, 14, 0.52f, 5.2f },  { posPastFrame13 (0.001f), 13, 14, 0.001f, 0.01f },
        { 0.99f, 25, 26, 0.74f, 127.4f }, { -0.1f, 0, 1, 0.0f, -156.0f }, { 1.1f, 26, 26, 1.0f, 156.0f },
    };

    for (const auto& c : cases)
    {
        const auto choice = frames::choose (c.pos);
        EXPECT_EQ (choice.first, c.first) << c.pos;
        EXPECT_EQ (choice.second, c.second) << c.pos;
        EXPECT_NEAR (choice.blend, c.blend, 1.0e-4f) << c.pos;
        EXPECT_NEAR (choice.pointerDegrees, c.degrees, 1.0e-4f) << c.pos;
    }
}

TEST (Pointer, EveryFrameCentreIsOnTheOrbitAlongItsMeasuredDirection)
{
    // An off-origin centre and a scale of 0.9 make position and scaling errors visible.
    const auto centre = juce::Point<float> (120.0f, 130.0f);
    const auto s = 0.9f;
    const juce::Image frame (juce::Image::ARGB, 24, 24, true, juce::SoftwareImageType());

    for (int i = 0; i < frames::count; ++i)
    {
        // Zero cross product makes the computed offset parallel to the measured kOffset, and the
        // positive dot product rules out the opposite direction.
        const auto o = frames::orbitOffset (i), measured = frames::kOffset[static_cast<size_t> (i)];
        EXPECT_NEAR (o.getDistanceFromOrigin(), geometry::pointerOrbit, 1.0e-3f) << i;
        EXPECT_NEAR (o.x * measured.y - o.y * measured.x, 0.0f, 1.0e-3f) << i;
        EXPECT_GT (o.getDotProduct (measured), 0.0f) << i;

        // Placed at its own angle and at a turned one, the frame's centre stays on the orbit.
        for (const auto degrees : { frameDegrees (i), frameDegrees (i) + 4.0f })
        {
            // The middle of the 24-pixel frame, mapped through frameTransform, must land on the
            // orbit scaled by s.
            auto mid = juce::Point<float> (12.0f, 12.0f);
            mid.applyTransform (frames::frameTransform (i, frame, centre, s, degrees, 2.0f));
            EXPECT_NEAR (mid.getDistanceFrom (centre), geometry::pointerOrbit * s, 1.0e-3f) << i;
        }

        // At the frame's own angle, its middle lands exactly at the centre plus the orbit offset
        // times s.
        auto nominal = juce::Point<float> (12.0f, 12.0f);
        nominal.applyTransform (frames::frameTransform (i, frame, centre, s, frameDegrees (i), 2.0f));
        EXPECT_NEAR (nominal.x, centre.x + o.x * s, 1.0e-3f) << i;
        EXPECT_NEAR (nominal.y, centre.y + o.y * s, 1.0e-3f) << i;
    }
}

/** Frames replaced by solid squares whose red channel tells the frame: 9 i + 10. */
struct SolidFrames
{
    static constexpr int side = 16;
    kalvo::KalvoLookAndFeel lnf;

    SolidFrames()
    {
        // Replaces the real frames with solid squares, so the drawn colour tells which frame was
        // used and how strongly.
        auto& list = Access::pointerFrames (lnf);
        list.clear();
        for (int i = 0; i < frames::count; ++i)
        {
            juce::Image frame (juce::Image::ARGB, side, side, false, juce::SoftwareImageType());
            frame.clear (frame.getBounds(), redOf (i));
            list.add (frame);
        }
        // The box must hold a square at any rotation: hypot(16, 16) is about 22.6, rounded to 23,
        // plus 8 gives 31.
        Access::pointerBoxPx (lnf) = juce::roundToInt (std::hypot (side, side)) + 8;
    }

    // Red 9i + 10 runs from 10 for frame 0 to 244 for frame 26, so every frame fits in a byte and
    // has its own shade.
    static juce::Colour redOf (int i) { return juce::Colour (static_cast<juce::uint8> (9 * i + 10), 0, 0); }

    /** The pointer's colour at its own centre on the orbit. */
    juce::Colour colourAt (const juce::Image& image, float pos) const
    {
        // Reads at the pointer's own point on the orbit, where both blended frames cover the
        // pixel.
        const auto p = kalvo::dial::pointAt (centre, kalvo::dial::degreesFor (pos), geometry::pointerOrbit * unit).roundToInt();
        return image.getPixelAt (p.x, p.y);
    }

    const juce::Point<float> centre { 125.0f, 125.0f };
    const float unit = 1.0f;
};

TEST (Pointer, SecondFrameIsFadedInOverTheFirst)
{
    const struct { float pos; float red; } cases[] = {
        { 0.52f, 0.48f * (9 * 13 + 10) + 0.52f * (9 * 14 + 10) },
        { posPastFrame13 (0.001f), 9 * 13 + 10 }, // too faint to draw
        { 0.0f, 10 },
        { 1.0f, 9 * 26 + 10 },
    };

    for (const auto& c : cases)
    {
        SolidFrames solid;
        juce::Image image (juce::Image::ARGB, 250, 250, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            solid.lnf.drawIndex (g, solid.centre, solid.unit, c.pos, 1.0f);
        }
        const auto colour = solid.colourAt (image, c.pos);
        // Alpha stays 255 because both frames are opaque and the second is drawn over the first.
        EXPECT_NEAR (colour.getRed(), c.red, 1.5f) << c.pos;
        EXPECT_EQ (colour.getAlpha(), 255) << c.pos;
    }
}

TEST (Pointer, CachedImageMatchesTheDirectDrawing)
{
    for (const auto phys : { 1.0f, 2.0f })
        for (const auto pos : { 0.0f, 0.37f, 0.52f, 1.0f })
        {
            kalvo::KalvoLookAndFeel lnf;
            // Frames built for a ring of 240 pixels per logical unit of phys, the ring size a 250
            // knob gets.
            Access::rebuildPointerFrames (lnf, juce::roundToInt (240.0f * phys));
            const auto centre = juce::Point<float> (125.0f, 125.0f);
            const auto side = juce::roundToInt (250.0f * phys);

            juce::Image direct (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
            juce::Image cached (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
            {
                juce::Graphics g (direct);
                g.addTransform (juce::AffineTransform::scale (phys));
                lnf.drawIndex (g, centre, 1.0f, pos, phys);
            }
            {
                juce::Graphics g (cached);
                g.addTransform (juce::AffineTransform::scale (phys));
                Access::drawPointer (lnf, g, centre, 1.0f, pos, phys);
            }
            ASSERT_TRUE (Access::pointerImage (lnf).isValid());

            int worst = 0, opaque = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                {
                    const auto a = direct.getPixelAt (x, y), b = cached.getPixelAt (x, y);
                    // Tracks the worst alpha or red difference between the direct and cached
                    // drawings.
                    worst = juce::jmax (worst, std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()));
                    opaque += a.getAlpha() > 128 ? 1 : 0;
                }
            EXPECT_LE (worst, 2) << phys << " " << pos;
            // Requiring enough opaque pixels keeps the comparison from passing on two empty
            // images.
            EXPECT_GT (opaque, juce::roundToInt (20.0f * phys * phys)) << phys << " " << pos;
        }
}

TEST (Pointer, RendersOncePerValueAndAfterARebuild)
{
    kalvo::KalvoLookAndFeel lnf;
    Access::rebuildPointerFrames (lnf, 240);
    juce::Image target (juce::Image::ARGB, 250, 250, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    const auto centre = juce::Point<float> (125.0f, 125.0f);

    // A mark in the cached image's empty corner survives until the pointer is rendered again.
    const auto marker = juce::Colours::magenta;
    // The marker sits in the cached image's corner, which pointer drawing does not reach, so it
    // survives until the image is rendered again.
    const auto mark = [&lnf, marker] { Access::pointerImage (lnf).setPixelAt (0, 0, marker); };
    const auto rendered = [&lnf, marker] { return Access::pointerImage (lnf).getPixelAt (0, 0) != marker; };
    const auto draw = [&] (float pos) { Access::drawPointer (lnf, g, centre, 1.0f, pos, 1.0f); };

    draw (0.3f);
    ASSERT_TRUE (Access::pointerImage (lnf).isValid());
    const auto box = Access::pointerImage (lnf).getWidth();

    mark();
    // Same position again: the cached image must be reused.
    draw (0.3f);
    EXPECT_FALSE (rendered());

    // Even a change of 0.00001 in position renders the pointer again.
    draw (0.30001f);
    EXPECT_TRUE (rendered());

    // Rebuilding the frames for a 480-pixel ring forces a re-render at an unchanged position and
    // enlarges the cached box.
    Access::rebuildPointerFrames (lnf, 480);
    EXPECT_EQ (Access::pointerFrames (lnf).size(), frames::count);
    mark();
    draw (0.30001f);
    EXPECT_TRUE (rendered());
    EXPECT_GT (Access::pointerImage (lnf).getWidth(), box);
}

TEST (Pointer, FramesAreScaledWithTheRing)
{
    kalvo::KalvoLookAndFeel lnf;
    for (const auto ring : { 216, 432, 725 })
    {
        Access::rebuildPointerFrames (lnf, ring);
        // The strip was authored for the ring at the art's scale.
        const auto expected = static_cast<float> (geometry::pointerFrameSize * ring) / (geometry::pixelsPerUnit * geometry::ringSpan);
        ASSERT_EQ (Access::pointerFrames (lnf).size(), frames::count);
        for (const auto& frame : Access::pointerFrames (lnf))
        {
            EXPECT_NEAR (frame.getWidth(), expected, 0.5f);
            EXPECT_NEAR (frame.getHeight(), expected, 0.5f);
        }
    }
}
} // namespace
