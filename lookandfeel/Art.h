// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The embedded art, each image decoded once per process on first use and shared by every
    editor. An image that fails to decode stays invalid: callers test isValid() and leave
    out what needs it. */
namespace kalvo::Art
{
/** The window face, 1350 x 1800, opaque: leather, title plate, knob opening, button wells. */
const juce::Image& background();

/** The knob's fixed outer brass ring, 725 x 725. */
const juce::Image& ringBg();

/** The knob's turning ring, 725 x 725, uniformly translucent. */
const juce::Image& ringActive();

/** The pointer: 27 frames of 46 x 46 stacked from the top, frame i at 10 i - 130 degrees. */
const juce::Image& ringPtr();

/** One dot of the dot scale, 34 x 33 (its users stretch it to a square). */
const juce::Image& drop();

/** The knob's glass lens in its bezel, 594 x 594. */
const juce::Image& lens();

/** A mode button plate that is not selected, 254 x 128. */
const juce::Image& btnOff();

/** The selected mode button plate, 254 x 128. */
const juce::Image& btnOn();
} // namespace kalvo::Art
