// SPDX-License-Identifier: AGPL-3.0-or-later
// The editor's cost to open (construction plus first paint) and to repaint when nothing
// changed, at physical scales 1 and 2.
#include "lookandfeel/Geometry.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void paint (juce::Component& editor, juce::Image& target, float scale)
{
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (scale));
    editor.paintEntireComponent (g, true);
}

juce::Image targetFor (float scale)
{
    return { juce::Image::ARGB, juce::roundToInt (kalvo::geometry::windowWidth * scale), juce::roundToInt (kalvo::geometry::windowHeight * scale), true };
}

void openEditor (benchmark::State& state)
{
    const auto scale = static_cast<float> (state.range (0));
    auto target = targetFor (scale);
    HarloAudioProcessor processor;

    for (auto _ : state)
    {
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        paint (*editor, target, scale);
    }
}

void repaintUnchanged (benchmark::State& state)
{
    const auto scale = static_cast<float> (state.range (0));
    auto target = targetFor (scale);
    HarloAudioProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    paint (*editor, target, scale);

    for (auto _ : state)
        paint (*editor, target, scale);
}

// Registered first, so its single run is the process's first editor: art decoded, font loaded.
BENCHMARK (openEditor)->Name ("openEditorColdProcess")->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (openEditor)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (repaintUnchanged)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace
