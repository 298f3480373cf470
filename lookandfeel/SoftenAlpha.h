// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <array>

namespace kalvo
{
/** Widths of the three box passes whose succession approximates a Gaussian of the given
    sigma; a width of 1 is a pass that changes nothing. */
std::array<int, 3> boxBlurWidths (float sigma);
} // namespace kalvo
