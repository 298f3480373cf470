// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The fixed palette every drawing uses; translucent variants come from withAlpha. */
namespace kalvo::colours
{
/** Face of engraved (unlit) button text. */
inline const juce::Colour cut { 0xff180f03 };

/** Light lip one pixel below engraved text. */
inline const juce::Colour lip { 0xfffdf0d4 };

/** Every glow and halo. */
inline const juce::Colour glow { 0xffffc460 };

/** Lit text and lit cores. */
inline const juce::Colour litText { 0xfffff6e0 };
} // namespace kalvo::colours
