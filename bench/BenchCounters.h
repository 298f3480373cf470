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
} // namespace kalvo::bench
