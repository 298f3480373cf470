// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Canvas.h"

#include <optional>
#include <string>
#include <vector>

namespace artgen
{
/** One image of the set, its file name and whether it keeps an alpha channel. */
struct ArtImage
{
    std::string fileName;
    Canvas canvas;
    bool withAlpha;
};

/** Every image, in the order the plug-in embeds them after the font. Nothing if the font
    cannot be read. */
std::optional<std::vector<ArtImage>> renderArtSet (const std::string& fontPath);

/** Finds an image of the set by file name. */
const Canvas& imageNamed (const std::vector<ArtImage>& set, const std::string& fileName);
} // namespace artgen
