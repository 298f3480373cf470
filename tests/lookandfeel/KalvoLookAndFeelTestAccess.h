// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "lookandfeel/KalvoLookAndFeel.h"

/** The knob's private caches and steps, for the tests. */
struct KalvoLookAndFeelTestAccess
{
    using LookAndFeel = kalvo::KalvoLookAndFeel;

    // Each accessor returns a reference to a private member, so tests can both read a cache and
    // overwrite it.
    static int& ringPx (LookAndFeel& l) { return l.ringPx; }
    static juce::Image& ringBgScaled (LookAndFeel& l) { return l.ringBgScaled; }
    static juce::Image& lensScaled (LookAndFeel& l) { return l.lensScaled; }
    static juce::Array<juce::Image>& pointerFrames (LookAndFeel& l) { return l.pointerFrames; }
    static int& pointerBoxPx (LookAndFeel& l) { return l.pointerBoxPx; }
    static juce::Image& pointerImage (LookAndFeel& l) { return l.pointerImage; }
    static kalvo::TextLine& valueLine (LookAndFeel& l) { return l.valueLine; }
    static kalvo::TextLine& modeLine (LookAndFeel& l) { return l.modeLine; }
    static juce::Image& glowLayer (LookAndFeel& l) { return l.glowLayer; }
    static juce::Image& faceLayer (LookAndFeel& l) { return l.faceLayer; }
    // The two face timings are writable too, so a test can set them directly.
    static double& lastFaceMs (LookAndFeel& l) { return l.lastFaceMs; }
    static double& faceCostMs (LookAndFeel& l) { return l.faceCostMs; }

    // These forward to private drawing steps with the arguments unchanged.
    static void rebuildPointerFrames (LookAndFeel& l, int ringSide) { l.rebuildPointerFrames (ringSide); }
    static void drawPointer (LookAndFeel& l, juce::Graphics& g, juce::Point<float> centre, float s, float pos, float phys)
    {
        l.drawPointer (g, centre, s, pos, phys);
    }
    static void drawSparks (LookAndFeel& l, juce::Graphics& g, juce::Point<float> centre, float s) { l.drawSparks (g, centre, s); }
    // sparkWeight is static, so it needs a Spark but no look-and-feel instance.
    static float sparkWeight (const kalvo::Spark& spark) { return LookAndFeel::sparkWeight (spark); }
};
