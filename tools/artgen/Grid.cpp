// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Grid.h"

#include <cmath>

namespace artgen
{
Grid::Grid (float left, float top, float spacing, int columns, int rowsToUse)
    : x0 (left), y0 (top), step (spacing), cols (columns), rowCount (rowsToUse),
      values (static_cast<std::size_t> (columns * rowsToUse))
{
}

float Grid::sample (float x, float y) const
{
    // The position is measured in grid steps and clamped to the grid, so points beyond the grid
    // take the edge value.
    const auto gx = std::clamp ((x - x0) / step, 0.0f, static_cast<float> (cols - 1));
    const auto gy = std::clamp ((y - y0) / step, 0.0f, static_cast<float> (rowCount - 1));
    // The cell index is capped at one below the last, so c + 1 and r + 1 always exist. At the last
    // point, gx = cols - 1 gives c = cols - 2 and tx = 1. This needs at least two columns and two
    // rows.
    const auto c = std::min (static_cast<int> (gx), cols - 2), r = std::min (static_cast<int> (gy), rowCount - 2);
    const auto tx = gx - static_cast<float> (c), ty = gy - static_cast<float> (r);
    const auto top = at (c, r) + (at (c + 1, r) - at (c, r)) * tx;
    const auto bottom = at (c, r + 1) + (at (c + 1, r + 1) - at (c, r + 1)) * tx;
    return top + (bottom - top) * ty;
}

Vec2 Grid::slope (float x, float y) const
{
    // Each difference spans two grid steps; multiplying by 0.5 / step turns it into change per
    // output pixel.
    const auto inv = 0.5f / step;
    return { (sample (x + step, y) - sample (x - step, y)) * inv, (sample (x, y + step) - sample (x, y - step)) * inv };
}

void Grid::blur (int radius)
{
    if (radius < 1)
        return;

    std::vector<float> line;
    const auto width = static_cast<float> (2 * radius + 1);

    // One running-sum box pass along a line of n values 'stride' apart; the edges repeat.
    auto boxPass = [&] (float* data, int n, int stride)
    {
        // The line is copied first, so the running sum reads the original values even while data
        // is being overwritten.
        line.resize (static_cast<std::size_t> (n));

        for (int i = 0; i < n; ++i)
            line[static_cast<std::size_t> (i)] = data[i * stride];

        auto valueAt = [&] (int i) { return line[static_cast<std::size_t> (std::clamp (i, 0, n - 1))]; };
        auto sum = 0.0f;

        // This primes the window around index 0; indices below 0 repeat the first value.
        for (int i = -radius; i <= radius; ++i)
            sum += valueAt (i);

        for (int i = 0; i < n; ++i)
        {
            data[i * stride] = sum / width;
            // The window slides by one: the value entering on the right is added and the value
            // leaving on the left is taken away.
            sum += valueAt (i + radius + 1) - valueAt (i - radius);
        }
    };

    // Three rounds of row passes followed by column passes bring the box filter close to a
    // Gaussian.
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int r = 0; r < rowCount; ++r)
            boxPass (&at (0, r), cols, 1);

        for (int c = 0; c < cols; ++c)
            boxPass (&at (c, 0), rowCount, cols);
    }
}
} // namespace artgen
