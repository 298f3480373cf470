// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/KalvoLookAndFeel.h"

namespace kalvo
{
KalvoLookAndFeel::KalvoLookAndFeel()
{
    rng.setSeedRandomly();

    // Buttons that fall back to the base drawing get a transparent fill.
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
}

KalvoLookAndFeel::~KalvoLookAndFeel() = default;
} // namespace kalvo
