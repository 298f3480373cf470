// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/ComponentProperties.h"
#include "lookandfeel/Geometry.h"
#include "lookandfeel/KalvoLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using kalvo::KalvoLookAndFeel;

struct Flags
{
    bool highlighted, down;
};

// Uses a fresh look-and-feel on each call, so no cached state passes from one drawing to the next.
// The image is cleared to transparent first.
juce::Image background (juce::TextButton& button, Flags flags)
{
    KalvoLookAndFeel lnf;
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    lnf.drawButtonBackground (g, button, juce::Colours::red, flags.highlighted, flags.down);
    return image;
}

juce::Image label (juce::TextButton& button)
{
    KalvoLookAndFeel lnf;
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    lnf.drawButtonText (g, button, false, false);
    return image;
}

// Average HSB brightness over every pixel, on a scale of 0 to 1.
float meanBrightness (const juce::Image& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += static_cast<double> (image.getPixelAt (x, y).getBrightness());
    return static_cast<float> (sum / (image.getWidth() * image.getHeight()));
}

int maxAlpha (const juce::Image& image)
{
    int result = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = juce::jmax (result, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
    return result;
}

// A 76×38 button whose mode property is set to 2. addChildComponent gives it a parent without
// making it visible, so disabling the parent also disables the button.
struct ModeButton
{
    ModeButton()
    {
        button.getProperties().set (kalvo::properties::mode, 2);
        button.setBounds (0, 0, 76, 38);
        parent.setBounds (0, 0, 100, 100);
        parent.addChildComponent (button);
    }

    juce::Component parent;
    juce::TextButton button { "BASS" };
};

TEST (ButtonLookTest, PressedDarkensAndHoverBrightensThePlate)
{
    ModeButton mode;
    const auto plain = meanBrightness (background (mode.button, { false, false }));
    // Pressed, with or without hover, must be at least 0.02 darker than plain, and hover alone at
    // least 0.01 brighter.
    EXPECT_LT (meanBrightness (background (mode.button, { false, true })), plain - 0.02f);
    EXPECT_LT (meanBrightness (background (mode.button, { true, true })), plain - 0.02f);
    EXPECT_GT (meanBrightness (background (mode.button, { true, false })), plain + 0.01f);
}

TEST (ButtonLookTest, SelectedButtonShowsTheSunkenPlate)
{
    ModeButton mode;
    const auto off = meanBrightness (background (mode.button, { false, false }));
    mode.button.setToggleState (true, juce::dontSendNotification);
    // Toggled on with no hover or press, the plate must still be at least 0.02 darker than when
    // off.
    EXPECT_LT (meanBrightness (background (mode.button, { false, false })), off - 0.02f);
}

TEST (ButtonLookTest, EngravedLabelAtTheButtonsFontSize)
{
    ModeButton mode;
    const auto drawn = label (mode.button);

    // Lip one pixel lower, then the cut, in the brand font at the label's share of the height.
    juce::Image expected (juce::Image::ARGB, 76, 38, true);
    {
        juce::Graphics g (expected);
        // Scales the label height from design units to this 38-pixel-high button.
        g.setFont (KalvoLookAndFeel::brandFont (38.0f / kalvo::geometry::buttonSize.y * kalvo::geometry::buttonLabelHeight));
        // The lip is drawn first, one pixel lower and at 58% alpha, and the cut is drawn over it,
        // so only the lip's lower fringe stays visible.
        g.setColour (kalvo::colours::lip.withAlpha (0.58f));
        g.drawFittedText ("BASS", { 0, 1, 76, 38 }, juce::Justification::centred, 1, 0.0f);
        g.setColour (kalvo::colours::cut);
        g.drawFittedText ("BASS", { 0, 0, 76, 38 }, juce::Justification::centred, 1, 0.0f);
    }

    for (int y = 0; y < 38; ++y)
        for (int x = 0; x < 76; ++x)
            ASSERT_EQ (drawn.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB()) << x << ", " << y;
    EXPECT_EQ (maxAlpha (drawn), 255);
}

TEST (ButtonLookTest, DisabledEditorFadesEngravedLabelsOnly)
{
    ModeButton mode;
    mode.parent.setEnabled (false);
    const auto faded = maxAlpha (label (mode.button));
    // A disabled parent fades the engraved label to a peak alpha between 115 and 179, while a
    // toggled-on label stays at 255.
    EXPECT_GE (faded, 115);
    EXPECT_LT (faded, 180);

    mode.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (maxAlpha (label (mode.button)), 255);
}

TEST (ButtonLookTest, LitLabelGlows)
{
    ModeButton mode;
    const auto engraved = label (mode.button);
    mode.button.setToggleState (true, juce::dontSendNotification);
    const auto lit = label (mode.button);

    int glowing = 0, engravedPixels = 0;
    for (int y = 0; y < 38; ++y)
        for (int x = 0; x < 76; ++x)
        {
            glowing += lit.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            engravedPixels += engraved.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }
    // The lit label must touch more than twice as many pixels as the engraved one.
    EXPECT_GT (glowing, engravedPixels * 2);
}

TEST (ButtonLookTest, LitLabelOnAnEmptyButtonDrawsNothing)
{
    ModeButton mode;
    // Zero width while toggled on; the 10-pixel canvas would show any stray drawing.
    mode.button.setBounds (0, 0, 0, 38);
    mode.button.setToggleState (true, juce::dontSendNotification);
    KalvoLookAndFeel lnf;
    juce::Image image (juce::Image::ARGB, 10, 38, true);
    juce::Graphics g (image);
    lnf.drawButtonText (g, mode.button, false, false);
    EXPECT_EQ (maxAlpha (image), 0);
}
} // namespace
