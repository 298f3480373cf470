// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <array>

/** Where the editor's layout, the knob's drawing and the art meet. Plain constants without
    JUCE, so that the art generator shares them. Lengths are in units of the editor's design,
    450 units wide; the art is authored at pixelsPerUnit pixels per unit. One knob unit (the
    knob's own design is knobSide units wide) is one design unit. */
namespace kalvo::geometry
{
struct Vec2
{
    float x = 0.0f, y = 0.0f;
};

// The window: a fixed size in logical pixels showing the whole design.
inline constexpr int windowWidth = 405;
inline constexpr int windowHeight = 540;
inline constexpr float designWidth = 450.0f;
inline constexpr float designHeight = 600.0f;

// The art: the window face is 1350 x 1800 pixels.
inline constexpr float pixelsPerUnit = 3.0f;
inline constexpr int backgroundWidth = 1350;
inline constexpr int backgroundHeight = 1800;

// The dial: clock angles (degrees clockwise from 12 o'clock) of a 260-degree sweep centred
// on the top, shared by the knob, its glow spots, its pointer and the dots.
inline constexpr float sweepDegrees = 260.0f;
inline constexpr float startDegrees = -130.0f;

// The knob: a square of knobSide units on knobCentre; its rings span ringSpan, its lens
// lensSpan, and the pointer frames ride on pointerOrbit around its centre.
inline constexpr Vec2 knobCentre { 224.909f, 298.28f };
inline constexpr float knobSide = 251.5296f;
inline constexpr float ringSpan = 241.5296f;
inline constexpr float lensSpan = 198.0f;
inline constexpr float pointerOrbit = 106.72548f;

// The dot scale: a square of dotScaleSide units on dotScaleCentre, dotCount dots of radius
// dotRadius on dotOrbit over the dial's sweep.
inline constexpr Vec2 dotScaleCentre { 225.08f, 298.44f };
inline constexpr float dotScaleSide = 312.0f;
inline constexpr float dotOrbit = 147.0f;
inline constexpr float dotRadius = 5.66665f;
inline constexpr int dotCount = 41;

// Mode buttons: size and top-left corners by mode index (VOC, PERC, BASS, PAD, EXTRA);
// the label is buttonLabelHeight units high.
inline constexpr Vec2 buttonSize { 84.6f, 42.5875f };
inline constexpr std::array<Vec2, 5> buttonOrigins { { { 85.9f, 453.2063f },
                                                       { 85.9f, 504.3063f },
                                                       { 279.5f, 453.2063f },
                                                       { 279.5f, 504.3063f },
                                                       { 182.7f, 478.6063f } } };
inline constexpr float buttonLabelHeight = 18.0f;

// Knob art in pixels: the ring images span the rings, the lens image the lens.
inline constexpr int ringImageSize = 725; // pixelsPerUnit x ringSpan, rounded
inline constexpr int lensImageSize = 594; // pixelsPerUnit x lensSpan
inline constexpr float ringBgInner = 281.0f, ringBgOuter = 356.0f;
inline constexpr float ringActiveInner = 277.0f, ringActiveOuter = 357.0f;
inline constexpr float ringActiveAlpha = 115.0f / 255.0f; // uniform translucency

// Pointer strip: frames of pointerFrameSize pixels stacked from the top, frame i drawn at
// the clock angle startDegrees + pointerAngleStep x i.
inline constexpr int pointerFrameSize = 46;
inline constexpr int pointerFrameCount = 27;
inline constexpr float pointerAngleStep = 10.0f;

// The dot and the button plates in pixels.
inline constexpr int dropWidth = 34, dropHeight = 33;
inline constexpr int buttonImageWidth = 254, buttonImageHeight = 128;
} // namespace kalvo::geometry
