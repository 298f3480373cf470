// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** The component properties by which the editor tells the look-and-feel what to draw. */
namespace kalvo::properties
{
/** On each mode button: its mode index. A button with it is drawn as a brass plate. */
inline const juce::Identifier mode { "mode" };

/** On the knob: the selected mode's button label, shown in the lens. */
inline const juce::Identifier modeName { "modeName" };
} // namespace kalvo::properties
