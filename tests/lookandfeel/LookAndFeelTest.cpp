// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/KalvoLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
TEST (KalvoLookAndFeel, ButtonFillsAreTransparentAndTheRestIsTheBase)
{
    kalvo::KalvoLookAndFeel lnf;
    juce::LookAndFeel_V4 base;

    // Both text button fill colours are transparent black, so buttons draw no fill.
    EXPECT_EQ (lnf.findColour (juce::TextButton::buttonColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (lnf.findColour (juce::TextButton::buttonOnColourId), juce::Colours::transparentBlack);

    // The other IDs checked fall through to the LookAndFeel_V4 defaults.
    for (const int id : { static_cast<int> (juce::TextButton::textColourOffId), static_cast<int> (juce::Slider::thumbColourId),
                          static_cast<int> (juce::ResizableWindow::backgroundColourId) })
        EXPECT_EQ (lnf.findColour (id), base.findColour (id));
}

TEST (KalvoLookAndFeel, PlainButtonBackgroundIsNotFilled)
{
    kalvo::KalvoLookAndFeel lnf;
    juce::TextButton button;
    button.setLookAndFeel (&lnf);
    button.setBounds (0, 0, 80, 40);

    juce::Image image (juce::Image::ARGB, 80, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
    }

    // The base draws an outline but its fill is the transparent button colour.
    EXPECT_EQ (image.getPixelAt (40, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    // Detaches the look-and-feel so the button keeps no pointer to it.
    button.setLookAndFeel (nullptr);
}
} // namespace
