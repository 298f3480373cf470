// SPDX-License-Identifier: AGPL-3.0-or-later
// Draws KALVO's art: kalvo_artgen <font.ttf> <output directory>
// Writes the eight PNGs the plug-in embeds.

#include "ArtSet.h"

#include <cstdio>
#include <string>

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: kalvo_artgen <font.ttf> <output directory>\n");
        return 2;
    }

    // The font path is the first argument and the output directory the second; any further
    // arguments are ignored.
    const std::string fontPath = argv[1], directory = argv[2];
    const auto set = artgen::renderArtSet (fontPath);

    // An empty result here is reported as a font that could not be read.
    if (! set)
    {
        std::fprintf (stderr, "kalvo_artgen: cannot read the font %s\n", fontPath.c_str());
        return 1;
    }

    // Images are written in the set's order, and the first failed write ends the run with status
    // 1.
    for (const auto& image : *set)
    {
        if (! artgen::writePng (directory + "/" + image.fileName, image.canvas, image.withAlpha))
        {
            std::fprintf (stderr, "kalvo_artgen: cannot write %s/%s\n", directory.c_str(), image.fileName.c_str());
            return 1;
        }
    }

    return 0;
}
