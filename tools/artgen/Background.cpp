// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Background.h"

#include "lookandfeel/Geometry.h"
#include "Noise.h"
#include "Shading.h"
#include "Shapes.h"
#include "TextMask.h"

namespace artgen
{
namespace
{
namespace g = kalvo::geometry;

// The factor passed to renderSupersampled and used for the leather grid's step, half a pixel at 2.
constexpr int supersampling = 2;
// Shading works in design units, pixels divided by this.
constexpr float unit = g::pixelsPerUnit;

// Window outline and the seam that follows it.
const Vec2 windowCentre { 0.5f * g::designWidth, 0.5f * g::designHeight };
const Vec2 windowHalf { 0.5f * g::designWidth, 0.5f * g::designHeight };
constexpr float windowCorner = 14.0f;
constexpr float seamInset = 8.0f;
constexpr float seamCorner = 8.0f;
constexpr float stitchPitch = 5.2f;
constexpr float stitchHalfLength = 1.6f;
constexpr float threadRadius = 0.7f;
const auto threadColour = hexColour (0x9c8260);

// Title plate with "KALVO".
const Vec2 titleCentre { 225.0f, 47.0f };
const Vec2 titleHalf { 108.0f, 25.0f };
constexpr float titleCorner = 7.0f;
constexpr float titleFrame = 3.2f;
constexpr float titleCapHeight = 27.0f;
constexpr float titleTracking = 4.0f;

// The knob opening: black inside, a brass rim that ends well inside the dots.
constexpr float openingRadius = 123.5f;
constexpr float rimWidth = 4.6f;

// Button wells: the well is a little larger than its button, the frame around it.
constexpr float wellMargin = 1.5f;
constexpr float buttonCorner = 6.0f;
constexpr float wellFrame = 1.9f;

// Badge at the bottom centre.
const Vec2 badgeCentre { 225.0f, 568.0f };
const Vec2 badgeHalf { 30.0f, 9.0f };
constexpr float badgeCorner = 4.5f;
constexpr float badgeCapHeight = 6.0f;

// Raised parts cast their shadows down and to the left.
const Vec2 towardsLight { 1.5f, -1.9f };
constexpr float shadowSoftness = 2.6f;

struct Well
{
    Vec2 centre, half;
};

// Each well is centred on its button and larger by wellMargin on every side, so its half size is
// the button's half size plus the margin.
std::array<Well, 5> wells()
{
    std::array<Well, 5> w {};

    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = { g::buttonOrigins[i] + g::buttonSize * 0.5f, g::buttonSize * 0.5f + Vec2 { wellMargin, wellMargin } };

    return w;
}

// The corner radius grows by the same margin as the half size, keeping the well's corners
// concentric with a button whose corner is buttonCorner; wellOutline grows both again by wellFrame
// for the brass frame.
Field wellOpening (Vec2 p, const Well& w) { return roundedRect (p, w.centre, w.half, buttonCorner + wellMargin); }

Field wellOutline (Vec2 p, const Well& w)
{
    return roundedRect (p, w.centre, w.half + Vec2 { wellFrame, wellFrame }, buttonCorner + wellMargin + wellFrame);
}

Field titleOutline (Vec2 p) { return roundedRect (p, titleCentre, titleHalf, titleCorner); }
Field openingOutline (Vec2 p) { return circle (p, g::knobCentre, openingRadius + rimWidth); }
Field badgeOutline (Vec2 p) { return roundedRect (p, badgeCentre, badgeHalf, badgeCorner); }

/** Arc length along the seam, mirrored into one quarter (the seam is symmetric), so that a
    whole number of stitches fits each quarter and the pattern meets itself. */
float seamParameter (Vec2 p, Vec2 half)
{
    // Distances from the centre fold every point into one quarter; ix and iy are the straight runs
    // from the axis to where the rounded corner starts. A point on the top edge gets ax. A point
    // on a side gets the quarter arc, seamCorner times pi/2, plus its distance down from the
    // corner.
    const auto ax = std::abs (p.x - windowCentre.x), ay = std::abs (p.y - windowCentre.y);
    const auto ix = half.x - seamCorner, iy = half.y - seamCorner;

    if (ax <= ix)
        return ax;

    if (ay <= iy)
        return ix + seamCorner * 0.5f * pi + (iy - ay);

    // On the corner the angle runs from pi/2 at the top end, giving ix, to 0 at the side end,
    // giving ix plus the quarter arc, so the three pieces join without a jump.
    return ix + seamCorner * (0.5f * pi - std::atan2 (ay - iy, ax - ix));
}

class Face
{
public:
    Face (Grid leatherHeight, Grid titleCoverage, Grid titleHeight, Grid badgeCoverage, Grid badgeHeight)
        : leather (std::move (leatherHeight)), title (std::move (titleCoverage)), titleRelief (std::move (titleHeight)),
          badgeText (std::move (badgeCoverage)), badgeRelief (std::move (badgeHeight))
    {
        // The arc length at the seam's corner point is split into a whole number of cells as near
        // stitchPitch as possible: a length of 54 gives 54 / 5.2 = 10.4, rounded to 10 cells of
        // 5.4.
        const auto quarter = seamParameter (windowCentre + seamHalf, seamHalf);
        pitch = quarter / std::round (quarter / stitchPitch);
    }

    // x and y are pixel coordinates. Layers go bottom to top, and each part returns an empty
    // colour more than half a unit outside its outline.
    Rgba shade (float x, float y) const
    {
        const Vec2 p { x / unit, y / unit };
        const auto outline = roundedRect (p, windowCentre, windowHalf, windowCorner);
        auto colour = leatherAt (p, x, y, outline);
        colour = over (colour, titlePlateAt (p, x, y));
        colour = over (colour, openingAt (p));

        for (const auto& w : wellList)
            colour = over (colour, wellAt (p, w));

        colour = over (colour, badgeAt (p, x, y));
        // Composited over black with the face outline's coverage, so pixels beyond the rounded
        // window corners come out black.
        return over (hexColour (0x000000), withAlpha (colour, inside (outline, 0.25f)));
    }

private:
    Grid leather, title, titleRelief, badgeText, badgeRelief;
    Noise hueDrift { 11 }, grain { 12 }, brush { 13 };
    std::array<Well, 5> wellList = wells();
    Vec2 seamHalf = windowHalf - Vec2 { seamInset, seamInset };
    float pitch = stitchPitch;

    float castShadow (Vec2 p) const
    {
        // Sampling the outlines at a point moved towards the light makes each shadow fall on the
        // far side of its raised part.
        const auto q = p + towardsLight;
        auto d = std::min ({ titleOutline (q).distance, openingOutline (q).distance, badgeOutline (q).distance });

        for (const auto& w : wellList)
            d = std::min (d, wellOutline (q, w).distance);

        // Darkens by up to 62% where the moved point is inside a part; with the usual cubic
        // smoothstep, d = 0 gives t = 0.4, smoothstep 0.352, factor about 0.60.
        return 1.0f - 0.62f * (1.0f - smoothstep (-shadowSoftness, shadowSoftness * 1.5f, d));
    }

    Rgba leatherAt (Vec2 p, float x, float y, const Field& outline) const
    {
        auto slope = leather.slope (x, y) * unit;

        // The seam: a shallow groove pressed into the leather, stitches lying in it.
        const auto seam = roundedRect (p, windowCentre, seamHalf, seamCorner);
        // A Gaussian of the distance to the seam line: 1 on it, about 0.64 at 1 unit, 0.16 at 2
        // units.
        const auto groove = std::exp (-seam.distance * seam.distance / 2.2f);
        // Adding the seam's gradient times its signed distance tilts the surface towards the seam
        // line from both sides, shaping the groove's walls; the groove also darkens the leather by
        // up to 35% below.
        slope = slope + seam.gradient * (0.5f * seam.distance / 1.1f * groove);

        const auto drift = hueDrift.fractal (p.x * 0.012f, p.y * 0.012f, 3);
        auto colour = shadeLeather (surfaceNormal (slope), drift);

        // Broad sheen towards the upper right, darker towards the rim of the face.
        const auto sheen = std::exp (-length (p - Vec2 { 360.0f, 40.0f }) / 260.0f);
        // Darkens by up to 38% over the last 70 units inside the window outline, and not at all
        // further in.
        const auto vignette = 1.0f - 0.38f * smoothstep (-70.0f, 0.0f, outline.distance);
        const auto fine = 0.94f + 0.12f * grain.fractal (p.x * 1.1f, p.y * 1.1f, 2);
        colour = scaled (colour, (0.85f + 0.45f * sheen) * vignette * fine * (1.0f - 0.35f * groove));
        colour = over (colour, stitchAt (p, seam));
        return scaled (colour, castShadow (p));
    }

    Rgba stitchAt (Vec2 p, const Field& seam) const
    {
        // along is the offset from the middle of the current stitch cell, from -pitch/2 up to
        // pitch/2, so each cell holds one stitch centred in it.
        const auto s = seamParameter (p, seamHalf);
        const auto along = s - (std::floor (s / pitch) + 0.5f) * pitch;
        const Vec2 tangent { -seam.gradient.y, seam.gradient.x };
        // The seam straightened out: x runs along it and y is the signed distance across it, so
        // each stitch is a horizontal capsule with needle holes 0.95 units past its ends.
        const Vec2 local { along, seam.distance };

        const auto thread = capsule (local, { -stitchHalfLength, 0.0f }, { stitchHalfLength, 0.0f }, threadRadius);
        const Vec2 shift { dot (towardsLight, tangent) * 0.25f, dot (towardsLight, seam.gradient) * 0.25f };
        const auto shadow = capsule (local + shift, { -stitchHalfLength, 0.0f }, { stitchHalfLength, 0.0f }, threadRadius);
        const auto hole = std::min (circle (local, { -stitchHalfLength - 0.95f, 0.0f }, 0.42f).distance,
                                    circle (local, { stitchHalfLength + 0.95f, 0.0f }, 0.42f).distance);

        // The dark layer holds the thread's shifted shadow at up to 55% and the holes at up to
        // 80%.
        Rgba colour { 0.0f, 0.0f, 0.0f, 0.55f * inside (shadow, 0.45f) + 0.8f * (1.0f - smoothstep (-0.15f, 0.25f, hole)) };
        const auto localSlope = bevelSlope (thread, threadRadius, threadRadius * 0.9f);
        const auto screenSlope = tangent * localSlope.x + seam.gradient * localSlope.y;
        const auto n = surfaceNormal (screenSlope);
        auto lit = scaled (threadColour, 0.35f + 0.85f * diffuse (n));
        lit = added (lit, hexColour (0xfff0d8), 0.25f * specular (n, 12.0f));
        return over (colour, withAlpha (lit, inside (thread, 0.12f)));
    }

    Rgba brassAt (Vec2 slope, Vec2 p, float top, float bottom, float tone = 1.0f) const
    {
        Brass b;
        // Noise 60 times finer in y than in x, so the brushed streaks run horizontally.
        b.brushing = 0.25f + 0.55f * brush.fractal (p.x * 0.05f, p.y * 3.0f, 4);
        b.envY = (p.y - top) / (bottom - top);
        b.tone = tone;
        return shadeBrass (surfaceNormal (slope), b);
    }

    Rgba titlePlateAt (Vec2 p, float x, float y) const
    {
        const auto outline = titleOutline (p);

        if (outline.distance > 0.5f)
            return {};

        const auto top = titleCentre.y - titleHalf.y, bottom = titleCentre.y + titleHalf.y;
        const auto coverage = inside (outline, 0.2f);

        // The outer band, titleFrame units wide, is the brass frame; everything further in is the
        // black plate.
        if (outline.distance > -titleFrame)
            return withAlpha (brassAt (roundedBandSlope (outline, titleFrame, 1.3f), p, top, bottom), coverage);

        // The black plate, a little below the frame: brushed, faint sheen, shadow under the frame.
        const auto floorShadow = smoothstep (-titleFrame - 2.2f, -titleFrame + 0.3f, titleOutline (p + Vec2 { 0.9f, -1.1f }).distance);
        const auto brushed = 0.85f + 0.3f * brush.fractal (p.x * 0.04f, p.y * 4.0f, 3);
        const auto sheen = 0.7f + 0.6f * smoothstep (bottom, top, p.y) * smoothstep (titleCentre.x - titleHalf.x, titleCentre.x + titleHalf.x, p.x);
        auto plate = scaled (hexColour (0x141210), brushed * sheen * (1.0f - 0.7f * floorShadow));

        // Brass letters, embossed: lit up-right, their shadow down-left on the plate.
        const auto letterShadow = title.sample (x - towardsLight.x * 0.6f * unit, y - towardsLight.y * 0.6f * unit);
        // Text coverage sampled away from the light, in pixels, darkens the plate by up to 75% as
        // the letters' shadow.
        plate = scaled (plate, 1.0f - 0.75f * clamp01 (letterShadow));
        const auto letter = clamp01 (title.sample (x, y));
        // The letters' brass envelope starts 10 units inside the plate's top and bottom, so its
        // gradient spans the letters rather than the whole plate.
        const auto letterColour = brassAt (titleRelief.slope (x, y) * (3.4f * unit), p, top + 10.0f, bottom - 10.0f);
        return withAlpha (mix (plate, letterColour, letter), coverage);
    }

    Rgba openingAt (Vec2 p) const
    {
        const auto rim = openingOutline (p);

        if (rim.distance > 0.5f)
            return {};

        const auto coverage = inside (rim, 0.2f);
        const auto top = g::knobCentre.y - openingRadius, bottom = g::knobCentre.y + openingRadius;

        if (rim.distance > -rimWidth)
            return withAlpha (brassAt (roundedBandSlope (rim, rimWidth, 1.6f), p, top, bottom), coverage);

        // The opening falls away inside the rim: its upper right wall in shade, lower left lit.
        const auto wall = circle (p, g::knobCentre, openingRadius);
        const auto n = surfaceNormal (bevelSlope (wall, 3.0f, -2.0f));
        // depth rises from 0 one unit inside the wall to 1 nine units in, darkening the floor by
        // up to 0.4.
        const auto depth = smoothstep (-1.0f, -9.0f, wall.distance);
        const auto floor = scaled (hexColour (0x0b0908), 0.55f + 0.9f * diffuse (n) - 0.4f * depth);
        return withAlpha (floor, coverage);
    }

    Rgba wellAt (Vec2 p, const Well& w) const
    {
        const auto outline = wellOutline (p, w);

        if (outline.distance > 0.5f)
            return {};

        const auto coverage = inside (outline, 0.2f);
        const auto opening = wellOpening (p, w);
        const auto top = w.centre.y - w.half.y, bottom = w.centre.y + w.half.y;

        if (opening.distance > 0.0f)
            return withAlpha (brassAt (roundedBandSlope (outline, wellFrame, 0.8f), p, top, bottom), coverage);

        // Recessed floor: inner shadow under the upper right wall, lit lower left wall.
        const auto n = surfaceNormal (bevelSlope (opening, 2.4f, -1.6f));
        // The opening sampled at a point moved right and up puts the inner shadow along the upper
        // right wall, darkening the floor by up to 60%.
        const auto shadow = smoothstep (-2.6f, 0.2f, wellOpening (p + Vec2 { 1.1f, -1.3f }, w).distance);
        const auto floor = scaled (hexColour (0x100d0b), (0.5f + 1.1f * diffuse (n)) * (1.0f - 0.6f * shadow));
        return withAlpha (floor, coverage);
    }

    Rgba badgeAt (Vec2 p, float x, float y) const
    {
        const auto outline = badgeOutline (p);

        if (outline.distance > 0.5f)
            return {};

        const auto top = badgeCentre.y - badgeHalf.y, bottom = badgeCentre.y + badgeHalf.y;
        auto slope = bevelSlope (outline, 1.6f, 1.0f);

        // Engraved name: the letters are cut in, so their slope is the relief's inverse.
        slope = slope + badgeRelief.slope (x, y) * (-1.2f * unit);
        // Engraved letters are darkened by up to 45% through the brass tone, on top of the negated
        // relief slope.
        const auto cut = clamp01 (badgeText.sample (x, y));
        auto colour = brassAt (slope, p, top, bottom, 1.0f - 0.45f * cut);

        // Two screws at the ends.
        for (const auto side : { -1.0f, 1.0f })
        {
            const auto screw = circle (p, badgeCentre + Vec2 { side * (badgeHalf.x - 5.0f), 0.0f }, 2.3f);

            if (screw.distance < 0.4f)
            {
                // slot is the distance from a diagonal through the screw centre; within 0.25 units
                // the head darkens by 75%, fading out by 0.5.
                const auto slot = std::abs (dot (p - (badgeCentre + Vec2 { side * (badgeHalf.x - 5.0f), 0.0f }), { 0.7071f, 0.7071f }));
                auto head = brassAt (bevelSlope (screw, 2.3f, 1.4f), p, top, bottom, 0.9f);
                head = scaled (head, 1.0f - 0.75f * (1.0f - smoothstep (0.25f, 0.5f, slot)));
                // A thin dark ring at the screw's edge: 1 at the edge, exp(-0.25 / 0.08), about
                // 0.04, half a unit away.
                const auto ring = std::exp (-screw.distance * screw.distance / 0.08f);
                colour = mix (scaled (colour, 1.0f - 0.5f * ring), head, inside (screw, 0.15f));
            }
        }

        return withAlpha (colour, inside (outline, 0.2f));
    }
};

Grid leatherRelief()
{
    // Samples are half a pixel apart and reach one pixel beyond the image: for a width of W
    // pixels, (W + 2) * 2 samples run from -0.75 to W + 0.75, so slopes at the edges have
    // neighbours.
    const auto step = 1.0f / static_cast<float> (supersampling);
    Grid grid (0.5f * step - 1.0f, 0.5f * step - 1.0f, step, (g::backgroundWidth + 2) * supersampling,
               (g::backgroundHeight + 2) * supersampling);
    const Noise cells { 21 }, warp { 22 }, fine { 23 };

    // Pebbled leather: irregular cells, soft valleys between them, fine grain on top. The
    // cells' lattice is turned and warped so that no row or column of cells lines up: a
    // regular lattice would show as stripes once the face is scaled down.
    const auto turnCos = std::cos (0.61f), turnSin = std::sin (0.61f);
    grid.fill ([&] (float x, float y)
               {
                   const auto ux = x / unit, uy = y / unit;
                   const auto rx = turnCos * ux - turnSin * uy, ry = turnSin * ux + turnCos * uy;
                   const auto wx = rx + 1.6f * warp.value (ux * 0.33f, uy * 0.33f);
                   const auto wy = ry + 1.6f * warp.value (ux * 0.33f + 17.0f, uy * 0.33f);
                   const auto c = cells.cellular (wx * 0.55f, wy * 0.55f);
                   // pebble is 0 where the two cell distances are equal, at the borders between
                   // cells, and reaches 1 once they differ by 0.8, giving flat-topped cells with
                   // valleys.
                   const auto pebble = smoothstep (0.0f, 0.8f, c.second - c.nearest);
                   return 0.42f * pebble + 0.12f * fine.fractal (ux * 1.7f, uy * 1.7f, 3);
               });
    return grid;
}

Grid relief (Grid coverage, int radius)
{
    // Blurring the coverage turns hard letter edges into slopes for shading; coverage arrives by
    // value, so the caller's grid stays sharp for use as coverage.
    coverage.blur (radius);
    return coverage;
}
} // namespace

std::optional<Canvas> renderBackground (const std::string& fontPath)
{
    // Text is rasterised twice as finely as the face is supersampled; the blur radii scale with
    // it, 6 for the title and 2 for the badge.
    const auto oversampling = supersampling * 2;
    auto title = textCoverage (fontPath, "KALVO", titleCentre * unit, titleCapHeight * unit, titleTracking * unit, oversampling, 8);
    auto badge = textCoverage (fontPath, "KALVO", badgeCentre * unit, badgeCapHeight * unit, 1.2f * unit, oversampling, 4);

    if (! title || ! badge)
        return std::nullopt;

    auto titleHeight = relief (*title, 3 * oversampling / 2);
    auto badgeHeight = relief (*badge, oversampling / 2);
    const Face face (leatherRelief(), std::move (*title), std::move (titleHeight), std::move (*badge), std::move (badgeHeight));
    return renderSupersampled (g::backgroundWidth, g::backgroundHeight, supersampling,
                               [&] (float x, float y) { return face.shade (x, y); });
}
} // namespace artgen
