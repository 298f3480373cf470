// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kalvo
{
/** Copies every pixel of a software-rendered image into a same-size image of another type
    (typically the native one that gets drawn). */
void copyPixels (const juce::Image& source, juce::Image& target);
} // namespace kalvo
