// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Grid.h"

#include <optional>
#include <string>

namespace artgen
{
/** Rasterises a line of text with FreeType into a coverage grid (0 to 1) centred on a
    point of the image. Sizes are in output pixels; 'oversampling' grid points per pixel.
    Returns nothing if the font cannot be read. */
std::optional<Grid> textCoverage (const std::string& fontPath, const std::string& text, Vec2 centre,
                                  float capHeight, float tracking, int oversampling, int margin);
} // namespace artgen
