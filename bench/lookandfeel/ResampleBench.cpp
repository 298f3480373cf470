// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/Geometry.h"
#include "lookandfeel/KalvoLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
using LookAndFeel = kalvo::KalvoLookAndFeel;
namespace geometry = kalvo::geometry;

// Target sizes as the editor asks for them: the window, and the knob's rings and lens at the
// knob's 225 pixels, at display scales 1 and 2.
void resampleArt (benchmark::State& state, const juce::Image& (*art)(), int width, int height)
{
    // Art images are decoded once, on first call, so the decode happens here and outside the timed
    // loop.
    const auto& source = art();

    for (auto _ : state)
        benchmark::DoNotOptimize (LookAndFeel::resample (source, width, height));
}

void planBackgroundTaps (benchmark::State& state)
{
    // Times only the tap planning for the step from the background art's height to the window's
    // height.
    for (auto _ : state)
        benchmark::DoNotOptimize (LookAndFeel::planTaps (geometry::backgroundHeight, geometry::windowHeight));
}

void softenHalo (benchmark::State& state)
{
    // The cleared single-channel image is softened in place, so each iteration softens the
    // previous iteration's result.
    juce::Image halo (juce::Image::SingleChannel, 440, 160, true, juce::SoftwareImageType());

    for (auto _ : state)
        LookAndFeel::softenAlpha (halo, 2.5f);
}
} // namespace

// The names give the target pixel size: the window at scale 1 and at scale 2.
BENCHMARK_CAPTURE (resampleArt, background_405x540, kalvo::Art::background, geometry::windowWidth, geometry::windowHeight)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, background_810x1080, kalvo::Art::background, 2 * geometry::windowWidth, 2 * geometry::windowHeight)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
// The ring sizes 216 and 432, and the lens sizes 177 and 354, are the same targets at display
// scales 1 and 2.
BENCHMARK_CAPTURE (resampleArt, ringBg_216, kalvo::Art::ringBg, 216, 216)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, ringBg_432, kalvo::Art::ringBg, 432, 432)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, ringActive_216, kalvo::Art::ringActive, 216, 216)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, ringActive_432, kalvo::Art::ringActive, 432, 432)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, lens_177, kalvo::Art::lens, 177, 177)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, lens_354, kalvo::Art::lens, 354, 354)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK (planBackgroundTaps)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK (softenHalo)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
