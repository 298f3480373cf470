// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Shading.h"

namespace artgen
{
namespace
{
// The darkest brass colour; brushing 0 shades from here.
const auto brassDeep = hexColour (0x5e4526);
const auto brassBody = hexColour (0xa98550);
const auto brassLight = hexColour (0xd9bd86);
const auto brassSpecular = hexColour (0xfff1cf);
const auto leatherDark = hexColour (0x15110e);
const auto leatherWarm = hexColour (0x1f1915);
} // namespace

Rgba shadeBrass (Vec3 normal, const Brass& brass)
{
    const auto b = clamp01 (brass.brushing);
    // Brushing 0 to 0.5 blends deep into body, and 0.5 to 1 blends body into light, so 0.75 lands
    // halfway between body and light.
    const auto albedo = b < 0.5f ? mix (brassDeep, brassBody, b * 2.0f) : mix (brassBody, brassLight, b * 2.0f - 1.0f);

    // The environment reflection: sky above, dark room below, seen through the normal.
    const auto sky = clamp01 (0.5f - 0.5f * normal.y);
    // The top of the piece (envY 0) gets 1.18 and the bottom gets 0.62; a normal tilted upwards (y
    // negative) lifts sky towards 1, which raises the factor to as much as 1.25.
    const auto environment = mix (1.18f, 0.62f, clamp01 (brass.envY)) * (0.7f + 0.55f * sky);
    const auto lit = (0.2f + 0.9f * diffuse (normal)) * environment * brass.tone;
    const auto gloss = brass.polish * (0.85f * specular (normal, 70.0f) + 0.22f * specular (normal, 9.0f));
    // The highlight follows the square root of tone, so tone 0.25 still keeps half of its gloss.
    return added (scaled (albedo, lit), brassSpecular, gloss * std::sqrt (brass.tone));
}

Rgba shadeLeather (Vec3 normal, float tone)
{
    const auto base = mix (leatherDark, leatherWarm, clamp01 (tone));
    const auto lit = 0.55f + 0.75f * diffuse (normal);
    // Leather gets only a faint, broad sheen of fixed strength.
    return added (scaled (base, lit), hexColour (0x6a5a48), 0.05f * specular (normal, 6.0f));
}
} // namespace artgen
