// SPDX-License-Identifier: AGPL-3.0-or-later
#include "KnobArt.h"

#include "lookandfeel/Geometry.h"
#include "Noise.h"
#include "Shading.h"
#include "Shapes.h"

namespace artgen
{
namespace
{
namespace g = kalvo::geometry;

// Each knob pixel averages 3 x 3 samples.
constexpr int supersampling = 3;
// This is passed as the noise's x period, so the pattern repeats exactly once around the circle.
constexpr int brushPeriod = 96; // lattice cells around the circle: long streaks along the angle

Vec2 imageCentre (int size) { return { 0.5f * static_cast<float> (size), 0.5f * static_cast<float> (size) }; }

/** Circular brushing: fine across the radius, long along the angle, seamless at 12 o'clock. */
float circularBrushing (const Noise& noise, Vec2 p, Vec2 centre)
{
    const auto q = p - centre;
    // atan2 (q.x, -q.y) is 0 at twelve o'clock and ±pi at six, with y growing downwards. So turn
    // is 48 at twelve and jumps between 0 and 96 at six, and the 96 period makes those two ends
    // match.
    const auto turn = (std::atan2 (q.x, -q.y) / (2.0f * pi) + 0.5f) * static_cast<float> (brushPeriod);
    // The radius is scaled by 1.3 on the noise's y axis, giving fine variation across the ring.
    // Four octaves double the period along with x, so each octave still wraps.
    return noise.fractal (turn, length (q) * 1.3f, 4, brushPeriod);
}

/** The highlight of circular brushing: a bright bow-tie across the centre towards the light. */
float anisotropicSheen (Vec2 p, Vec2 centre)
{
    const auto q = p - centre;
    const auto r = length (q);

    // At the exact centre there is no tangent, and returning early avoids dividing by zero.
    if (r <= 0.0f)
        return 0.0f;

    const Vec2 tangent { -q.y / r, q.x / r };
    const auto across = dot (tangent, Vec2 { light.x, light.y }) / length (Vec2 { light.x, light.y });
    // across is the cosine between the tangent and the light direction in the image plane. (1 -
    // across²)^10 is sin^20, which peaks where the tangent is perpendicular to the light. Those
    // points lie on the line through the centre towards the light, which draws the bow-tie.
    return std::pow (1.0f - across * across, 10.0f);
}
} // namespace

Canvas renderRingBackground()
{
    const auto centre = imageCentre (g::ringImageSize);
    const Noise brush { 31 };

    return renderSupersampled (g::ringImageSize, g::ringImageSize, supersampling, [&] (float x, float y)
    {
        const Vec2 p { x, y };
        const auto band = annulus (p, centre, g::ringBgInner, g::ringBgOuter);

        // Pixels more than 0.6 past the band's edge return transparent without being shaded.
        if (band.distance > 0.6f)
            return Rgba {};

        // A low rounded crown with crisp bevels at both edges.
        const auto width = g::ringBgOuter - g::ringBgInner;
        auto slope = roundedBandSlope (band, width, 9.0f) + bevelSlope (band, 7.0f, 5.0f);
        Brass b;
        b.brushing = 0.05f + 0.85f * circularBrushing (brush, p, centre);
        // envY is 0 at the top of the ring's outer circle and 1 at its bottom.
        b.envY = (y - (centre.y - g::ringBgOuter)) / (2.0f * g::ringBgOuter);
        b.polish = 0.8f;
        auto colour = shadeBrass (surfaceNormal (slope), b);
        colour = added (colour, hexColour (0xffe2a8), 0.22f * anisotropicSheen (p, centre));

        // A dark hairline where the ring meets what lies below.
        const auto edge = std::exp (-(band.distance * band.distance) / 1.6f);
        // The hairline follows a Gaussian of the edge distance. It darkens by up to 55% exactly on
        // the edge and fades within a pixel or two either side.
        return withAlpha (scaled (colour, 1.0f - 0.55f * edge), inside (band, 0.5f));
    });
}

Canvas renderRingActive()
{
    const auto centre = imageCentre (g::ringImageSize);
    const Noise brush { 41 }, streaks { 42 };

    return renderSupersampled (g::ringImageSize, g::ringImageSize, supersampling, [&] (float x, float y)
    {
        const Vec2 p { x, y };
        const auto band = annulus (p, centre, g::ringActiveInner, g::ringActiveOuter);

        if (band.distance > 0.6f)
            return Rgba {};

        const auto q = p - centre;
        // Here turn is in [0, 1], 0.5 at twelve o'clock. Times 9 with period 9, the streak noise
        // wraps once around the ring.
        const auto turn = std::atan2 (q.x, -q.y) / (2.0f * pi) + 0.5f;

        // A few brighter streaks at fixed angles, so the turning is visible.
        const auto streak = std::pow (streaks.value (turn * 9.0f, 0.5f, 9), 3.0f);
        Brass b;
        b.brushing = 0.15f + 0.7f * circularBrushing (brush, p, centre) + 0.35f * streak;
        b.envY = 0.4f;
        b.polish = 0.5f;
        // A flat normal means this ring's look varies only through the brushing and the streaks.
        auto colour = shadeBrass ({ 0.0f, 0.0f, 1.0f }, b);
        colour = added (colour, hexColour (0xfff1cf), 0.35f * streak);

        // Inner shadow along the inner edge.
        const auto fromInner = length (q) - g::ringActiveInner;
        // Within 22 pixels of the inner edge the colour falls smoothly, down to 45% at the edge
        // itself.
        colour = scaled (colour, 0.45f + 0.55f * smoothstep (0.0f, 22.0f, fromInner));
        return withAlpha (colour, g::ringActiveAlpha * inside (band, 0.5f));
    });
}

Canvas renderLens()
{
    const auto centre = imageCentre (g::lensImageSize);
    // The outer radius sits half a pixel inside the image, so the anti-aliased edge stays within
    // the image.
    const auto outer = 0.5f * static_cast<float> (g::lensImageSize) - 0.5f;
    // The brass bezel is 45 pixels wide; everything inside it is glass.
    const auto glassRadius = outer - 45.0f;
    const Noise brush { 51 }, dust { 52 };

    return renderSupersampled (g::lensImageSize, g::lensImageSize, supersampling, [&] (float x, float y)
    {
        const Vec2 p { x, y };
        const auto disc = circle (p, centre, outer);

        if (disc.distance > 0.6f)
            return Rgba {};

        const auto glass = circle (p, centre, glassRadius);

        // A positive distance from the glass circle means the pixel lies outside the glass, so it
        // belongs to the bezel.
        if (glass.distance > 0.0f)
        {
            // Bezel: brushed brass with a rounded crown, stepping down to the glass.
            const auto bezel = annulus (p, centre, glassRadius, outer);
            Brass b;
            b.brushing = 0.25f + 0.6f * circularBrushing (brush, p, centre);
            b.envY = (y - (centre.y - outer)) / (2.0f * outer);
            const auto n = surfaceNormal (roundedBandSlope (bezel, outer - glassRadius, 8.0f));
            auto colour = shadeBrass (n, b);
            colour = added (colour, hexColour (0xffe2a8), 0.18f * anisotropicSheen (p, centre));
            // Close to the glass edge the bezel darkens, by up to 80%, into a shadowed gap.
            const auto gap = std::exp (-glass.distance * glass.distance / 3.0f);
            return withAlpha (scaled (colour, 1.0f - 0.8f * gap), inside (disc, 0.5f));
        }

        // Glass: a black dome, darker at its edge, with a soft highlight and a rim reflection.
        const auto r = length (p - centre) / glassRadius;
        // This is the height of a unit hemisphere: brightness is 1.0 at the centre and 0.3 at the
        // edge.
        const auto dome = std::sqrt (std::max (0.0f, 1.0f - r * r));
        auto colour = scaled (hexColour (0x100f0d), 0.3f + 0.7f * dome);

        const Vec2 highlightCentre { centre.x + 0.34f * glassRadius, centre.y - 0.42f * glassRadius };
        const auto h = p - highlightCentre;
        // The axes are turned 45 degrees. One axis is stretched to half the glass radius and the
        // other to 0.24 of it, which makes a slanted elliptical highlight up and to the right of
        // the centre.
        const auto hu = (h.x * 0.7071f - h.y * 0.7071f) / (0.5f * glassRadius);
        const auto hv = (h.x * 0.7071f + h.y * 0.7071f) / (0.24f * glassRadius);
        const auto highlight = std::exp (-2.2f * (hu * hu + hv * hv));
        colour = added (colour, hexColour (0xfff4e0), 0.2f * highlight);

        const auto toLowerLeft = dot ((p - centre) * (1.0f / glassRadius), { -0.7071f, 0.7071f });
        // The rim rises from r = 0.82, peaks near 0.97 and drops to nothing at 1.0. It is also
        // only lit on the lower-left side.
        const auto rim = smoothstep (0.82f, 0.97f, r) * (1.0f - smoothstep (0.97f, 1.0f, r)) * smoothstep (0.2f, 0.9f, toLowerLeft);
        colour = added (colour, hexColour (0xb89462), 0.22f * rim);
        colour = added (colour, hexColour (0xffffff), 0.012f * dust.value (x * 0.7f, y * 0.7f));
        // The outer 10% of the radius darkens by up to 60% towards the edge.
        colour = scaled (colour, 1.0f - 0.6f * smoothstep (0.9f, 1.0f, r));
        return withAlpha (colour, 1.0f);
    });
}

Canvas renderPointerStrip()
{
    constexpr float slotHalfLength = 10.0f, slotRadius = 5.6f, lip = 3.0f, wall = 2.6f;
    const auto frame = static_cast<float> (g::pointerFrameSize);
    const auto centre = imageCentre (g::pointerFrameSize);

    return renderSupersampled (g::pointerFrameSize, g::pointerFrameSize * g::pointerFrameCount, 4, [&] (float x, float y)
    {
        // The frame is chosen from the row. The min keeps a sample at the very last row inside the
        // final frame.
        const auto index = std::min (static_cast<int> (y / frame), g::pointerFrameCount - 1);
        const auto degrees = g::startDegrees + g::pointerAngleStep * static_cast<float> (index);
        const auto angle = degrees * pi / 180.0f;
        const Vec2 radial { std::sin (angle), -std::cos (angle) };
        // The position is made local to its frame, so every frame is drawn about the same centre.
        const Vec2 p { x, y - frame * static_cast<float> (index) };
        const auto a = centre - radial * slotHalfLength, b = centre + radial * slotHalfLength;

        // The raised brass lip round the slot; the slot itself is cut into it.
        const auto rimShape = capsule (p, a, b, slotRadius + lip);

        // Samples more than a pixel outside the lip are transparent.
        if (rimShape.distance > 1.0f)
            return Rgba {};

        const auto slot = capsule (p, a, b, slotRadius);
        Brass brass;
        brass.brushing = 0.6f;
        // envY is 0 when the slot points straight up and 1 when it points straight down.
        brass.envY = 0.5f - 0.5f * dot (radial, { 0.0f, -1.0f });

        // A point outside the slot but inside the lip shape is the raised lip.
        if (slot.distance > 0.0f)
        {
            const auto n = surfaceNormal (roundedBandSlope (rimShape, lip, 1.1f));
            return withAlpha (shadeBrass (n, brass), inside (rimShape, 0.4f));
        }

        // Inside: walls lit for this angle, and a warm glowing floor along the radius.
        const auto n = surfaceNormal (bevelSlope (slot, wall, -2.4f));
        brass.tone = 0.45f;
        brass.polish = 0.4f;
        auto colour = shadeBrass (n, brass);
        // slot.distance grows more negative towards the slot's centre line, where it equals
        // -slotRadius (-5.6). So the glow is 0 within about 2 pixels of the wall and full on the
        // centre line.
        const auto floor = smoothstep (-wall + 0.6f, -slotRadius, slot.distance);
        const auto glowCore = floor;
        colour = mix (colour, hexColour (0xffc460), 0.85f * glowCore);
        // The extra white core only shows within 1.6 pixels of the centre line.
        colour = added (colour, hexColour (0xfff6e0), 0.5f * glowCore * smoothstep (-slotRadius + 1.6f, -slotRadius, slot.distance));
        return withAlpha (colour, 1.0f);
    });
}
} // namespace artgen
