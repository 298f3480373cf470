// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/ComponentProperties.h"
#include "lookandfeel/Dial.h"
#include "lookandfeel/KalvoLookAndFeel.h"

namespace kalvo
{
namespace
{
// The text box, in knob units: one unit is the knob's width / geometry::knobSide logical pixels.
constexpr float textBoxUnits = 220.2f;
// Smallest text box side, in pixels, on very small knobs.
constexpr int minimumTextBox = 4;

// Glow spots: fixed positions along the value arc; the value lights the first n, later ones brighter.
constexpr int glowPositions = 48;
// Radius of the arc the spots sit on and of each spot, in knob units.
constexpr float glowArcRadius = 78.0f, glowSpotRadius = 15.0f;
// A spot's alpha is base + rise × t², so the first lit spot has 0.045 and the last one 0.12.
constexpr float glowBaseAlpha = 0.045f, glowRiseAlpha = 0.075f;
// At or below this position nothing is lit; above it at least minimumGlowSpots.
constexpr float glowOffBelow = 0.002f;
constexpr int minimumGlowSpots = 2;

// The percentage and the mode name: font height and line offset (knob units), glow strength.
constexpr float valueFontUnits = 76.0f, valueOffsetUnits = -12.0f, valueGlow = 1.0f;
constexpr float modeFontUnits = 20.0f, modeOffsetUnits = 42.0f, modeGlow = 0.45f;
// The small mode name is supersampled 3x at scale 1, less on denser displays.
constexpr float modeSupersamplingAtScale1 = 3.0f;
// Example: phys 1 gives 3, phys 1.5 gives 2 and phys 3 gives 1; phys below 1 is treated as 1.
constexpr int maxModeSupersampling = 3;

// Throttle: a face render waits at least this long, or twice its recent cost if longer.
constexpr double minimumFaceIntervalMs = 16.0;
// Each render shrinks the remembered cost by 5%, so one slow render (20 ms) raises the interval to
// 40 ms and then fades away unless later renders are slow too.
constexpr double faceCostDecay = 0.95;

double now() { return juce::Time::getMillisecondCounterHiRes(); }

// Caches are held as native images for drawing.
juce::Image nativeCopy (const juce::Image& image) { return juce::NativeImageType().convert (image); }

juce::Image clearedLayer (int width, int height, float phys)
{
    // A transparent layer at physical resolution, at least 1 × 1; e.g. 226 × 226 logical at phys
    // 1.5 gives 339 × 339 pixels.
    return { juce::Image::ARGB,
             juce::jmax (1, juce::roundToInt (static_cast<float> (width) * phys)),
             juce::jmax (1, juce::roundToInt (static_cast<float> (height) * phys)),
             true,
             juce::NativeImageType() };
}

/** Makes a graphics on a layer draw in the knob's logical pixels. */
void drawInLogicalPixels (juce::Graphics& g, float phys)
{
    g.addTransform (juce::AffineTransform::scale (phys));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
}

/** An image at physical resolution placed with its top-left at a logical point. */
juce::AffineTransform pixelsAt (juce::Point<float> topLeft, float phys)
{
    // The 1/phys scale shows a physical-resolution image at its logical size, then the translation
    // puts its top-left at the given point.
    return juce::AffineTransform::scale (1.0f / phys).translated (topLeft);
}
} // namespace

int KalvoLookAndFeel::glowCountFor (float pos)
{
    // Example: 0.002 gives 0, 0.01 gives round(0.48) = 0 and so the minimum of 2, 0.5 gives 24 and
    // 1 gives 48.
    return pos <= glowOffBelow ? 0 : juce::jmax (minimumGlowSpots, juce::roundToInt (static_cast<float> (glowPositions) * pos));
}

void KalvoLookAndFeel::rebuildSizeCaches (int ringSide)
{
    // Each art layer is resampled once per ring size and kept; missing art leaves its cache as it
    // was.
    if (const auto& art = Art::ringBg(); art.isValid())
        ringBgScaled = nativeCopy (resample (art, ringSide, ringSide));

    if (const auto& art = Art::ringActive(); art.isValid())
        ringActiveScaled = nativeCopy (resample (art, ringSide, ringSide));

    if (const auto& art = Art::lens(); art.isValid())
    {
        // The lens keeps its design ratio to the rings: a 725 px ring side gives round(725 × 198 /
        // 241.5296) = 594 px.
        const auto side = juce::jmax (1, juce::roundToInt (static_cast<float> (ringSide) * (geometry::lensSpan / geometry::ringSpan)));
        lensScaled = nativeCopy (resample (art, side, side));
    }

    rebuildPointerFrames (ringSide);
}

void KalvoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float, float, juce::Slider& slider)
{
    if (width <= 0 || height <= 0)
        return;

    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    const auto s = w / geometry::knobSide;
    const auto phys = g.getInternalContext().getPhysicalPixelScaleFactor();

    // The caches depend only on the ring's physical pixel size, so they are rebuilt just when that
    // changes; a size of 0 is skipped.
    if (const auto ringSide = juce::roundToInt (geometry::ringSpan * s * phys); ringSide > 0 && ringSide != ringPx)
    {
        ringPx = ringSide;
        rebuildSizeCaches (ringSide);
    }

    // Without the property the mode name is an empty string.
    const auto modeName = slider.getProperties()[properties::modeName].toString();

    // Size, ring pixels and scale are shared by both keys; the glow also depends on its spot
    // count, and the face on the position to 4 decimals and the mode name.
    const auto base = juce::String (width) + "x" + juce::String (height) + "|" + juce::String (ringPx) + "|" + juce::String (static_cast<double> (phys), 3);
    const auto glowCount = glowCountFor (pos);
    const auto newGlowKey = juce::String (glowCount) + "|" + base;
    const auto newFaceKey = juce::String (static_cast<double> (pos), 4) + "|" + base + "|" + modeName;

    const auto start = now();
    // Nothing changed, so the cached layers are still current.
    if (newGlowKey == glowKey && newFaceKey == faceKey)
        faceDeferred = false;
    else if (start - lastFaceMs < juce::jmax (minimumFaceIntervalMs, 2.0 * faceCostMs) && faceLayer.isValid())
        faceDeferred = true;
    else
    {
        // The face is always re-rendered in this branch, but the glow only when its own key
        // changed or it is missing.
        if (newGlowKey != glowKey || ! glowLayer.isValid())
        {
            renderGlow (width, height, s, pos, glowCount, phys);
            glowKey = newGlowKey;
        }

        renderFace (width, height, s, pos, modeName, phys);
        faceKey = newFaceKey;

        const auto end = now();
        // The cost is remembered as the larger of this render's time and the decayed earlier cost.
        faceCostMs = juce::jmax (faceCostDecay * faceCostMs, end - start);
        lastFaceMs = end;
        faceDeferred = false;
    }

    const auto origin = juce::Point<float> (static_cast<float> (x), static_cast<float> (y));
    const auto centre = origin + juce::Point<float> (w, h) / 2.0f;

    // Drawing order from back to front: lens and glow spots, sparks, percentage, mode name and
    // rings, then the pointer.
    if (glowLayer.isValid())
        g.drawImageTransformed (glowLayer, pixelsAt (origin, phys));

    // Sparks move on every knob paint, even when the layers are reused.
    stepSparks();
    drawSparks (g, centre, s);

    if (faceLayer.isValid())
        g.drawImageTransformed (faceLayer, pixelsAt (origin, phys));

    drawPointer (g, centre, s, pos, phys);
}

void KalvoLookAndFeel::renderGlow (int width, int height, float s, float pos, int glowCount, float phys)
{
    glowLayer = clearedLayer (width, height, phys);
    juce::Graphics g (glowLayer);
    drawInLogicalPixels (g, phys);

    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    const auto centre = juce::Point<float> (w, h) / 2.0f;
    const auto lensHalf = geometry::lensSpan / 2.0f * s;

    if (lensScaled.isValid())
    {
        // Snapped to the device pixel grid so that the lens stays one image pixel per device pixel.
        const auto left = static_cast<float> (juce::roundToInt ((centre.x - lensHalf) * phys)) / phys;
        const auto top = static_cast<float> (juce::roundToInt ((centre.y - lensHalf) * phys)) / phys;
        g.drawImageTransformed (lensScaled, pixelsAt ({ left, top }, phys));
    }
    else if (const auto& art = Art::lens(); art.isValid())
    {
        // Without a cached lens, the original art is stretched to the lens square.
        g.drawImage (art, { centre.x - lensHalf, centre.y - lensHalf, 2.0f * lensHalf, 2.0f * lensHalf }, juce::RectanglePlacement::stretchToFit);
    }

    if (pos <= glowOffBelow)
        return;

    const auto spotRadius = glowSpotRadius * s;
    for (int i = 0; i < glowCount; ++i)
    {
        // Spot positions are fixed over the full sweep (spot 47 at the end); the value only
        // decides how many are lit.
        const auto degrees = geometry::startDegrees + geometry::sweepDegrees * static_cast<float> (i) / static_cast<float> (glowPositions - 1);
        const auto spot = dial::pointAt (centre, degrees, glowArcRadius * s);
        // glowCount comes from glowCountFor and is at least 2 here, so the divisor is at least 1
        // and t runs from 0 to 1.
        const auto t = static_cast<float> (i) / static_cast<float> (glowCount - 1);
        const auto alpha = glowRiseAlpha * t * t + glowBaseAlpha;

        // Each spot is a radial gradient that fades to transparent at spotRadius.
        g.setGradientFill (juce::ColourGradient (colours::glow.withAlpha (alpha), spot, colours::glow.withAlpha (0.0f), spot + juce::Point<float> (spotRadius, 0.0f), true));
        g.fillEllipse (spot.x - spotRadius, spot.y - spotRadius, 2.0f * spotRadius, 2.0f * spotRadius);
    }
}

void KalvoLookAndFeel::renderFace (int width, int height, float s, float pos, const juce::String& modeName, float phys)
{
    faceLayer = clearedLayer (width, height, phys);
    juce::Graphics g (faceLayer);
    drawInLogicalPixels (g, phys);

    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    const auto centre = juce::Point<float> (w, h) / 2.0f;
    // Square text box centred on the knob, sized in knob units.
    const auto box = juce::jmax (minimumTextBox, juce::roundToInt (textBoxUnits * s));

    const auto percent = dial::percentFor (pos);
    // The value line is rebuilt only when the shown percentage or the ring pixel size changes, not
    // on each position change.
    if (const auto key = juce::String (percent) + "|" + juce::String (ringPx); key != valueLine.key)
    {
        valueLine = buildLine (juce::String (percent), valueFontUnits, valueOffsetUnits, s, box, colours::litText, valueGlow, 1, phys);
        valueLine.key = key;
    }

    // The mode line is cached the same way, keyed by its name and the ring size.
    if (const auto key = modeName + "|" + juce::String (ringPx); key != modeLine.key)
    {
        const auto supersampling = juce::jlimit (1, maxModeSupersampling, juce::roundToInt (modeSupersamplingAtScale1 / juce::jmax (phys, 1.0f)));
        modeLine = buildLine (modeName, modeFontUnits, modeOffsetUnits, s, box, colours::litText, modeGlow, supersampling, phys);
        modeLine.key = key;
    }

    const auto boxTopLeft = centre - juce::Point<float> (static_cast<float> (box), static_cast<float> (box)) / 2.0f;
    // Each line's offset places it inside the centred box.
    for (const auto* line : { &valueLine, &modeLine })
        if (line->image.isValid())
            g.drawImageTransformed (line->image, pixelsAt (boxTopLeft + line->offset, phys));

    const auto ringHalf = geometry::ringSpan * s / 2.0f;
    const auto ringPlacement = pixelsAt (centre - juce::Point<float> (ringHalf, ringHalf), phys);

    if (ringBgScaled.isValid())
        g.drawImageTransformed (ringBgScaled, ringPlacement);

    if (ringActiveScaled.isValid())
        g.drawImageTransformed (ringActiveScaled, ringPlacement.rotated (juce::degreesToRadians ((pos - 0.5f) * geometry::sweepDegrees), centre.x, centre.y));
}
} // namespace kalvo
