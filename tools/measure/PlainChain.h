// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/engine/BandCompressors.h"
#include "plugin/engine/Crossover.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kalvo::measure
{
/** KALVO's chain without the oversampler: the same crossovers, compressors, drives,
    saturation and blend, all at the host rate. It exists only to show, beside the plug-in,
    what the 2x oversampling buys; the plug-in never runs it. The settings are fixed, so the
    drives never ramp. */
class PlainChain
{
public:
    PlainChain (double sampleRate, int mode, float amount);

    /** Processes the first one or two channels in place. */
    void process (juce::AudioBuffer<float>& buffer);

private:
    static constexpr int blockSize = 512;

    Crossover crossover;
    BandCompressors compressors;
    juce::AudioBuffer<float> dry, lowBand, midBand, highBand;
    /** The settled drives and wet share, the same at every sample. */
    std::vector<float> gainOuter, gainMid, wetShare;
};
} // namespace kalvo::measure
