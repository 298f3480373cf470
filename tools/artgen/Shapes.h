// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Vec.h"

namespace artgen
{
/** A signed distance (negative inside) with its gradient, which points outwards. */
struct Field
{
    float distance = 0.0f;
    Vec2 gradient;
};

inline Field circle (Vec2 p, Vec2 centre, float radius)
{
    const auto q = p - centre;
    const auto len = length (q);
    return { len - radius, len > 0.0f ? q * (1.0f / len) : Vec2 { 0.0f, -1.0f } };
}

/** An annulus between two radii. */
inline Field annulus (Vec2 p, Vec2 centre, float inner, float outer)
{
    const auto c = circle (p, centre, 0.5f * (inner + outer));
    const auto side = c.distance < 0.0f ? -1.0f : 1.0f;
    return { std::abs (c.distance) - 0.5f * (outer - inner), c.gradient * side };
}

inline Field roundedRect (Vec2 p, Vec2 centre, Vec2 halfSize, float radius)
{
    const auto q = p - centre;
    const auto sx = q.x < 0.0f ? -1.0f : 1.0f, sy = q.y < 0.0f ? -1.0f : 1.0f;
    const Vec2 a { std::abs (q.x) - halfSize.x + radius, std::abs (q.y) - halfSize.y + radius };

    if (a.x > 0.0f && a.y > 0.0f)
    {
        const auto len = length (a);
        return { len - radius, { sx * a.x / len, sy * a.y / len } };
    }

    if (a.x > a.y)
        return { a.x - radius, { sx, 0.0f } };

    return { a.y - radius, { 0.0f, sy } };
}

/** A segment from a to b thickened by radius. */
inline Field capsule (Vec2 p, Vec2 a, Vec2 b, float radius)
{
    const auto ab = b - a;
    const auto t = clamp01 (dot (p - a, ab) / dot (ab, ab));
    return circle (p, a + ab * t, radius);
}

/** Coverage of a shape with an edge softened over 'softness'. */
inline float inside (const Field& f, float softness)
{
    return 1.0f - smoothstep (-softness, softness, f.distance);
}

/** Height gradient of a rounded bevel running 'width' in from the outline and rising by
    'height' (negative for a recess). Zero outside the shape and past the bevel. */
inline Vec2 bevelSlope (const Field& f, float width, float height)
{
    if (f.distance > 0.0f || f.distance < -width)
        return {};

    const auto t = -f.distance / width;
    const auto profileSlope = 2.0f * (1.0f - t); // of 1 - (1 - t)^2
    return f.gradient * (-height / width * profileSlope);
}
} // namespace artgen

namespace artgen
{
/** Height gradient of a band with a rounded cross-section (a frame or rim) running from the
    outline (distance 0) to 'width' inside it and rising by 'height' in its middle. */
inline Vec2 roundedBandSlope (const Field& f, float width, float height)
{
    if (f.distance > 0.0f || f.distance < -width)
        return {};

    const auto t = -f.distance / width;
    return f.gradient * (height * pi / width * std::cos (pi * t));
}
} // namespace artgen
