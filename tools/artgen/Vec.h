// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "lookandfeel/Geometry.h"

#include <algorithm>
#include <cmath>

namespace artgen
{
// pi in float precision, used by the band profile slopes.
constexpr float pi = 3.14159265f;

using Vec2 = kalvo::geometry::Vec2;

// Used for surface normals and the light direction.
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

/** A straight (not premultiplied) colour with coverage, channels 0 to 1. */
struct Rgba
{
    // Straight alpha: scaled, added and withAlpha change the colour or the coverage independently.
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

inline Vec2 operator+ (Vec2 a, Vec2 b) { return { a.x + b.x, a.y + b.y }; }
inline Vec2 operator- (Vec2 a, Vec2 b) { return { a.x - b.x, a.y - b.y }; }
inline Vec2 operator* (Vec2 a, float k) { return { a.x * k, a.y * k }; }
inline float dot (Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float length (Vec2 a) { return std::sqrt (dot (a, a)); }

inline Vec3 operator+ (Vec3 a, Vec3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
inline Vec3 operator* (Vec3 a, float k) { return { a.x * k, a.y * k, a.z * k }; }
inline float dot (Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector gives (0, 0, 1), a normal facing the viewer, instead of dividing by zero.
inline Vec3 normalised (Vec3 v)
{
    const auto len = std::sqrt (dot (v, v));
    return len > 0.0f ? v * (1.0f / len) : Vec3 { 0.0f, 0.0f, 1.0f };
}

inline float clamp01 (float v) { return std::clamp (v, 0.0f, 1.0f); }
// t is not clamped, so values outside 0 to 1 extrapolate past a or b.
inline float mix (float a, float b, float t) { return a + (b - a) * t; }

inline Rgba mix (Rgba a, Rgba b, float t)
{
    return { mix (a.r, b.r, t), mix (a.g, b.g, t), mix (a.b, b.b, t), mix (a.a, b.a, t) };
}

// Only the colour channels are scaled, and the results are not clamped, so a colour can exceed 1.
inline Rgba scaled (Rgba c, float k) { return { c.r * k, c.g * k, c.b * k, c.a }; }
inline Rgba added (Rgba c, Rgba d, float k) { return { c.r + d.r * k, c.g + d.g * k, c.b + d.b * k, c.a }; }
inline Rgba withAlpha (Rgba c, float a) { return { c.r, c.g, c.b, a }; }

inline float smoothstep (float edge0, float edge1, float v)
{
    // At the middle between the edges the result is 0.5, and at a quarter of the way it is
    // 0.15625. With edge0 above edge1 the curve falls instead of rising.
    const auto t = clamp01 ((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

/** Lays a straight-alpha colour over another (source over). */
inline Rgba over (Rgba below, Rgba above)
{
    // For example, above alpha 0.5 over an opaque below gives a = 1 and wb = 0.5, an even blend of
    // the two colours.
    const auto a = above.a + below.a * (1.0f - above.a);

    // When both layers are fully transparent the result is transparent black, which avoids a
    // division by zero.
    if (a <= 0.0f)
        return {};

    const auto wb = below.a * (1.0f - above.a);
    return { (above.r * above.a + below.r * wb) / a,
             (above.g * above.a + below.g * wb) / a,
             (above.b * above.a + below.b * wb) / a,
             a };
}

/** Colour from 0xRRGGBB, opaque. */
constexpr Rgba hexColour (unsigned rgb)
{
    // The top byte gives red, the middle byte green and the low byte blue, each divided by 255.
    return { static_cast<float> ((rgb >> 16) & 0xffu) / 255.0f,
             static_cast<float> ((rgb >> 8) & 0xffu) / 255.0f,
             static_cast<float> (rgb & 0xffu) / 255.0f,
             1.0f };
}
} // namespace artgen
