// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Vec.h"

namespace artgen
{
/** The one light of all the art: upper right, about 35 degrees up (y grows downwards,
    z points at the viewer). */
inline const Vec3 light = normalised ({ 0.55f, -0.65f, 0.52f });

/** The normal of a height field with the given gradient. */
inline Vec3 surfaceNormal (Vec2 slope) { return normalised ({ -slope.x, -slope.y, 1.0f }); }

inline float diffuse (Vec3 n) { return std::max (0.0f, dot (n, light)); }

/** Blinn-Phong with the viewer straight in front. */
inline float specular (Vec3 n, float shininess)
{
    static const auto halfway = normalised (light + Vec3 { 0.0f, 0.0f, 1.0f });
    return std::pow (std::max (0.0f, dot (n, halfway)), shininess);
}

/** The material of a brass surface. */
struct Brass
{
    float brushing = 0.5f; // brushing noise, 0 (dark streak) to 1 (bright streak)
    float envY = 0.5f;     // position on the piece from its top (0) to its bottom (1)
    float polish = 1.0f;   // strength of the specular highlight
    float tone = 1.0f;     // overall brightness: below 1 for darker or sunken metal
};

/** Brushed brass lit by the light, with a soft environment that is brighter above. */
Rgba shadeBrass (Vec3 normal, const Brass& brass);

/** Dark leather: base tone 0 to 1 (hue drift), lit broadly. */
Rgba shadeLeather (Vec3 normal, float tone);
} // namespace artgen
