#pragma once

#include "Vec.h"

#include <array>

/** Where the art must meet the editor's layout and the knob's drawing. The art is authored
    at three pixels per design unit (the editor is 450 units wide, the knob 251.5296). */
namespace artgen::geometry
{
constexpr float pixelsPerUnit = 3.0f;

// The window face: 450 x 600 units, 1350 x 1800 pixels.
constexpr float editorWidth = 450.0f;
constexpr float editorHeight = 600.0f;
constexpr int backgroundWidth = 1350;
constexpr int backgroundHeight = 1800;

// The knob sits on knobCentre; its ring reaches knobRingOuter. The dots (radius dotRadius)
// lie on dotOrbit around dotCentre, so the opening's rim must end inside dotOrbit - dotRadius.
constexpr Vec2 knobCentre { 224.909f, 298.28f };
constexpr float knobRingOuter = 120.76f;
constexpr Vec2 dotCentre { 225.08f, 298.44f };
constexpr float dotOrbit = 147.0f;
constexpr float dotRadius = 5.67f;

// Mode buttons: top-left corners in units, VOC, PERC, BASS, PAD, EXTRA.
constexpr Vec2 buttonSize { 84.6f, 42.5875f };
constexpr std::array<Vec2, 5> buttonPositions { { { 85.9f, 453.2063f },
                                                  { 85.9f, 504.3063f },
                                                  { 279.5f, 453.2063f },
                                                  { 279.5f, 504.3063f },
                                                  { 182.7f, 478.6063f } } };

// Knob art: the ring images span the ring, the lens its own square, both centred; one knob
// unit is one design unit. The pointer frames ride on pointerOrbit around the knob centre.
constexpr float ringSpan = 241.5296f;
constexpr float lensSpan = 198.0f;
constexpr float pointerOrbit = 106.72548f;
constexpr int ringImageSize = 725;   // 3 x ringSpan, rounded
constexpr int lensImageSize = 594;   // 3 x lensSpan
constexpr float ringBgInner = 281.0f, ringBgOuter = 356.0f;         // pixels
constexpr float ringActiveInner = 277.0f, ringActiveOuter = 357.0f; // pixels
constexpr float ringActiveAlpha = 115.0f / 255.0f;                  // uniform translucency

// Pointer strip: 27 frames of 46 x 46, frame i at clock angle 10 i - 130 degrees.
constexpr int pointerFrameSize = 46;
constexpr int pointerFrameCount = 27;
constexpr float pointerFirstAngle = -130.0f;
constexpr float pointerAngleStep = 10.0f;

constexpr int dropWidth = 34, dropHeight = 33;
constexpr int buttonImageWidth = 254, buttonImageHeight = 128;
} // namespace artgen::geometry
