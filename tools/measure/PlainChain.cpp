// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/measure/PlainChain.h"

#include "plugin/engine/dsp/Dispatch.h"
#include "plugin/engine/dsp/Kernels.h"

namespace kalvo::measure
{
PlainChain::PlainChain (double sampleRate, int mode, float amount)
{
    // Called first, before the crossover, the compressors or saturateAndMix below run any of the
    // dsp kernels.
    dsp::chooseTarget();
    crossover.prepare (sampleRate);
    // The compressors are prepared for blockSize, the longest run that process ever hands them.
    compressors.prepare (sampleRate, blockSize);
    compressors.configure (voicing::voicingFor (mode, amount));

    // Every work buffer is sized once here for maxChannels by blockSize, so process never
    // allocates: each run it copies in is at most blockSize long.
    for (auto* band : { &dry, &lowBand, &midBand, &highBand })
        band->setSize (BandCompressors::maxChannels, blockSize);

    const auto drives = voicing::drivesFor (mode, amount);
    // Filled with one value per sample because the settings never change; drives.extra scales both
    // drives alike.
    gainOuter.assign (static_cast<size_t> (blockSize), drives.outer * drives.extra);
    gainMid.assign (static_cast<size_t> (blockSize), drives.mid * drives.extra);
    wetShare.assign (static_cast<size_t> (blockSize), amount);
}

void PlainChain::process (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;
    // Channels beyond maxChannels are left in the buffer as they came in.
    const auto channels = juce::jmin (buffer.getNumChannels(), BandCompressors::maxChannels);

    // Works in runs of at most blockSize: 1200 samples go through as 512, 512 and 176.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        for (int ch = 0; ch < channels; ++ch)
            dry.copyFrom (ch, 0, buffer, ch, start, length);

        crossover.process (dry, lowBand, midBand, highBand, channels, length);
        // Called before the compressors touch the bands, so what it reads from them is the split
        // as the crossover left it.
        Crossover::sumBands (lowBand, midBand, highBand, dry, channels, length);

        compressors.process (lowBand, midBand, highBand, channels, length);

        for (int ch = 0; ch < channels; ++ch)
        {
            // Reads the three compressed bands and writes the saturated, blended result into dry,
            // which is then copied back over the same span of the caller's buffer.
            dsp::saturateAndMix (lowBand.getReadPointer (ch), midBand.getReadPointer (ch), highBand.getReadPointer (ch),
                                 dry.getWritePointer (ch), gainOuter.data(), gainMid.data(), wetShare.data(),
                                 static_cast<size_t> (length));
            buffer.copyFrom (ch, start, dry, ch, 0, length);
        }
    }
}
} // namespace kalvo::measure
