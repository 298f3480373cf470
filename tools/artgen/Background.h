// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Canvas.h"

#include <optional>
#include <string>

namespace artgen
{
/** The window face: stitched leather, title plate, knob opening, button wells and badge.
    Opaque. Nothing if the font cannot be read. */
std::optional<Canvas> renderBackground (const std::string& fontPath);
} // namespace artgen
