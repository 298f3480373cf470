// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ArtSet.h"

#include "Background.h"
#include "KnobArt.h"
#include "SmallArt.h"

#include <stdexcept>

namespace artgen
{
// The background is rendered first because it alone needs the font; if it fails, nothing else is
// rendered and the whole set is absent.
std::optional<std::vector<ArtImage>> renderArtSet (const std::string& fontPath)
{
    auto background = renderBackground (fontPath);

    if (! background)
        return std::nullopt;

    std::vector<ArtImage> set;
    set.push_back ({ "ring-bg.png", renderRingBackground(), true });
    set.push_back ({ "ring-active.png", renderRingActive(), true });
    set.push_back ({ "ring-pointer.png", renderPointerStrip(), true });
    // The only opaque image here: its withAlpha is false.
    set.push_back ({ "background.png", std::move (*background), false });
    set.push_back ({ "drop.png", renderDrop(), true });
    set.push_back ({ "lens.png", renderLens(), true });
    set.push_back ({ "button-off.png", renderButton (false), true });
    set.push_back ({ "button-on.png", renderButton (true), true });
    return set;
}

const Canvas& imageNamed (const std::vector<ArtImage>& set, const std::string& fileName)
{
    // Linear scan where the first match wins; the returned reference points into set, so it stays
    // valid only while set lives unchanged.
    for (const auto& image : set)
        if (image.fileName == fileName)
            return image.canvas;

    throw std::invalid_argument ("no art image " + fileName);
}
} // namespace artgen
