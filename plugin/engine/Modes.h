// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

/** KALVO's modes. A mode's index is everywhere the same: the "MODE" parameter's choice
    index and raw value, the position of its button in the editor and its row in the
    voicing tables. */
namespace kalvo::modes
{
struct Mode
{
    const char* name;  ///< the parameter's choice text and the tools' --mode
    const char* label; ///< the button's text, also shown in the knob's lens
};

inline constexpr std::array<Mode, 5> table { {
    { "Vocal", "VOC" },
    { "Perc", "PERC" },
    { "Bass", "BASS" },
    { "Pad", "PAD" },
    { "Extra", "EXTRA" },
} };

inline constexpr int count = static_cast<int> (table.size());

/** The index of the mode with this exact name, or -1. */
constexpr int indexOf (std::string_view name)
{
    for (int index = 0; index < count; ++index)
        if (std::string_view (table[static_cast<size_t> (index)].name) == name)
            return index;

    return -1;
}
} // namespace kalvo::modes
