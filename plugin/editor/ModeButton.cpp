// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/editor/ModeButton.h"

namespace kalvo
{
namespace
{
class ModeButtonAccessibility final : public juce::AccessibilityHandler
{
public:
    // Press and toggle both go through press, so an accessibility client selects the mode exactly
    // as a click would.
    explicit ModeButtonAccessibility (ModeButton& buttonToWrap)
        : AccessibilityHandler (buttonToWrap,
                                juce::AccessibilityRole::radioButton,
                                juce::AccessibilityActions()
                                    .addAction (juce::AccessibilityActionType::press, [&buttonToWrap] { buttonToWrap.press(); })
                                    .addAction (juce::AccessibilityActionType::toggle, [&buttonToWrap] { buttonToWrap.press(); })),
          button (buttonToWrap)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // Always reported as checkable, and checked only while the toggle state is on, that is,
        // while this mode is the selected one.
        const auto state = AccessibilityHandler::getCurrentState().withCheckable();
        return button.getToggleState() ? state.withChecked() : state;
    }

private:
    ModeButton& button;
};
} // namespace

void ModeButton::press()
{
    // Does nothing while disabled or when no onClick is set, so every path into press acts alike.
    if (isEnabled() && onClick != nullptr)
        onClick();
}

bool ModeButton::keyPressed (const juce::KeyPress& key)
{
    // Only Space and Return are taken; any other key returns false and goes on to the component's
    // parents.
    if (! key.isKeyCode (juce::KeyPress::spaceKey) && ! key.isKeyCode (juce::KeyPress::returnKey))
        return false;

    press();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ModeButton::createAccessibilityHandler()
{
    return std::make_unique<ModeButtonAccessibility> (*this);
}
} // namespace kalvo
