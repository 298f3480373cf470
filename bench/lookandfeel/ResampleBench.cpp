#include "lookandfeel/KalvoLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
using LookAndFeel = kalvo::KalvoLookAndFeel;

// Target sizes as the editor asks for them: the window at 405 x 540 logical pixels and the
// knob's ring side roundToInt (241.5296 * 225 / 251.5296 * scale), at display scales 1 and 2.
void resampleArt (benchmark::State& state, const juce::Image& (*art)(), int width, int height)
{
    const auto& source = art();

    for (auto _ : state)
        benchmark::DoNotOptimize (LookAndFeel::resample (source, width, height));
}

void planBackgroundTaps (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (LookAndFeel::planTaps (1800, 540));
}

void softenHalo (benchmark::State& state)
{
    juce::Image halo (juce::Image::SingleChannel, 440, 160, true, juce::SoftwareImageType());

    for (auto _ : state)
        LookAndFeel::softenAlpha (halo, 2.5f);
}
} // namespace

BENCHMARK_CAPTURE (resampleArt, background_405x540, kalvo::Art::background, 405, 540)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, background_810x1080, kalvo::Art::background, 810, 1080)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, ringBg_216, kalvo::Art::ringBg, 216, 216)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, ringBg_432, kalvo::Art::ringBg, 432, 432)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, ringActive_216, kalvo::Art::ringActive, 216, 216)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, ringActive_432, kalvo::Art::ringActive, 432, 432)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, lens_177, kalvo::Art::lens, 177, 177)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (resampleArt, lens_354, kalvo::Art::lens, 354, 354)->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK (planBackgroundTaps)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
BENCHMARK (softenHalo)->Unit (benchmark::kMicrosecond)->Repetitions (7)->ReportAggregatesOnly (true);
