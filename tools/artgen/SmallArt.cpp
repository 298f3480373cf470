// SPDX-License-Identifier: AGPL-3.0-or-later
#include "SmallArt.h"

#include "lookandfeel/Geometry.h"
#include "Noise.h"
#include "Shading.h"
#include "Shapes.h"

namespace artgen
{
namespace
{
namespace g = kalvo::geometry;

// The supersampling factor that both renderers pass to renderSupersampled.
constexpr int supersampling = 4;
} // namespace

Canvas renderDrop()
{
    const Vec2 centre { 0.5f * static_cast<float> (g::dropWidth), 0.5f * static_cast<float> (g::dropHeight) };
    constexpr float outer = 12.6f, inner = 9.4f;
    // Sampling the circle at p plus this vector draws the shadow shifted down and left, away from
    // the upper right light.
    const Vec2 towardsLight { 1.3f, -1.5f };

    return renderSupersampled (g::dropWidth, g::dropHeight, supersampling, [&] (float x, float y)
    {
        const Vec2 p { x, y };
        const auto rim = circle (p, centre, outer);
        const auto shadow = circle (p + towardsLight, centre, outer);
        const Rgba shade { 0.0f, 0.0f, 0.0f, 0.65f * (1.0f - smoothstep (-1.5f, 3.2f, shadow.distance)) };

        // More than 0.6 outside the rim only the shadow can show, because the rim's soft edge ends
        // 0.35 past the outline.
        if (rim.distance > 0.6f)
            return shade;

        const auto hole = circle (p, centre, inner);
        Brass b;
        b.brushing = 0.55f;
        // envY is 0 where y equals centre.y - outer (the rim's top) and 1 at its bottom.
        b.envY = (y - centre.y + outer) / (2.0f * outer);
        Rgba colour;

        if (hole.distance > 0.0f)
        {
            // The band between the two radii gets a rounded profile 1.4 high across its 3.2 pixel
            // width.
            colour = shadeBrass (surfaceNormal (roundedBandSlope (annulus (p, centre, inner, outer), outer - inner, 1.4f)), b);
        }
        else
        {
            // The recess: inner walls lit lower left, a deep dark floor.
            const auto n = surfaceNormal (bevelSlope (hole, 3.5f, -2.5f));
            // depth is 0 one pixel inside the hole and 1 at its centre (distance -inner), so the
            // floor darkens by up to 0.35 towards the middle.
            const auto depth = smoothstep (-1.0f, -inner, hole.distance);
            colour = scaled (hexColour (0x1a1510), 0.45f + 1.2f * diffuse (n) - 0.35f * depth);
        }

        return over (shade, withAlpha (colour, inside (rim, 0.35f)));
    });
}

Canvas renderButton (bool on)
{
    const Vec2 size { static_cast<float> (g::buttonImageWidth), static_cast<float> (g::buttonImageHeight) };
    const auto centre = size * 0.5f;
    // The 1.5 pixel inset keeps the soft outline inside the image.
    const auto half = centre - Vec2 { 1.5f, 1.5f };
    constexpr float corner = 17.0f, rim = 11.0f;
    // Fixed seeds give each state its own brushing pattern, which is the same on every run.
    const Noise brush { on ? 61u : 62u };

    return renderSupersampled (g::buttonImageWidth, g::buttonImageHeight, supersampling, [&] (float x, float y)
    {
        const Vec2 p { x, y };
        const auto plate = roundedRect (p, centre, half, corner);

        if (plate.distance > 0.6f)
            return Rgba {};

        // Off: the rim rises to a broad face. On: the face sinks below the rim, bevel inverted.
        const auto raise = on ? -1.0f : 1.0f;
        // A broad bevel over the outer 11 pixels makes the plate raised or sunken, and a narrow
        // rounded lip over the outer 2.2 pixels sits on top of it.
        auto slope = bevelSlope (plate, rim, 4.5f * raise) + roundedBandSlope (plate, 2.2f, 0.9f);

        Brass b;
        // Noise sampled with x scaled by 0.02 and y by 1.3 stretches along x, which gives
        // horizontal brush streaks.
        b.brushing = (on ? 0.2f : 0.45f) + 0.45f * brush.fractal (x * 0.02f, y * 1.3f, 4);
        b.envY = y / size.y;
        b.tone = on ? 0.55f : 1.08f;
        b.polish = on ? 0.5f : 1.0f;
        auto colour = shadeBrass (surfaceNormal (slope), b);

        if (on)
        {
            // The sunken face lies in the shadow of its upper right rim.
            const auto faceHalf = half - Vec2 { rim, rim };
            const auto face = roundedRect (p, centre, faceHalf, corner - rim + 4.0f);
            // This copy of the face is shifted 4 left and 4.5 down; points of the face that lie
            // outside it, along its upper and right edges, darken by up to 0.4.
            const auto shadowed = roundedRect (p + Vec2 { 4.0f, -4.5f }, centre, faceHalf, corner - rim + 4.0f);
            colour = scaled (colour, 1.0f - 0.4f * smoothstep (-6.0f, 4.0f, shadowed.distance) * inside (face, 2.0f));
        }

        // A Gaussian of the distance darkens a thin line along the outline by up to half: at
        // distance 0 it is 1, and at distance 1.1 it is about 0.37.
        const auto outline = std::exp (-plate.distance * plate.distance / 1.2f);
        return withAlpha (scaled (colour, 1.0f - 0.5f * outline), inside (plate, 0.5f));
    });
}
} // namespace artgen
