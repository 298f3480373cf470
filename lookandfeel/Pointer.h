// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "lookandfeel/Geometry.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The knob pointer's pre-rendered frames: where each one sits and which two show a value. */
namespace kalvo::frames
{
/** Frames in the pointer strip, one every geometry::pointerAngleStep from the start of the
    dial; every frame centre lies geometry::pointerOrbit knob units from the knob centre. */
inline constexpr int count = geometry::pointerFrameCount;

/** Measured centre of each frame relative to the knob centre, knob units, y downwards; only
    the direction is used (the lengths scatter between 107.0 and 107.7). */
inline constexpr std::array<juce::Point<float>, count> kOffset { {
    { -81.7517f, 69.5914f },   { -92.8008f, 54.4203f },   { -100.6267f, 37.3817f }, { -105.575f, 19.2098f },
    { -107.4188f, 0.3393f },   { -105.6134f, -18.2244f }, { -101.143f, -36.0933f }, { -92.9547f, -53.0602f },
    { -82.3179f, -68.5658f },  { -69.1502f, -81.8244f },  { -53.6168f, -92.9118f }, { -36.5639f, -100.732f },
    { -18.7648f, -105.665f },  { 0.0979f, -107.1712f },   { 18.6935f, -105.6853f }, { 36.8321f, -100.8308f },
    { 53.8144f, -92.9885f },   { 68.9601f, -82.3397f },   { 82.293f, -69.1497f },   { 93.0754f, -53.5149f },
    { 100.9284f, -36.5748f },  { 105.9688f, -18.6032f },  { 107.4766f, 0.2516f },   { 105.9977f, 18.8404f },
    { 100.8682f, 37.0213f },   { 93.1148f, 54.0408f },    { 82.1758f, 69.1864f },
} };

/** The two frames that show a slider position and how far the second is faded in. */
struct Choice
{
    int first = 0;
    int second = 1;
    float blend = 0.0f;
    float pointerDegrees = geometry::startDegrees; ///< clock angle of the pointer itself
};

Choice choose (float pos);

/** Frame i's centre relative to the knob centre on the orbit, knob units. */
juce::Point<float> orbitOffset (int i);

/** Frame i's rectangle in logical pixels before its turn: a frame of the given logical size
    centred on its orbit point around the knob centre. */
juce::Rectangle<float> frameRect (int i, juce::Point<float> frameSize, juce::Point<float> centre, float s);

/** From a frame's pixels to the caller's logical pixels: 1 / phys scale, placement at its
    orbit point, then the turn from its own angle to the pointer's about the knob centre. */
juce::AffineTransform frameTransform (int i, const juce::Image& frame, juce::Point<float> centre, float s, float pointerDegrees, float phys);
} // namespace kalvo::frames
