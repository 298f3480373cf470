// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/engine/BandCompressors.h"
#include "plugin/engine/Crossover.h"
#include "plugin/engine/DriveSmoothers.h"
#include "plugin/engine/HalfBandOversampler.h"
#include "plugin/engine/Voicing.h"

#include <juce_dsp/juce_dsp.h>

namespace kalvo
{
/** The parameters as the engine reads them, once per block. */
struct Settings
{
    int mode;
    float amount;
};

/** The signal chain: 2x oversampling, three-band split, per-mode compression, saturation,
    blend with the dry bands. */
class Engine
{
public:
    Engine() = default;

    /** Allocates everything the audio thread needs and resets all filter state; the
        smoothers start at the current settings without a ramp. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels, Settings current);

    /** Processes the first one or two channels in place; silence while unprepared. */
    void process (juce::AudioBuffer<float>& buffer, Settings settings) noexcept;

    /** Host samples from input to output: known from the filter design, prepared or not. */
    int getLatencySamples() const noexcept { return oversampler.getLatencySamples(); }

private:
    using Block = juce::dsp::AudioBlock<float>;

    void processChunk (const Block& hostBlock, Settings settings) noexcept;
    void saturateAndMix (int numChannels, int numSamples) noexcept;

    HalfBandOversampler oversampler;
    Crossover crossover;
    BandCompressors compressors;

    juce::AudioBuffer<float> lowBand, midBand, highBand;
    /** Per oversampled sample: the smoothed drives and wet share, shared by the channels. */
    std::vector<float> gainOuter, gainMid, wetShare;

    bool prepared = false;
    int engineChannels = 2;
    int hostChunkSize = 0;

    DriveSmoothers smoothers;
    voicing::VoicingRule voicingRule;

    JUCE_DECLARE_NON_COPYABLE (Engine)
};
} // namespace kalvo
