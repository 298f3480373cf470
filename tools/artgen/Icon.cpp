// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Icon.h"

#include "KnobArt.h"
#include "lookandfeel/Geometry.h"

#include <cmath>

namespace artgen
{
namespace
{
namespace g = kalvo::geometry;

/** An image laid over the knob with its top-left corner at an offset in ring pixels. */
struct Layer
{
    Canvas canvas;
    Vec2 offset;
    int firstRow = 0, rows = 0; // a band of the image: one frame of the pointer strip

    Rgba at (Vec2 p) const
    {
        const auto x = static_cast<int> (std::floor (p.x - offset.x));
        const auto y = static_cast<int> (std::floor (p.y - offset.y));
        return x >= 0 && x < canvas.width && y >= 0 && y < rows ? canvas.at (x, firstRow + y) : Rgba {};
    }
};

Vec2 cornerFor (int imageSize, Vec2 centre)
{
    const auto half = 0.5f * static_cast<float> (imageSize);
    return { centre.x - half, centre.y - half };
}
} // namespace

std::vector<Canvas> renderIcons (const std::vector<int>& sizes)
{
    const auto ringSize = static_cast<float> (g::ringImageSize);
    const Vec2 centre { 0.5f * ringSize, 0.5f * ringSize };

    const auto twelveOClock = static_cast<int> (std::lround (-g::startDegrees / g::pointerAngleStep));
    const Vec2 pointerCentre { centre.x, centre.y - g::pointerOrbit * g::pixelsPerUnit };

    const Layer layers[] {
        { renderRingBackground(), {}, 0, g::ringImageSize },
        { renderRingActive(), {}, 0, g::ringImageSize },
        { renderLens(), cornerFor (g::lensImageSize, centre), 0, g::lensImageSize },
        { renderPointerStrip(), cornerFor (g::pointerFrameSize, pointerCentre), twelveOClock * g::pointerFrameSize, g::pointerFrameSize },
    };

    std::vector<Canvas> icons;

    for (const auto size : sizes)
    {
        // Every icon pixel averages the art's pixels it covers.
        const auto scale = ringSize / static_cast<float> (size);
        const auto samples = static_cast<int> (std::ceil (scale));

        icons.push_back (renderSupersampled (size, size, samples, [&] (float x, float y)
        {
            const Vec2 p { x * scale, y * scale };
            Rgba colour;

            for (const auto& layer : layers)
                colour = over (colour, layer.at (p));

            return colour;
        }));
    }

    return icons;
}
} // namespace artgen
