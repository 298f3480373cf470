// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/engine/Engine.h"

#include <juce_dsp/juce_dsp.h>

namespace kalvo::test
{
/** The straightforward chain on the framework's oversampler, crossover filters and
    compressors, one stage after another over whole blocks: the oracle the engine is
    compared with. Its state is public so tests can check the chain's rules directly. */
class ReferenceEngine
{
public:
    ReferenceEngine();

    void prepare (double sampleRate, int maxBlockSize, int numChannels, Settings current);
    void process (juce::AudioBuffer<float>& buffer, Settings settings) noexcept;
    int getLatencySamples() const noexcept { return latencySamples; }

    /** Runs one block up to, not including, the downsampler; returns the oversampled mix. */
    juce::dsp::AudioBlock<float> processOversampled (const juce::dsp::AudioBlock<float>& hostBlock, Settings settings) noexcept;

    using Block = juce::dsp::AudioBlock<float>;

    void processChunk (Block hostBlock, Settings settings) noexcept;
    void splitIntoBands (const Block& upsampled, size_t numChannels, size_t numSamples) noexcept;
    void saturateAndMix (Block& upsampled, size_t numChannels, size_t numSamples) noexcept;

    juce::dsp::LinkwitzRileyFilter<float> lowLowpass, midHighpass, midLowpass, highHighpass;
    juce::dsp::Compressor<float> lowCompressor, midCompressor, highCompressor;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    juce::AudioBuffer<float> lowBand, midBand, highBand;
    int engineChannels = 2;
    int hostChunkSize = 0;
    int latencySamples = 0;

    DriveSmoothers smoothers;
    voicing::VoicingRule voicingRule;
};
} // namespace kalvo::test
