// SPDX-License-Identifier: AGPL-3.0-or-later
// Draws KALVO's app icon: kalvo_icon <output directory> <size>...
// Writes DIRECTORY/SIZExSIZE/apps/kalvo.png at each size, as share/icons/hicolor lays it out.

#include "Icon.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    std::vector<int> sizes;

    // atoi gives 0 for text that is not a number, and the check below rejects 0.
    for (int i = 2; i < argc; ++i)
        sizes.push_back (std::atoi (argv[i]));

    // The sizes are parsed first and then checked together. A missing directory or a missing size
    // also prints the usage.
    if (argc < 3 || std::any_of (sizes.begin(), sizes.end(), [] (int size) { return size <= 0; }))
    {
        std::fprintf (stderr, "usage: kalvo_icon <output directory> <size>...\n");
        return 2;
    }

    const auto icons = artgen::renderIcons (sizes);

    for (std::size_t i = 0; i < icons.size(); ++i)
    {
        // renderIcons returns one icon for each size, in the same order.
        const auto size = sizes[i];
        const auto folder = std::filesystem::path (argv[1]) / (std::to_string (size) + "x" + std::to_string (size)) / "apps";
        std::error_code error;
        // Errors are collected rather than thrown, and checked together with the write.
        std::filesystem::create_directories (folder, error);
        const auto file = (folder / "kalvo.png").string();

        // The first failure ends the run; files already written stay.
        if (error || ! artgen::writePng (file, icons[i], true))
        {
            std::fprintf (stderr, "kalvo_icon: cannot write %s\n", file.c_str());
            return 1;
        }
    }

    return 0;
}
