// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Noise.h"

#include <cmath>

namespace artgen
{
namespace
{
// Xor-shifts and odd multipliers spread every input bit across the output. Each step can be
// undone, so different inputs never collide.
std::uint32_t mixBits (std::uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}

int wrap (int i, int period)
{
    // A period of zero or less means the lattice does not wrap.
    if (period <= 0)
        return i;

    const auto m = i % period;
    // % keeps the sign of i, so negatives are shifted up: wrap (-1, 96) gives -1, then 95.
    return m < 0 ? m + period : m;
}

// The smoothstep curve has zero slope at 0 and at 1, so the blend between cells shows no creases.
float fade (float t) { return t * t * (3.0f - 2.0f * t); }
} // namespace

Noise::Noise (std::uint32_t seedToUse) : seed (mixBits (seedToUse + 0x9e3779b9u)) {}

float Noise::hash (int x, int y) const
{
    const auto h = mixBits (seed ^ mixBits (static_cast<std::uint32_t> (x) * 0x8da6b343u
                                            + static_cast<std::uint32_t> (y) * 0xd8163841u));
    // The top 24 bits divided by 2^24 give a value in [0, 1).
    return static_cast<float> (h >> 8) / 16777216.0f;
}

float Noise::value (float x, float y, int periodX) const
{
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto ix = static_cast<int> (fx), iy = static_cast<int> (fy);
    const auto tx = fade (x - fx), ty = fade (y - fy);
    // Only x wraps; y never does.
    const auto x0 = wrap (ix, periodX), x1 = wrap (ix + 1, periodX);

    const auto top = hash (x0, iy) + (hash (x1, iy) - hash (x0, iy)) * tx;
    const auto bottom = hash (x0, iy + 1) + (hash (x1, iy + 1) - hash (x0, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

float Noise::fractal (float x, float y, int octaves, int periodX) const
{
    // The weights halve each octave (0.5, 0.25, ...). Dividing by their total keeps the result in
    // value's range.
    auto sum = 0.0f, weight = 0.5f, total = 0.0f;

    for (int o = 0; o < octaves; ++o)
    {
        sum += value (x, y, periodX) * weight;
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        // Doubling the period along with x keeps every octave seamless over the same span of the
        // original x.
        periodX *= 2;
        weight *= 0.5f;
    }

    return sum / total;
}

Noise::Cells Noise::cellular (float x, float y) const
{
    const auto ix = static_cast<int> (std::floor (x)), iy = static_cast<int> (std::floor (y));
    // 9 is larger than any distance to a point in the 3 x 3 neighbourhood, which stays under about
    // 2.9, so the first points always replace it.
    Cells c { 9.0f, 9.0f };

    for (int dy = -1; dy <= 1; ++dy)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            const auto cx = ix + dx, cy = iy + dy;
            const auto px = static_cast<float> (cx) + hash (cx, cy);
            // A second hash with shifted, swapped coordinates gives each point a y offset separate
            // from its x offset.
            const auto py = static_cast<float> (cy) + hash (cy + 7919, cx - 104729);
            const auto d = std::hypot (px - x, py - y);

            if (d < c.nearest)
            {
                c.second = c.nearest;
                c.nearest = d;
            }
            else if (d < c.second)
            {
                c.second = d;
            }
        }
    }

    return c;
}
} // namespace artgen
