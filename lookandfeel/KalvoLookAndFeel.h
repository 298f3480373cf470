// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "lookandfeel/Art.h"
#include "lookandfeel/Palette.h"
#include "lookandfeel/Pointer.h"
#include "lookandfeel/Spark.h"
#include "lookandfeel/TextLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

struct KalvoLookAndFeelTestAccess;

namespace kalvo
{
/** KALVO's look: brass and leather art, glowing text. One instance per editor; the art and
    the font it draws with are process-wide and shared. */
class KalvoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The filter plan of one axis for one pair of lengths. Output j of a row is the sum over
        k < count[j] of weights[weightIndex[j] + k] * source[first[j] + k]. */
    struct Taps
    {
        std::vector<int> first;       ///< first contributing source sample of each output
        std::vector<int> count;       ///< number of contributing samples (below 1: output is 0)
        std::vector<float> weights;   ///< every output's weights, in output order
        std::vector<int> weightIndex; ///< position of each output's first weight
    };

    KalvoLookAndFeel();
    ~KalvoLookAndFeel() override;

    /** Mode buttons (those with a "mode" property) are brass plates; others as the base. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** Mode button labels: engraved, or lit with a glow when selected. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The amount knob from cached layers: lens and glow spots, sparks, text and rings, pointer.
        Always the fixed 260-degree sweep (the slider's angles are ignored); the mode name comes
        from the slider's "modeName" property. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** The pointer for a slider position, drawn straight into g from the two nearest frames
        (knob centre in g's coordinates, knob unit s, physical scale phys). Leaves opacity 1. */
    void drawIndex (juce::Graphics& g, juce::Point<float> centre, float s, float pos, float phys);

    /** Advances the sparks to a clock reading in milliseconds: moves and retires them and
        spawns new ones at sparkLevel. The first reading only starts the clock. */
    void stepSparksAt (double nowMs);

    /** A glowing text line at physical resolution, for a square text box of the knob: font
        height and vertical offset in knob units of s logical pixels, glow strength (0 = none),
        supersampling factor and physical scale. */
    static TextLine buildLine (const juce::String& text, float fontUnits, float offsetUnits, float s, int box,
                               juce::Colour colour, float glowStrength, int supersampling, float phys);

    /** The embedded typeface at a height in pixels. */
    static juce::Font brandFont (float height);

    /** Dot j of the dot scale around a centre, in units of the scale's design. */
    static void drawOneDot (juce::Graphics& g, juce::Point<float> centre, float unit, int j, bool lit);

    /** Lanczos-3 resampling in premultiplied float. Returns the source itself when it already
        has the size, a null image for a null source or an empty size, else a new software
        ARGB image. */
    static juce::Image resample (const juce::Image& source, int width, int height);

    /** The Lanczos-3 plan from sourceLength to destinationLength samples (empty unless both
        are at least 1); downscaling widens the kernel so that it also filters. */
    static Taps planTaps (int sourceLength, int destinationLength);

    /** Blurs the first byte of every pixel in place with three box passes approximating a
        Gaussian of the given sigma (pixels); meant for single-channel masks. */
    static void softenAlpha (juce::Image& image, float sigma);

    /** Live sparks in the lens, oldest first; the editor's timer only asks if there are any. */
    juce::Array<Spark> sparks;
    juce::Random rng;
    double lastSparkMs = 0.0;
    /** Spark spawn level, set by the editor's timer from the output level. */
    float sparkLevel = 0.0f;
    float sparkCredit = 0.0f;

private:
    friend struct ::KalvoLookAndFeelTestAccess;

    // Knob caches at physical resolution, each keyed by what its content depends on.
    int ringPx = 0;
    juce::Image ringBgScaled;
    juce::Image ringActiveScaled;
    juce::Array<juce::Image> pointerFrames;
    juce::Image lensScaled;
    int pointerBoxPx = 0;
    TextLine valueLine;
    TextLine modeLine;
    juce::Image pointerScratch;
    juce::Image pointerImage;
    juce::String pointerKey;
    juce::Image glowLayer;
    juce::Image faceLayer;
    juce::String glowKey;
    juce::String faceKey;
    double lastFaceMs = 0.0;
    double faceCostMs = 0.0;

public:
    /** The last knob paint skipped a face render that was due. */
    bool faceDeferred = false;

private:
    /** Glow spots lit at a position: none at the start, else at least two of 48. */
    static int glowCountFor (float pos);
    void rebuildSizeCaches (int ringSide);
    void renderGlow (int width, int height, float s, float pos, int glowCount, float phys);
    void renderFace (int width, int height, float s, float pos, const juce::String& modeName, float phys);

    void rebuildPointerFrames (int ringSide);
    /** The pointer from its cached image, re-rendered when the position or placement changes. */
    void drawPointer (juce::Graphics& g, juce::Point<float> centre, float s, float pos, float phys);

    void stepSparks();
    void drawSparks (juce::Graphics& g, juce::Point<float> centre, float s);
    /** A spark's opacity from its age and its distance from the centre. */
    static float sparkWeight (const Spark& spark);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KalvoLookAndFeel)
};
} // namespace kalvo
