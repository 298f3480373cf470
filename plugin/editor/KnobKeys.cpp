// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/editor/KnobKeys.h"

namespace kalvo
{
namespace
{
constexpr double arrowStep = 0.01;
constexpr double pageStep = 0.1;

// Up and Right raise the knob, Down and Left lower it. Any other key gives zero, which keyPressed
// treats as not handled.
double stepFor (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey))
        return arrowStep;
    if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::leftKey))
        return -arrowStep;
    if (key.isKeyCode (juce::KeyPress::pageUpKey))
        return pageStep;
    if (key.isKeyCode (juce::KeyPress::pageDownKey))
        return -pageStep;
    return 0.0;
}
} // namespace

KnobKeys::KnobKeys (juce::Slider& knobToControl) : knob (knobToControl)
{
    // A component's key listeners hear keys only while it has focus, so the knob must be able to
    // take it.
    knob.setWantsKeyboardFocus (true);
    knob.addKeyListener (this);
}

KnobKeys::~KnobKeys()
{
    knob.removeKeyListener (this);
}

bool KnobKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto step = stepFor (key);
    // Returning false passes modified keys, other keys and keys on a disabled knob on to the
    // knob's other handlers.
    if (juce::exactlyEqual (step, 0.0) || key.getModifiers().isAnyModifierKeyDown() || ! knob.isEnabled())
        return false;

    // Brackets the single change with drag start and end notifications, so a host records each
    // press as one whole edit.
    const juce::Slider::ScopedDragNotification gesture (knob);
    knob.setValue (knob.getValue() + step, juce::sendNotificationSync);
    return true;
}
} // namespace kalvo
