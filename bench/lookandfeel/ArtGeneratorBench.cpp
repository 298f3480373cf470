// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ArtSet.h"
#include "Background.h"
#include "KnobArt.h"

#include <benchmark/benchmark.h>

namespace
{
// The whole set, as the build draws it, and its two largest images on their own.
void drawArtSet (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (artgen::renderArtSet (KALVO_FONT_FILE));
}

void drawBackground (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (artgen::renderBackground (KALVO_FONT_FILE));
}

void drawRingBackground (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (artgen::renderRingBackground());
}
} // namespace

BENCHMARK (drawArtSet)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true);
BENCHMARK (drawBackground)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true);
BENCHMARK (drawRingBackground)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true);
