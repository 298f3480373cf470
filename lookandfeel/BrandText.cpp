// SPDX-License-Identifier: AGPL-3.0-or-later
// The window's typeface and the glowing text lines built with it.
#include "lookandfeel/KalvoLookAndFeel.h"

#include "BinaryData.h"

namespace kalvo
{
namespace
{
// The line's canvas: a fixed share of the knob's width, and its height per font unit.
constexpr float lineWidthUnits = 192.2f * 0.92f;
// The canvas height is fontUnits × u × 1.45 before the margins are added.
constexpr float lineHeightPerFont = 1.45f;
// A margin of 10 units on every side leaves room for the halo to spread past the text.
constexpr float marginUnits = 10.0f;
// Halo widths as shares of the font height, and the opacity of each halo layer.
constexpr float wideHaloShare = 0.188f;
constexpr float tightHaloShare = 0.058f;
constexpr float wideHaloOpacity = 0.42f;
constexpr float tightHaloOpacity = 0.7f;

// Software images keep their pixels in memory, so BitmapData can read and write them directly.
juce::Image clearedSoftwareImage (juce::Image::PixelFormat format, int width, int height)
{
    return juce::Image (format, width, height, true, juce::SoftwareImageType());
}

void drawCentredLine (juce::Graphics& g, const juce::String& text, const juce::Image& canvas)
{
    g.drawFittedText (text, 0, 0, canvas.getWidth(), canvas.getHeight(), juce::Justification::centred, 1, 0.0f);
}

/** Each output pixel is the mean of the n x n block of source pixels under it, per byte of
    the premultiplied pixel; source pixels beyond the last whole block are dropped. */
juce::Image averageDown (const juce::Image& source, int n)
{
    // jmax keeps the result at least 1 × 1. A source smaller than n gives no whole blocks and
    // stays cleared. For example, a 10 × 7 source with n 3 gives a 3 × 2 result and drops the last
    // column and row.
    auto result = clearedSoftwareImage (juce::Image::ARGB, juce::jmax (1, source.getWidth() / n), juce::jmax (1, source.getHeight() / n));
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const auto blocksX = source.getWidth() / n, blocksY = source.getHeight() / n;
    const auto area = static_cast<unsigned> (n * n);

    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            std::array<unsigned, 4> sums {};
            for (int y = by * n; y < (by + 1) * n; ++y)
                for (int x = bx * n; x < (bx + 1) * n; ++x)
                {
                    // The four sums assume four bytes per pixel, so the source must be ARGB.
                    const auto* pixel = in.getPixelPointer (x, y);
                    for (size_t byte = 0; byte < sums.size(); ++byte)
                        sums[byte] += pixel[byte];
                }

            auto* target = out.getPixelPointer (bx, by);
            for (size_t byte = 0; byte < sums.size(); ++byte)
                target[byte] = static_cast<juce::uint8> (sums[byte] / area);
        }
    }

    return result;
}
} // namespace

juce::Font KalvoLookAndFeel::brandFont (float height)
{
    // The typeface is created from the embedded font once, on first call, and shared by every
    // later call.
    static const juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::temp_binary_data_0, static_cast<size_t> (BinaryData::temp_binary_data_0Size));

    return juce::Font (juce::FontOptions (typeface).withHeight (height));
}

TextLine KalvoLookAndFeel::buildLine (const juce::String& text,
                                      float fontUnits,
                                      float offsetUnits,
                                      float s,
                                      int box,
                                      juce::Colour colour,
                                      float glowStrength,
                                      int supersampling,
                                      float phys)
{
    TextLine line;
    // Empty text returns a default TextLine with no image.
    if (text.isEmpty())
        return line;

    // With phys 2 and supersampling 3, each logical unit spans 6 canvas pixels, and u is s × 6.
    const auto pixelsPerLogical = phys * static_cast<float> (supersampling);
    const auto u = s * pixelsPerLogical;
    const auto pad = juce::roundToInt (marginUnits * u);
    const auto textWidth = lineWidthUnits * u;
    const auto textHeight = fontUnits * u * lineHeightPerFont;
    const auto w0 = juce::roundToInt (textWidth);
    const auto h0 = juce::roundToInt (textHeight);

    // jmax stops a negative size from reaching the image constructor.
    auto canvas = clearedSoftwareImage (juce::Image::ARGB, juce::jmax (0, w0 + 2 * pad), juce::jmax (0, h0 + 2 * pad));
    const auto font = brandFont (fontUnits * u);

    // Mask, halo and text are drawn only when the text area is at least one pixel each way.
    // Otherwise the cleared canvas is still converted and placed.
    if (w0 >= 1 && h0 >= 1)
    {
        auto mask = clearedSoftwareImage (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight());
        {
            juce::Graphics g (mask);
            g.setFont (font);
            g.setColour (juce::Colours::white);
            drawCentredLine (g, text, mask);
        }

        const auto fontHeight = font.getHeight();
        // Rounds share × fontHeight, and any result below 2 becomes 1. With a 20-pixel font, the
        // wide halo gets 4 (from 3.76) and the tight halo gets 1 (from 1.16).
        const auto haloRadius = [fontHeight] (float share)
        {
            const auto n = juce::roundToInt (share * fontHeight);
            return n < 2 ? 1 : n;
        };
        const auto nWide = haloRadius (wideHaloShare);
        const auto nTight = haloRadius (tightHaloShare);

        auto wide = mask.convertedToFormat (juce::Image::SingleChannel);
        auto tight = wide.createCopy();
        // The softening width is √(n × 4/3): n 4 gives about 2.31.
        softenAlpha (wide, std::sqrt (static_cast<float> (nWide) * 4.0f / 3.0f));
        softenAlpha (tight, std::sqrt (static_cast<float> (nTight) * 4.0f / 3.0f));

        {
            // The wide halo twice and the tight one once, combined like stacked layers.
            const juce::Image::BitmapData wideData (wide, juce::Image::BitmapData::readWrite);
            const juce::Image::BitmapData tightData (tight, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < wide.getHeight(); ++y)
                for (int x = 0; x < wide.getWidth(); ++x)
                {
                    auto* w = wideData.getPixelPointer (x, y);
                    const auto t = *tightData.getPixelPointer (x, y);
                    // Each layer passes 1 − opacity × strength × alpha. At full strength and alpha
                    // 255, wide passes 0.58 and tight passes 0.3, so the output is 1 − 0.58² × 0.3
                    // ≈ 0.899, stored as 229.
                    const auto wideLayer = 1.0f - wideHaloOpacity * glowStrength * static_cast<float> (*w) / 255.0f;
                    const auto tightLayer = 1.0f - tightHaloOpacity * glowStrength * static_cast<float> (t) / 255.0f;
                    *w = static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (255.0f * (1.0f - wideLayer * wideLayer * tightLayer))));
                }
        }

        juce::Graphics g (canvas);
        g.setColour (colours::glow);
        // The true flag fills the single-channel halo with the current glow colour, and the text
        // is then drawn over it in its own colour.
        g.drawImageAt (wide, 0, 0, true);
        g.setFont (font);
        g.setColour (colour);
        drawCentredLine (g, text, canvas);
    }

    // Averaging by the supersampling factor brings the canvas back to display pixels. At 1 or
    // below, the canvas is used unchanged.
    const auto lineImage = supersampling <= 1 ? canvas : averageDown (canvas, supersampling);
    line.image = juce::NativeImageType().convert (lineImage);

    const auto boxPixels = static_cast<float> (box) * pixelsPerLogical;
    // The offset centres textWidth and textHeight in the box, shifted down by offsetUnits × u, and
    // backs off pad for the margin. It is rounded to whole pixels and returned in logical units.
    // For example, box 100 at 2 pixels per unit, textWidth 150 and pad 10 give (100 − 75 − 10) / 2
    // = 7.5.
    line.offset = { static_cast<float> (juce::roundToInt (boxPixels / 2.0f - textWidth / 2.0f) - pad) / pixelsPerLogical,
                    static_cast<float> (juce::roundToInt (offsetUnits * u + boxPixels / 2.0f - textHeight / 2.0f) - pad) / pixelsPerLogical };
    return line;
}
} // namespace kalvo
