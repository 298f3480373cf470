// SPDX-License-Identifier: AGPL-3.0-or-later
// The mode buttons: brass plates with engraved or lit labels.
#include "lookandfeel/ComponentProperties.h"
#include "lookandfeel/Geometry.h"
#include "lookandfeel/KalvoLookAndFeel.h"

namespace kalvo
{
namespace
{
// Dark wash laid over a mode button's plate while it is held down.
const juce::Colour pressedOverlay { 0x33000000 };
// Light wash laid over a mode button's plate while the pointer hovers over it and it is not held
// down.
const juce::Colour hoverOverlay { 0x12ffffff };
constexpr float overlayCorner = 4.0f;

const juce::Colour litShade { 0xb25c3406 };
constexpr juce::uint8 wideGlowAlpha = 0x8c;
constexpr juce::uint8 tightGlowAlpha = 0xd9;
constexpr int wideGlowRadius = 9;
constexpr int tightGlowRadius = 3;
constexpr float lipAlpha = 0.58f;
constexpr float disabledAlpha = 0.45f;

// Only the presence of the property counts; its value, the mode index, plays no part in the
// drawing.
bool isModeButton (const juce::Button& button) { return button.getProperties().contains (properties::mode); }

void drawModeLabel (juce::Graphics& g, const juce::Button& button, juce::Rectangle<int> area)
{
    // One centred line, with the text squeezed or cut off as needed to fit the area.
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1, 0.0f);
}
} // namespace

void KalvoLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                             juce::Button& button,
                                             const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted,
                                             bool shouldDrawButtonAsDown)
{
    // Other buttons get the base V4 background, filled with the buttonColourId set in the
    // constructor; the passed background colour is ignored.
    if (! isModeButton (button))
    {
        LookAndFeel_V4::drawButtonBackground (g, button, findColour (juce::TextButton::buttonColourId), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const auto bounds = button.getLocalBounds().toFloat();

    // The toggle state picks the lit or unlit plate; without valid art no plate is drawn, but the
    // hover or press wash below still is.
    if (const auto& plate = button.getToggleState() ? Art::btnOn() : Art::btnOff(); plate.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The plate is stretched to the button's bounds whatever its aspect ratio.
        g.drawImage (plate, bounds, juce::RectanglePlacement::stretchToFit);
    }

    if (! shouldDrawButtonAsDown && ! shouldDrawButtonAsHighlighted)
        return;

    // Pressed wins over hover when both flags are set.
    g.setColour (shouldDrawButtonAsDown ? pressedOverlay : hoverOverlay);
    // Inset by 1 px on every side; jmax keeps the size non-negative on buttons under 2 px wide or
    // high.
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, bounds.getWidth() - 2.0f), juce::jmax (0.0f, bounds.getHeight() - 2.0f), overlayCorner);
}

void KalvoLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! isModeButton (button))
    {
        LookAndFeel_V2::drawButtonText (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    // Scales the design label height by the button's height against its design height, e.g. a 38
    // px button gets 38 / 42.5875 × 18 ≈ 16.1 px text.
    const auto font = brandFont (static_cast<float> (height) / geometry::buttonSize.y * geometry::buttonLabelHeight);
    const juce::Rectangle<int> face (0, 0, width, height);
    // The same box 1 px lower, for the shade or lip line under the label.
    const juce::Rectangle<int> below (0, 1, width, height);

    if (button.getToggleState())
    {
        // The mask image below needs a positive size.
        if (width <= 0 || height <= 0)
            return;

        // A cleared image that will hold the label in white, used only as the shape the glows are
        // cast from.
        juce::Image mask (juce::Image::ARGB, width, height, true, juce::NativeImageType());
        {
            // The mask's Graphics is scoped so that it is gone before the mask is used as a shadow
            // source.
            juce::Graphics maskGraphics (mask);
            maskGraphics.setFont (font);
            maskGraphics.setColour (juce::Colours::white);
            drawModeLabel (maskGraphics, button, face);
        }

        {
            const juce::Graphics::ScopedSaveState state (g);
            // Both glows have zero offset, so they spread evenly around the letters.
            const juce::DropShadow wide (colours::glow.withAlpha (wideGlowAlpha), wideGlowRadius, {});
            const juce::DropShadow tight (colours::glow.withAlpha (tightGlowAlpha), tightGlowRadius, {});
            wide.drawForImage (g, mask);
            // The wide glow is drawn a second time, building it up more strongly than one pass
            // would.
            wide.drawForImage (g, mask);
            tight.drawForImage (g, mask);
        }

        // The label itself goes on top of the glow: a dark copy 1 px lower, then the lit colour in
        // place.
        g.setFont (font);
        g.setColour (litShade);
        drawModeLabel (g, button, below);
        g.setColour (colours::litText);
        drawModeLabel (g, button, face);
        return;
    }

    // A disabled button fades both layers, e.g. the lip drops from 0.58 to 0.58 × 0.45 ≈ 0.26.
    const auto k = button.isEnabled() ? 1.0f : disabledAlpha;
    g.setFont (font);
    g.setColour (colours::lip.withAlpha (lipAlpha * k));
    drawModeLabel (g, button, below);
    g.setColour (colours::cut.withAlpha (k));
    drawModeLabel (g, button, face);
}
} // namespace kalvo
