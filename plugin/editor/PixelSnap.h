// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kalvo::pixelSnap
{
/** The square of a design side around a design centre, at the design-to-pixel scale,
    that keeps its centre closest to the design centre in whole pixels; on a tie the
    smaller side wins. Squares placed this way around nearby centres stay concentric. */
juce::Rectangle<int> centredSquare (juce::Point<float> centre, float side, float scale);
} // namespace kalvo::pixelSnap
