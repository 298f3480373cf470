#pragma once

#include "ArtSet.h"

namespace artgen
{
/** Composes the editor from the art (background, dots, rings, lens, pointer, buttons) at a
    sample amount and writes it at art size and at window scales 1 and 2, for looking at the
    art in place. Returns false if a file cannot be written. */
bool writeEditorMocks (const std::vector<ArtImage>& set, const std::string& directory);
} // namespace artgen
