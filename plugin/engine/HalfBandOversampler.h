// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/engine/dsp/Kernels.h"

#include <juce_dsp/juce_dsp.h>

namespace kalvo
{
/** 2x up- and downsampling with the framework's maximum-quality equiripple half-band FIR
    filters, designed by the framework, run as block polyphase filters. The output is
    identical to the framework's oversampler, sample for sample. */
class HalfBandOversampler
{
public:
    HalfBandOversampler();

    /** Host samples from input to output, rounded: known from the filter design alone. */
    int getLatencySamples() const noexcept;

    void prepare (int numChannels, int maxBlockSize);
    void reset() noexcept;

    /** Upsamples each channel of the block into the oversampled storage. */
    void processUp (const juce::dsp::AudioBlock<float>& hostBlock) noexcept;

    /** The oversampled storage: the first 2 x the last block's samples are valid. */
    juce::AudioBuffer<float>& upsampled() noexcept { return oversampled; }

    /** Downsamples the oversampled storage into each channel of the block. */
    void processDown (const juce::dsp::AudioBlock<float>& hostBlock) noexcept;

private:
    /** One half-band filter of the framework's design, holding the coefficients the
        kernels take. */
    struct Filter
    {
        explicit Filter (juce::dsp::FIR::Coefficients<float>::Ptr design);

        std::vector<float> even;
        size_t order;
        dsp::HalfBandCoefficients coefficients;
    };

    Filter up, down;
    size_t oddDelay;
    juce::AudioBuffer<float> oversampled;
    /** Per channel: earlier samples in front of the block's new ones. */
    juce::AudioBuffer<float> upInput, downEven, downOdd;

    JUCE_DECLARE_NON_COPYABLE (HalfBandOversampler)
};
} // namespace kalvo
