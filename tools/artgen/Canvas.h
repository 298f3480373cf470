// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "ParallelRows.h"
#include "Vec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace artgen
{
/** An image in straight-alpha float colour, row-major. */
struct Canvas
{
    int width = 0, height = 0;
    std::vector<Rgba> pixels;

    Canvas (int w, int h) : width (w), height (h), pixels (static_cast<std::size_t> (w * h)) {}

    Rgba& at (int x, int y) { return pixels[static_cast<std::size_t> (y * width + x)]; }
    const Rgba& at (int x, int y) const { return pixels[static_cast<std::size_t> (y * width + x)]; }
};

/** Shades every pixel from ss x ss samples (an exact box filter in premultiplied colour), so
    edges come out anti-aliased. shade (x, y) takes positions in output pixels and is called
    from several threads at once; each pixel depends only on its position. */
template <typename ShadeFunction>
Canvas renderSupersampled (int width, int height, int ss, const ShadeFunction& shade)
{
    Canvas canvas (width, height);
    const auto step = 1.0f / static_cast<float> (ss);
    const auto norm = 1.0f / static_cast<float> (ss * ss);

    forEachRow (height, [&] (int y)
    {
        for (int x = 0; x < width; ++x)
        {
            Rgba sum;

            for (int sy = 0; sy < ss; ++sy)
            {
                for (int sx = 0; sx < ss; ++sx)
                {
                    const auto c = shade (static_cast<float> (x) + (static_cast<float> (sx) + 0.5f) * step,
                                          static_cast<float> (y) + (static_cast<float> (sy) + 0.5f) * step);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            }

            auto& out = canvas.at (x, y);
            out.a = sum.a * norm;

            if (sum.a > 0.0f)
                out = { sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, out.a };
        }
    });

    return canvas;
}

/** 8-bit straight-alpha channels (RGB or RGBA) with a fixed ordered dither, which keeps
    dark gradients free of banding. Fully transparent pixels become all zero. */
std::vector<std::uint8_t> toBytes (const Canvas& canvas, bool withAlpha);

/** Writes a plain 8-bit PNG: IHDR, IDAT and IEND only. Returns false on failure. */
bool writePng (const std::string& path, const Canvas& canvas, bool withAlpha);
} // namespace artgen
