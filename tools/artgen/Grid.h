// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "ParallelRows.h"
#include "Vec.h"

#include <vector>

namespace artgen
{
/** A scalar field (a height or a coverage) sampled on a regular grid laid over part of an
    image, for effects that need neighbouring values: bevels of text, leather pebbling. */
class Grid
{
public:
    /** columns x rows points 'spacing' output pixels apart, the first at (left, top). */
    Grid (float left, float top, float spacing, int columns, int rows);

    int columns() const { return cols; }
    int rows() const { return rowCount; }
    float& at (int c, int r) { return values[static_cast<std::size_t> (r * cols + c)]; }
    float at (int c, int r) const { return values[static_cast<std::size_t> (r * cols + c)]; }

    /** Sets every point to f (x, y) of its position in output pixels, rows shared among the cores. */
    template <typename Function>
    void fill (const Function& f)
    {
        forEachRow (rowCount, [&] (int r)
                    {
                        for (int c = 0; c < cols; ++c)
                            at (c, r) = f (x0 + static_cast<float> (c) * step, y0 + static_cast<float> (r) * step);
                    });
    }

    /** Bilinear value at a position in output pixels; beyond the grid the edge value. */
    float sample (float x, float y) const;

    /** Gradient per output pixel, by central differences one grid step apart. */
    Vec2 slope (float x, float y) const;

    /** Approximate Gaussian blur: three box passes of 2 * radius + 1 points each way. */
    void blur (int radius);

private:
    float x0, y0, step;
    int cols, rowCount;
    std::vector<float> values;
};
} // namespace artgen
