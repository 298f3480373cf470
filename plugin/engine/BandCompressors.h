// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/engine/Voicing.h"
#include "plugin/engine/dsp/Kernels.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace kalvo
{
/** The low, mid and high band compressors: the framework compressor's equations and
    coefficients (peak ballistics, threshold, ratio, no make-up gain), each channel with
    its own envelope, the power law computed as a vector exponential of a logarithm. */
class BandCompressors
{
public:
    static constexpr int maxChannels = 2;

    BandCompressors();

    /** Clears the envelopes and recomputes the coefficients for the oversampled rate. */
    void prepare (double sampleRate, int maxSamples);
    void configure (const voicing::BandVoicing& voicing) noexcept;

    /** Compresses the first numSamples of each band channel in place. */
    void process (juce::AudioBuffer<float>& low, juce::AudioBuffer<float>& mid, juce::AudioBuffer<float>& high,
                  int numChannels, int numSamples) noexcept;

private:
    dsp::CompressorCoefficients coefficientsFor (const voicing::CompressorSettings& settings) const noexcept;

    double envelopeExponent = 0.0;
    voicing::BandVoicing current;
    std::array<dsp::CompressorCoefficients, 3> bands {};
    /** Band b, channel c at b x maxChannels + c. */
    std::array<float, dsp::maxCompressedSignals> envelopes {};
    juce::AudioBuffer<float> envelopeScratch;
};
} // namespace kalvo
