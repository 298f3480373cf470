// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "lookandfeel/Geometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kalvo
{
/** The ring of 41 dots around the knob, lit up to the amount. The dots are drawn once into a
    private image; a value change redraws only the dots that changed, and a complete redraw
    follows once the value has rested. Takes no mouse input. */
class DotScale : public juce::Component
{
public:
    DotScale();

    /** Shows an amount, nominally 0 to 1; repaints only if the number of lit dots changes. */
    void setValue (float newValue);

    void paint (juce::Graphics& g) override;

    /** Clock time (ms) at which a complete redraw is due; 0 = none. */
    double settleAtMs = 0.0;

    static constexpr int numDots = geometry::dotCount;

    /** The number of lit dots for a value: the first floor (40 v) + 1, limited to 0 to 41. */
    static int litCountFor (float value);

    /** The pixel rectangle of dot j's cell in an image of this scale at the physical scale. */
    static juce::Rectangle<int> cellPixels (juce::Point<float> centre, float unit, int j, float phys);

private:
    friend struct DotScaleTestAccess;

    void drawAll (float phys);

    float value = 0.0f;
    int litCount = -1;
    juce::Image canvas;
    juce::Image shown;
    bool uploadPending = true;
    int drawnCount = -2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DotScale)
};
} // namespace kalvo
