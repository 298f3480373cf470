// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/DotScale.h"

#include "lookandfeel/Geometry.h"
#include "lookandfeel/KalvoLookAndFeel.h"
#include "lookandfeel/PixelCopy.h"

namespace kalvo
{
namespace
{
// A dot's square cell (half its side) and its lit core's share of its radius, in design units.
constexpr float cellHalf = 6.0f;
// The lit core's radius is this share of the drop art's radius.
constexpr float coreShare = 0.5588f;
// The dots split the dial's sweep into this many steps.
constexpr float stepsPerRange = static_cast<float> (geometry::dotCount - 1);
// Dot 0's angle counter-clockwise from 3 o'clock: the dial's start.
constexpr float firstDotDegrees = 90.0f - geometry::startDegrees;
// Keeps float error from dropping a dot: for v = 0.1, 40 × v may come out just under 4, and the
// small margin still floors it to 4.
constexpr float lightingTolerance = 0.0001f;
// How long the value must rest after a partial update before the whole ring is redrawn.
constexpr double settleDelayMs = 250.0;

// Alpha bytes of the halo (0.45, 0.2) and the core (0.95, 0.35).
constexpr juce::uint8 haloInner = 115, haloMiddle = 51, coreMiddle = 242, coreOuter = 89;

juce::Point<float> dotPosition (juce::Point<float> centre, float unit, int j)
{
    // Dot 0 sits at 220° (lower left), dot 20 at 90° (top) and dot 40 at -40° (lower right); steps
    // of 6.5° place neighbours about 16.7 units apart on the orbit, more than a 12-unit cell.
    const auto degrees = firstDotDegrees - geometry::sweepDegrees * static_cast<float> (j) / stepsPerRange;
    const auto radians = juce::degreesToRadians (degrees);
    // The sine is negated because screen y grows downwards.
    return centre + juce::Point<float> (std::cos (radians), -std::sin (radians)) * (geometry::dotOrbit * unit);
}

double now() { return juce::Time::getMillisecondCounterHiRes(); }

// Index of the last lit dot: 20 for v = 0.5, 40 for v = 1, and below 0 for negative values.
int litDotsFor (float value) { return static_cast<int> (std::floor (stepsPerRange * value + lightingTolerance)); }
} // namespace

DotScale::DotScale()
{
    // Clicks pass through to whatever lies beneath, and children receive none.
    setInterceptsMouseClicks (false, false);
}

int DotScale::litCountFor (float newValue)
{
    const auto k = litDotsFor (newValue);
    // Values a little below 0 give k = -1 and so 0 lit dots; value 0 lights one dot; values above
    // 1 are capped at all 41.
    return k < -1 ? 0 : juce::jmin (k, numDots - 1) + 1;
}

void DotScale::setValue (float newValue)
{
    // The raw value is always kept, because drawAll lights dots from it rather than from litCount.
    value = newValue;

    if (const auto count = litCountFor (newValue); count != litCount)
    {
        litCount = count;
        repaint();
    }
}

juce::Rectangle<int> DotScale::cellPixels (juce::Point<float> centre, float unit, int j, float phys)
{
    const auto p = dotPosition (centre, unit, j);
    // Example: unit 1, phys 2 and a dot at (100.3, 50.7) give left 188.6 and a side of 24, so
    // floor and ceil yield x 188 and width 25, covering every pixel the cell touches.
    const auto side = 2.0f * cellHalf * unit * phys;
    const auto left = (p.x - cellHalf * unit) * phys;
    const auto top = (p.y - cellHalf * unit) * phys;
    const auto x0 = static_cast<int> (std::floor (left)), y0 = static_cast<int> (std::floor (top));
    return { x0, y0, static_cast<int> (std::ceil (left + side)) - x0, static_cast<int> (std::ceil (top + side)) - y0 };
}

void DotScale::drawAll (float phys)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    // The scale's width spans dotScaleSide design units, so unit is pixels per design unit.
    const auto unit = static_cast<float> (getWidth()) / geometry::dotScaleSide;
    const auto lit = litDotsFor (value);

    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (phys));
    for (int j = 0; j < numDots; ++j)
        KalvoLookAndFeel::drawOneDot (g, centre, unit, j, j <= lit);
}

void DotScale::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto unit = static_cast<float> (getWidth()) / geometry::dotScaleSide;
    const auto phys = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::jmax (1, juce::roundToInt (static_cast<float> (getWidth()) * phys));
    const auto height = juce::jmax (1, juce::roundToInt (static_cast<float> (getHeight()) * phys));

    // A new or resized canvas gets a full draw at the current physical size.
    if (! canvas.isValid() || canvas.getWidth() != width || canvas.getHeight() != height)
    {
        canvas = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        drawAll (phys);
        drawnCount = litCount;
        uploadPending = true;
    }
    else if (drawnCount < 0)
    {
        drawAll (phys);
        drawnCount = litCount;
        uploadPending = true;
    }
    else if (litCount != drawnCount)
    {
        // Only the dots between the old and the new count change.
        juce::Graphics cg (canvas);
        cg.addTransform (juce::AffineTransform::scale (phys));
        for (int j = juce::jmin (drawnCount, litCount); j < juce::jmax (drawnCount, litCount) && j < numDots; ++j)
        {
            canvas.clear (cellPixels (centre, unit, j, phys));
            KalvoLookAndFeel::drawOneDot (cg, centre, unit, j, j < litCount);
        }

        drawnCount = litCount;
        uploadPending = true;
        // Starts the rest timer; any later change restarts it.
        settleAtMs = now() + settleDelayMs;
    }
    else if (settleAtMs > 0.0 && now() >= settleAtMs)
    {
        settleAtMs = 0.0;
        // Once the value has rested, a full clear and redraw replaces the cells patched one at a
        // time.
        canvas.clear (canvas.getBounds());
        drawAll (phys);
        uploadPending = true;
    }

    // canvas is the software image that gets patched; shown is the native-type image actually
    // painted, refreshed from canvas only when something was redrawn.
    if (uploadPending)
    {
        if (! shown.isValid() || shown.getWidth() != width || shown.getHeight() != height)
            shown = juce::Image (juce::Image::ARGB, width, height, true, juce::NativeImageType());

        copyPixels (canvas, shown);
        uploadPending = false;
    }

    if (shown.isValid())
        g.drawImageTransformed (shown, juce::AffineTransform::scale (1.0f / phys));
}

void KalvoLookAndFeel::drawOneDot (juce::Graphics& g, juce::Point<float> centre, float unit, int j, bool lit)
{
    const auto p = dotPosition (centre, unit, j);
    const auto rd = geometry::dotRadius * unit;
    // Keeps the scaled drop art smooth when it is drawn smaller or larger than its pixel size.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (lit)
    {
        const auto halfCell = cellHalf * unit;
        // The halo fades from full colour at the centre to transparent at the cell's half-side,
        // with a stop at 0.38, so it stays inside the dot's own cell.
        juce::ColourGradient halo (colours::glow.withAlpha (haloInner), p, colours::glow.withAlpha (juce::uint8 { 0 }), p + juce::Point<float> (halfCell, 0.0f), true);
        halo.addColour (0.38, colours::glow.withAlpha (haloMiddle));
        g.setGradientFill (halo);
        g.fillEllipse (p.x - halfCell, p.y - halfCell, 2.0f * halfCell, 2.0f * halfCell);
    }

    // Order matters: the halo goes under the drop art and the core goes over it.
    if (const auto& art = Art::drop(); art.isValid())
        g.drawImage (art, { p.x - rd, p.y - rd, 2.0f * rd, 2.0f * rd }, juce::RectanglePlacement::stretchToFit);

    if (lit)
    {
        const auto rc = coreShare * rd;
        // The core runs from the lit text colour at the centre to a faint glow at its edge.
        juce::ColourGradient core (colours::litText, p, colours::glow.withAlpha (coreOuter), p + juce::Point<float> (rc, 0.0f), true);
        core.addColour (0.55, colours::glow.withAlpha (coreMiddle));
        g.setGradientFill (core);
        g.fillEllipse (p.x - rc, p.y - rc, 2.0f * rc, 2.0f * rc);
    }
}
} // namespace kalvo
