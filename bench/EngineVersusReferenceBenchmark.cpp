// SPDX-License-Identifier: AGPL-3.0-or-later
// The vector engine beside the framework-class chain it replaced, stereo 48 kHz, block
// 512, in one run: the framework chain once, the engine once per SIMD target this machine
// can dispatch to, forced. Counter ms_per_s: CPU milliseconds per second of audio.
#include "BenchCounters.h"
#include "plugin/engine/Engine.h"
#include "plugin/engine/dsp/Dispatch.h"
#include "tests/plugin/engine/ReferenceEngine.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int channels = 2;
constexpr int blockSize = 512;
constexpr kalvo::Settings settings { 1, 0.7f };

using kalvo::bench::Signal;

template <typename EngineType>
void runChain (benchmark::State& state, Signal signal)
{
    EngineType engine;
    engine.prepare (rate, blockSize, channels, settings);

    kalvo::bench::timeBlocks (state, signal, channels, blockSize, rate, [&] (juce::AudioBuffer<float>& buffer) { engine.process (buffer, settings); });
}

void registerAll()
{
    for (const auto signal : { Signal::noise, Signal::silenceAfterLoudInput })
    {
        const std::string suffix = signal == Signal::noise ? "/noise" : "/silence";
        benchmark::RegisterBenchmark (("chain/framework" + suffix).c_str(), [signal] (benchmark::State& state)
                                      { runChain<kalvo::test::ReferenceEngine> (state, signal); });

        for (const auto target : kalvo::dsp::availableTargets())
            benchmark::RegisterBenchmark (("chain/engine/" + kalvo::dsp::targetName (target) + suffix).c_str(), [signal, target] (benchmark::State& state)
                                          {
                                              kalvo::dsp::forceTarget (target);
                                              runChain<kalvo::Engine> (state, signal);
                                              kalvo::dsp::forceTarget (0);
                                          });
    }
}

const int registered = (registerAll(), 0);
} // namespace
