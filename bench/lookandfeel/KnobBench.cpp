// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/ComponentProperties.h"
#include "lookandfeel/Geometry.h"
#include "plugin/engine/Modes.h"
#include "plugin/PluginProcessor.h"
#include "tests/lookandfeel/KalvoLookAndFeelTestAccess.h"

#include <benchmark/benchmark.h>

namespace
{
using Access = KalvoLookAndFeelTestAccess;

namespace geometry = kalvo::geometry;

// The knob as the editor lays it out in its window: 225 logical pixels square.
constexpr int knobSide = 225;
// The editor's timer repaints the lens square and this margin around it.
constexpr int lensAreaMargin = 2;

// none repaints the same position every time. face alternates between two positions that keep the
// glow count. glow alternates between two positions that change it.
enum class Render { none, face, glow };

/** One knob paint at a display scale, rendering nothing, the face layer or both layers. */
void knobPaint (benchmark::State& state, Render render, float phys)
{
    // Each run creates its own GUI initialiser, which lives until the run ends.
    const juce::ScopedJuceInitialiser_GUI juce;
    kalvo::KalvoLookAndFeel lnf;
    juce::Slider slider;
    // The slider carries the first mode's label as its mode name property.
    slider.getProperties().set (kalvo::properties::modeName, kalvo::modes::table.front().label);

    // At phys 2 the image is 450 pixels square. The paint still uses the 225-pixel logical size,
    // and the transform scales it up.
    const auto side = juce::roundToInt (knobSide * phys);
    juce::Image image (juce::Image::ARGB, side, side, true, juce::NativeImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (phys));

    // Positions that keep the glow count (0.30 and 0.301) or change it (0.30 and 0.60).
    const float positions[] = { 0.30f, render == Render::glow ? 0.60f : 0.301f };
    // One untimed paint before the loop, so no timed iteration is the first paint.
    lnf.drawRotarySlider (g, 0, 0, knobSide, knobSide, positions[0], 0.0f, 1.0f, slider);

    int turn = 0;
    for (auto _ : state)
    {
        Access::lastFaceMs (lnf) = 0.0; // past the throttle
        // turn is incremented before the modulo, so the timed positions go positions[1],
        // positions[0], positions[1], and so on.
        const auto pos = render == Render::none ? positions[0] : positions[++turn % 2];
        lnf.drawRotarySlider (g, 0, 0, knobSide, knobSide, pos, 0.0f, 1.0f, slider);
    }
}

/** The editor's timer repaint of the lens area with the lens full of sparks. */
void lensRepaintWithSparks (benchmark::State& state, float phys)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    HarloAudioProcessor processor;
    // The editor is owned here and destroyed at the end of the run.
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    // A reference dynamic_cast throws std::bad_cast if the editor's look-and-feel is not a
    // KalvoLookAndFeel.
    auto& lnf = dynamic_cast<kalvo::KalvoLookAndFeel&> (editor->getLookAndFeel());

    lnf.sparkLevel = 1.0f;
    // Twenty steps at 1000, 1100, … 2900 fill the lens with sparks before any timing starts.
    for (int step = 0; step < 20; ++step)
        lnf.stepSparksAt (1000.0 + 100.0 * step);

    // Keeps the last Slider child found. The code needs the editor to have at least one Slider
    // child, because knob is dereferenced below.
    juce::Component* knob = nullptr;
    for (auto* child : editor->getChildren())
        if (dynamic_cast<juce::Slider*> (child) != nullptr)
            knob = child;

    const auto knobBounds = knob->getBounds();
    // Scales lensSpan from the geometry's knob side to the laid-out knob's width. When the two
    // widths are equal, this is lensSpan rounded.
    const auto lens = juce::roundToInt (geometry::lensSpan * static_cast<float> (knobBounds.getWidth()) / geometry::knobSide);
    // The repaint area is the lens square grown by lensAreaMargin on every side and centred on the
    // knob.
    const auto lensArea = juce::Rectangle<int> (lens + 2 * lensAreaMargin, lens + 2 * lensAreaMargin).withCentre (knobBounds.getCentre());

    juce::Image image (juce::Image::ARGB, juce::roundToInt (geometry::windowWidth * phys), juce::roundToInt (geometry::windowHeight * phys), true, juce::NativeImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (phys));
    editor->paintEntireComponent (g, true);

    for (auto _ : state)
    {
        // sparkLevel is set back to 1 on every iteration, so each timed repaint starts with a full
        // lens.
        lnf.sparkLevel = 1.0f;
        // The saved state restores the clip after each iteration, so the reductions do not pile
        // up.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (lensArea);
        editor->paintEntireComponent (g, true);
    }
    // The spark count left after the loop is reported next to the timings.
    state.counters["sparks"] = static_cast<double> (lnf.sparks.size());
}
} // namespace

BENCHMARK_CAPTURE (knobPaint, noRender_scale1, Render::none, 1.0f)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (knobPaint, noRender_scale2, Render::none, 2.0f)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (knobPaint, faceRender_scale1, Render::face, 1.0f)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (knobPaint, faceRender_scale2, Render::face, 2.0f)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (knobPaint, glowRender_scale1, Render::glow, 1.0f)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (knobPaint, glowRender_scale2, Render::glow, 2.0f)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (lensRepaintWithSparks, scale1, 1.0f)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (lensRepaintWithSparks, scale2, 2.0f)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
