// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/state/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace kalvo::test
{
// Sets a parameter by its plain value through params::setPlainValue, so callers pass values such
// as mode 3 rather than the normalized 0.75.
inline void setRaw (HarloAudioProcessor& processor, const char* id, float raw)
{
    params::setPlainValue (processor.apvts, id, raw);
}

/** Sets the layout, mode and amount, then prepares as a host does. */
inline void prepare (HarloAudioProcessor& processor, double rate, int blockSize, int channels = 2)
{
    // A channel count of 1 gives mono; every other count, not only 2, gives stereo.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The layout is set before the rate, the block size and prepareToPlay, so preparing sees the
    // final channel count.
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

/** Deterministic white noise at the given peak. */
inline juce::AudioBuffer<float> noise (int channels, int samples, float peak, juce::int64 seed = 1)
{
    // The same seed always gives the same samples. nextFloat lies in [0, 1), so each sample lies
    // in [-peak, peak).
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, peak * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** Processes a long signal in host blocks of the given size, in place. */
inline void processInBlocks (HarloAudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
        // The view points into the signal's own channels at the offset, so processing writes
        // straight back into the signal. For example, 1000 samples in blocks of 256 run as 256,
        // 256, 256 and 232.
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        processor.processBlock (view, midi);
    }
}

/** The same for an engine with fixed settings. */
template <typename EngineType>
void processInBlocks (EngineType& engine, juce::AudioBuffer<float>& signal, int blockSize, kalvo::Settings settings)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        // The same settings are passed unchanged to every block.
        engine.process (view, settings);
    }
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
            return false;
    return true;
}
} // namespace kalvo::test
