// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kalvo
{
/** Keyboard control of a rotary knob from 0 to 1: the arrow keys move it by one percent
    (one step of the lens's number), Page Up and Page Down by ten. Each key press is one
    complete gesture for the host. Listens to the knob for its own lifetime. */
class KnobKeys final : public juce::KeyListener
{
public:
    explicit KnobKeys (juce::Slider& knobToControl);
    ~KnobKeys() override;

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;

private:
    juce::Slider& knob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobKeys)
};
} // namespace kalvo
