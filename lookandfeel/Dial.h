#pragma once

#include <juce_graphics/juce_graphics.h>

/** The knob's dial: a fixed 260-degree sweep of clock angles (degrees clockwise from
    12 o'clock) shared by the knob, its glow spots and its pointer. */
namespace kalvo::dial
{
inline constexpr float sweepDegrees = 260.0f;
inline constexpr float startDegrees = -130.0f;

/** The clock angle of a slider position from 0 to 1. */
inline float degreesFor (float pos) { return sweepDegrees * pos + startDegrees; }

/** The point at a clock angle and radius around a centre, screen y growing downwards. */
inline juce::Point<float> pointAt (juce::Point<float> centre, float degrees, float radius)
{
    const auto radians = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (radians), centre.y - radius * std::cos (radians) };
}
} // namespace kalvo::dial
