// SPDX-License-Identifier: AGPL-3.0-or-later
// CPU cost of processBlock across host rates, layouts, block sizes and signals.
// Counters as in BenchCounters.h.
#include "BenchCounters.h"
#include "plugin/engine/Modes.h"
#include "plugin/state/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using kalvo::bench::Signal;

// Benchmark arguments are integers, so the host rate is passed as an index into this array rather
// than as the rate itself.
constexpr std::array<double, 3> rates { 44100.0, 48000.0, 96000.0 };

// Sets up one processor with matching input and output layouts, "Perc" mode at amount 0.7, and the
// given rate and block size. It then times processBlock through timeBlocks and labels the run, for
// example "44.1 kHz mono silence" for index 0, one channel and the silence signal.
void processBlock (benchmark::State& state)
{
    const auto rate = rates[static_cast<size_t> (state.range (0))];
    const auto channels = static_cast<int> (state.range (1));
    const auto blockSize = static_cast<int> (state.range (2));
    // allCases writes the signal as the enum's integer, and this cast turns it back.
    const auto signal = static_cast<Signal> (state.range (3));

    HarloAudioProcessor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setBusesLayout ({ { set }, { set } });
    kalvo::params::setPlainValue (processor.apvts, kalvo::params::modeId, static_cast<float> (kalvo::modes::indexOf ("Perc")));
    kalvo::params::setPlainValue (processor.apvts, kalvo::params::amountId, 0.7f);
    // The rate and block size are set on the processor first, and prepareToPlay is called after.
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    // The MIDI buffer is never filled, so every block runs without events.
    kalvo::bench::timeBlocks (state, signal, channels, blockSize, rate, [&] (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); });
    // juce::String (rate / 1000.0, 1) keeps one decimal place: 48000 gives "48.0" and 96000 gives
    // "96.0".
    state.SetLabel (juce::String (rate / 1000.0, 1).toStdString() + " kHz " + (channels == 1 ? "mono" : "stereo")
                    + (signal == Signal::noise ? " noise" : " silence"));
}

// 3 rates × 2 channel counts × 7 block sizes × 2 signals gives 84 runs, and each is named with the
// four argument names.
void allCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "channels", "block", "signal" });
    for (int rate = 0; rate < static_cast<int> (rates.size()); ++rate)
        for (const auto channels : { 1, 2 })
            for (const auto block : { 32, 64, 128, 256, 512, 1024, 2048 })
                for (const auto signal : { Signal::noise, Signal::silenceAfterLoudInput })
                    benchmark->Args ({ rate, channels, block, static_cast<int> (signal) });
}

BENCHMARK (processBlock)->Apply (allCases);
} // namespace
