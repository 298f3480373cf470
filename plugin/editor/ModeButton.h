// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kalvo
{
/** A mode button. Its toggle state shows whether its mode is the selected one; a click,
    Space, Return and an accessibility client's press all select it through onClick, and
    accessibility clients see it as one of a group of exclusive choices, checked when on. */
class ModeButton final : public juce::TextButton
{
public:
    ModeButton() = default;

    /** Does what a click does, at once. */
    void press();

    bool keyPressed (const juce::KeyPress& key) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeButton)
};
} // namespace kalvo
