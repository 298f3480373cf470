// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/editor/PixelSnap.h"

namespace kalvo::pixelSnap
{
// Tries the rounded pixel side and one either side (never below 1), scoring each by how far its
// pixel-aligned centre lands from the scaled centre in x plus y. At scale 1.5, side 10 rounds to
// 15, and a centre of (20, 20) scales to (30, 30): side 14 has its corner at 23 and centre exactly
// 30, scoring 0, while 13 and 15 land half a pixel off.
juce::Rectangle<int> centredSquare (juce::Point<float> centre, float side, float scale)
{
    const auto cx = centre.x * scale, cy = centre.y * scale;
    const auto designSide = juce::roundToInt (side * scale);

    auto bestSide = designSide;
    auto bestError = 1.0e9f;
    for (auto n = juce::jmax (designSide - 1, 1); n <= designSide + 1; ++n)
    {
        const auto h = static_cast<float> (n) * 0.5f;
        const auto error = std::abs (cx - (static_cast<float> (juce::roundToInt (cx - h)) + h))
                           + std::abs (cy - (static_cast<float> (juce::roundToInt (cy - h)) + h));
        // Strictly less, so on equal error the first, smallest side tried is kept.
        if (error < bestError)
        {
            bestError = error;
            bestSide = n;
        }
    }

    const auto h = static_cast<float> (bestSide) * 0.5f;
    return { juce::roundToInt (cx - h), juce::roundToInt (cy - h), bestSide, bestSide };
}
} // namespace kalvo::pixelSnap
