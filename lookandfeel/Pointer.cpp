// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/Pointer.h"

#include "lookandfeel/Dial.h"
#include "lookandfeel/KalvoLookAndFeel.h"
#include "lookandfeel/PixelCopy.h"

namespace kalvo
{
namespace
{
// The strip is authored at the art's pixels per knob unit.
constexpr float stripRingPixels = geometry::pixelsPerUnit * geometry::ringSpan;
// Room around the largest frame diagonal so that the scratch square holds both turned frames.
constexpr int scratchMarginPx = 8;
// A second frame fainter than this is not drawn.
constexpr float minimumBlend = 0.002f;
// Shorter table entries have no usable direction and are used as they stand.
constexpr float minimumOffsetLength = 0.001f;

/** How far frame i must turn from its own angle to show the pointer's angle. */
float residualDegrees (int i, float pointerDegrees)
{
    // Frame i is drawn at startDegrees + i * pointerAngleStep, so this is the extra turn it needs;
    // a pointer exactly on frame i's own angle gives 0.
    return pointerDegrees - (geometry::pointerAngleStep * static_cast<float> (i) + geometry::startDegrees);
}

// Frames hold physical pixels; dividing by phys gives logical size, e.g. a 60 by 40 frame at phys
// 2 is 30 by 20.
juce::Point<float> logicalSize (const juce::Image& frame, float phys)
{
    return { static_cast<float> (frame.getWidth()) / phys, static_cast<float> (frame.getHeight()) / phys };
}
} // namespace

namespace frames
{
Choice choose (float pos)
{
    Choice choice;
    choice.pointerDegrees = dial::degreesFor (pos);
    // f is a fractional frame index. For example, f = 3.25 gives first 3, second 4 and blend 0.25.
    // At the last frame, second is clamped to count - 1 and equals first. Below the start, f is
    // negative, first is 0, second is 1 and blend clamps to 0.
    const auto f = (choice.pointerDegrees - geometry::startDegrees) / geometry::pointerAngleStep;
    const auto k = static_cast<int> (std::floor (f));
    choice.first = juce::jlimit (0, count - 1, k);
    choice.second = juce::jlimit (0, count - 2, k) + 1;
    choice.blend = juce::jlimit (0.0f, 1.0f, f - static_cast<float> (choice.first));
    return choice;
}

juce::Point<float> orbitOffset (int i)
{
    const auto o = kOffset[static_cast<size_t> (i)];
    const auto length = o.getDistanceFromOrigin();
    // Only the direction of the table entry is kept, rescaled to pointerOrbit; a near-zero entry
    // is returned as is rather than divided by its tiny length.
    return length >= minimumOffsetLength ? o * (geometry::pointerOrbit / length) : o;
}

juce::Rectangle<float> frameRect (int i, juce::Point<float> frameSize, juce::Point<float> centre, float s)
{
    // s turns knob units into logical pixels; half the frame size is subtracted so the frame is
    // centred on its orbit point.
    const auto topLeft = centre + orbitOffset (i) * s - frameSize / 2.0f;
    return { topLeft.x, topLeft.y, frameSize.x, frameSize.y };
}

juce::AffineTransform frameTransform (int i, const juce::Image& frame, juce::Point<float> centre, float s, float pointerDegrees, float phys)
{
    const auto rect = frameRect (i, logicalSize (frame, phys), centre, s);
    // Order matters: pixels are first scaled to logical size, then placed at the unturned
    // rectangle, then turned about the knob centre rather than about the frame.
    return juce::AffineTransform::scale (1.0f / phys)
        .translated (rect.getX(), rect.getY())
        .rotated (juce::degreesToRadians (residualDegrees (i, pointerDegrees)), centre.x, centre.y);
}
} // namespace frames

void KalvoLookAndFeel::rebuildPointerFrames (int ringSide)
{
    // An invalid strip leaves the list empty, and drawIndex then draws nothing.
    pointerFrames.clearQuick();

    const auto& strip = Art::ringPtr();
    if (! strip.isValid())
        return;

    const auto pw = strip.getWidth();
    // Frames are stacked vertically in the strip; integer division drops any leftover rows. f maps
    // the strip's ring size in pixels onto ringSide, and each scaled frame is kept at least 1
    // pixel wide and high.
    const auto fh = strip.getHeight() / frames::count;
    const auto f = static_cast<float> (ringSide) / stripRingPixels;
    const auto outW = juce::jmax (1, juce::roundToInt (static_cast<float> (pw) * f));
    const auto outH = juce::jmax (1, juce::roundToInt (static_cast<float> (fh) * f));

    auto largestDiagonal = 0.0;
    for (int i = 0; i < frames::count; ++i)
    {
        const auto frame = strip.getClippedImage ({ 0, i * fh, pw, fh }).createCopy();
        pointerFrames.add (resample (frame, outW, outH));
        const auto& scaled = pointerFrames.getReference (i);
        largestDiagonal = juce::jmax (largestDiagonal, std::hypot (static_cast<double> (scaled.getWidth()), static_cast<double> (scaled.getHeight())));
    }

    // A frame's diagonal bounds it under any rotation, so the largest diagonal plus the margin
    // sizes a square that can hold any turned frame.
    pointerBoxPx = juce::roundToInt (largestDiagonal) + scratchMarginPx;
}

void KalvoLookAndFeel::drawIndex (juce::Graphics& g, juce::Point<float> centre, float s, float pos, float phys)
{
    if (pointerFrames.isEmpty())
        return;

    const auto choice = frames::choose (pos);
    const auto drawFrame = [&] (int i)
    {
        const auto& frame = pointerFrames.getReference (i);
        g.drawImageTransformed (frame, frames::frameTransform (i, frame, centre, s, choice.pointerDegrees, phys));
    };

    // The first frame is drawn opaque and the second on top at the blend opacity, a crossfade
    // between neighbouring angles.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    drawFrame (choice.first);

    if (choice.second != choice.first && choice.blend > minimumBlend)
    {
        g.setOpacity (choice.blend);
        drawFrame (choice.second);
    }

    // Opacity is reset so that later drawing on g is not faded.
    g.setOpacity (1.0f);
}

void KalvoLookAndFeel::drawPointer (juce::Graphics& g, juce::Point<float> centre, float s, float pos, float phys)
{
    const auto choice = frames::choose (pos);
    const auto turnedBounds = [&] (int i) -> juce::Rectangle<float>
    {
        // Before the frames are built, any index gives an empty rectangle, which leads to the
        // direct drawing path below.
        if (i >= pointerFrames.size())
            return {};
        const auto turn = juce::degreesToRadians (residualDegrees (i, choice.pointerDegrees));
        return frames::frameRect (i, logicalSize (pointerFrames.getReference (i), phys), centre, s)
            .transformedBy (juce::AffineTransform::rotation (turn, centre.x, centre.y));
    };

    const auto a = turnedBounds (choice.first), b = turnedBounds (choice.second);
    // The cache box must cover both frames, so it is centred on the union of their turned bounds,
    // or on whichever one is non-empty.
    const auto u = a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnion (b));

    if (u.isEmpty() || pointerBoxPx <= 0)
    {
        drawIndex (g, centre, s, pos, phys);
        return;
    }

    const auto box = pointerBoxPx;
    // The box origin is in physical pixels, centred on the union; fits then checks that the union
    // lies wholly inside the box, and otherwise drawing skips the cache.
    const auto ox = juce::roundToInt (u.getCentreX() * phys) - box / 2;
    const auto oy = juce::roundToInt (u.getCentreY() * phys) - box / 2;
    const auto fits = static_cast<float> (ox) <= u.getX() * phys && static_cast<float> (oy) <= u.getY() * phys
                      && u.getRight() * phys <= static_cast<float> (ox + box) && u.getBottom() * phys <= static_cast<float> (oy + box);
    if (! fits)
    {
        drawIndex (g, centre, s, pos, phys);
        return;
    }

    // pos is kept to 5 decimals; a change in position, box size or physical origin forces a new
    // render into the cache.
    const auto key = juce::String (static_cast<double> (pos), 5) + "|" + juce::String (box) + "|" + juce::String (ox) + "," + juce::String (oy);

    if (key != pointerKey || ! pointerImage.isValid())
    {
        // A scratch image of the right size is cleared and reused; any other size is replaced by a
        // new software image.
        if (pointerScratch.isValid() && pointerScratch.getWidth() == box && pointerScratch.getHeight() == box)
            pointerScratch.clear (pointerScratch.getBounds());
        else
            pointerScratch = juce::Image (juce::Image::ARGB, box, box, true, juce::SoftwareImageType());

        {
            // The inner scope ends this Graphics on the scratch image before its pixels are copied
            // out.
            juce::Graphics scratch (pointerScratch);
            // Logical coordinates are scaled by phys and shifted by the origin, so the logical
            // point (ox / phys, oy / phys) lands on scratch pixel (0, 0).
            scratch.addTransform (juce::AffineTransform (phys, 0.0f, static_cast<float> (-ox), 0.0f, phys, static_cast<float> (-oy)));
            drawIndex (scratch, centre, s, pos, phys);
        }

        if (! pointerImage.isValid() || pointerImage.getWidth() != box || pointerImage.getHeight() != box)
            pointerImage = juce::Image (juce::Image::ARGB, box, box, true, juce::NativeImageType());

        copyPixels (pointerScratch, pointerImage);
        pointerKey = key;
    }

    // This is the inverse of the scratch transform: the cached pixels return to logical
    // coordinates at 1 / phys scale, with their corner at the box origin.
    g.drawImageTransformed (pointerImage, juce::AffineTransform (1.0f / phys, 0.0f, static_cast<float> (ox) / phys, 0.0f, 1.0f / phys, static_cast<float> (oy) / phys));
}
} // namespace kalvo
