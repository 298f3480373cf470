// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kalvo
{
/** A glowing line of text rendered at physical resolution. */
struct TextLine
{
    /** Native ARGB image; invalid for an empty text. */
    juce::Image image;
    /** Logical pixels from the caller's text box's top-left to the image's top-left. */
    juce::Point<float> offset;
    /** Left empty by buildLine: the caller keeps its cache key here. */
    juce::String key;
};
} // namespace kalvo
