// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace kalvo::bench
{
/** Uniform noise at full scale. */
inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);
}

/** rtf: seconds of audio per CPU second; ns_per_sample: CPU time per host sample frame;
    ms_per_s: CPU milliseconds per second of audio. */
inline void setAudioCounters (benchmark::State& state, int blockSize, double rate)
{
    const auto audioSeconds = blockSize / rate;
    state.counters["rtf"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns_per_sample"] = benchmark::Counter (blockSize * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["ms_per_s"] = benchmark::Counter (audioSeconds * 1.0e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

enum class Signal
{
    noise,
    silenceAfterLoudInput
};

/** Times blocks of noise, or of silence, after one second of loud input has gone through:
    silence then decays through the filter and compressor states, where denormal numbers
    would appear if they were not flushed. process (buffer) runs one block in place. */
template <typename Process>
void timeBlocks (benchmark::State& state, Signal signal, int channels, int blockSize, double rate, Process&& process)
{
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::Random random (1);

    for (int block = 0; block < static_cast<int> (rate) / blockSize; ++block)
    {
        fillNoise (buffer, random);
        process (buffer);
    }

    fillNoise (buffer, random);
    const auto source = buffer;

    for (auto _ : state)
    {
        if (signal == Signal::noise)
            buffer.makeCopyOf (source, true);
        else
            buffer.clear();

        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setAudioCounters (state, blockSize, rate);
}
} // namespace kalvo::bench
