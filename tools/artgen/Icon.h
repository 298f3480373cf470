// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Canvas.h"

#include <vector>

namespace artgen
{
/** The app icon at each of the sizes (square, in pixels): KALVO's knob (both rings, the
    lens and the pointer at twelve o'clock) drawn from the plug-in's own art. */
std::vector<Canvas> renderIcons (const std::vector<int>& sizes);
} // namespace artgen
