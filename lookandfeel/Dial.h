// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "lookandfeel/Geometry.h"

#include <juce_graphics/juce_graphics.h>

/** The knob's dial: clock angles (degrees clockwise from 12 o'clock) over the sweep of
    geometry::sweepDegrees from geometry::startDegrees. */
namespace kalvo::dial
{
/** The clock angle of a slider position from 0 to 1. */
inline float degreesFor (float pos) { return geometry::sweepDegrees * pos + geometry::startDegrees; }

/** The whole percentage the knob's lens shows for a slider position from 0 to 1. */
inline int percentFor (float pos) { return juce::roundToInt (100.0f * pos); }

/** The point at a clock angle and radius around a centre, screen y growing downwards. */
inline juce::Point<float> pointAt (juce::Point<float> centre, float degrees, float radius)
{
    const auto radians = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (radians), centre.y - radius * std::cos (radians) };
}
} // namespace kalvo::dial
