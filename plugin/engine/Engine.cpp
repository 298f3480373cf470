// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/Engine.h"

#include "plugin/engine/HostChunks.h"
#include "plugin/engine/dsp/Dispatch.h"
#include "plugin/engine/dsp/Kernels.h"

namespace kalvo
{
namespace
{
// The band buffers and gain vectors hold maxBlockSize × 2 samples, and the crossover and
// compressors run at sampleRate × 2.
constexpr int oversamplingFactor = 2;
constexpr int maxEngineChannels = 2;

} // namespace

void Engine::prepare (double sampleRate, int maxBlockSize, int numChannels, Settings current)
{
    // Any layout of two or more channels runs as stereo. One channel, or even zero, runs as one
    // channel.
    engineChannels = numChannels >= maxEngineChannels ? maxEngineChannels : 1;

    // Blocks go through the oversampler in chunks of at most this, so a host block longer
    // than promised cannot overrun its storage; a prepared size of 0 still passes audio.
    hostChunkSize = juce::jmax (1, maxBlockSize);
    oversampler.prepare (engineChannels, hostChunkSize);

    // jmax keeps a negative size away from setSize. With a size of 0, the bands hold no samples,
    // so processChunk skips the split and only the oversampler runs.
    const auto oversampledBlockSize = juce::jmax (0, maxBlockSize) * oversamplingFactor;

    for (auto* band : { &lowBand, &midBand, &highBand })
    {
        band->setSize (engineChannels, oversampledBlockSize);
        band->clear();
    }

    // The gain vectors are sized here so that the audio thread never allocates.
    for (auto* gains : { &gainOuter, &gainMid, &wetShare })
        gains->assign (static_cast<size_t> (oversampledBlockSize), 0.0f);

    const auto oversampledRate = sampleRate * oversamplingFactor;
    crossover.prepare (oversampledRate);

    compressors.prepare (oversampledRate, oversampledBlockSize);

    smoothers.start (oversampledRate, current.mode, current.amount);
    voicingRule.reset();
    dsp::chooseTarget();
    prepared = true;
}

void Engine::process (juce::AudioBuffer<float>& buffer, Settings settings) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    processInHostChunks (buffer, prepared, engineChannels, static_cast<size_t> (hostChunkSize),
                         [&] (const Block& chunk) { processChunk (chunk, settings); });
}

void Engine::processChunk (const Block& hostBlock, Settings settings) noexcept
{
    const auto [mode, amount] = settings;

    // The compressor coefficients are recomputed only when update returns true, not on every
    // chunk.
    if (voicingRule.update (mode, amount))
        compressors.configure (voicing::voicingFor (mode, amount));

    oversampler.processUp (hostBlock);
    auto& upsampled = oversampler.upsampled();

    const auto numChannels = static_cast<int> (hostBlock.getNumChannels());
    // This is clamped to the band buffers' size, so the kernels never write past what prepare
    // allocated.
    const auto numSamples = juce::jmin (static_cast<int> (hostBlock.getNumSamples()) * oversamplingFactor, lowBand.getNumSamples());

    if (numChannels > 0 && numSamples > 0)
    {
        crossover.process (upsampled, lowBand, midBand, highBand, numChannels, numSamples);
        // The bands' sum overwrites the upsampled input in place. From here on, that buffer is the
        // dry signal the mix blends against, and after the mix it holds the result that
        // processDown reads.
        Crossover::sumBands (lowBand, midBand, highBand, upsampled, numChannels, numSamples);

        compressors.process (lowBand, midBand, highBand, numChannels, numSamples);
        // Targets are set once per chunk, just before saturateAndMix steps the smoothers over that
        // chunk's samples.
        smoothers.setTargets (mode, amount);
        saturateAndMix (numChannels, numSamples);
    }

    oversampler.processDown (hostBlock);
}

void Engine::saturateAndMix (int numChannels, int numSamples) noexcept
{
    const auto count = static_cast<size_t> (numSamples);

    // While any ramp runs, every smoother takes one step per sample, and all channels read the
    // same arrays, so the channels stay linked.
    if (smoothers.isSmoothing())
    {
        // One step of each smoother per sample, shared by the channels.
        for (size_t i = 0; i < count; ++i)
        {
            const auto gains = smoothers.next();
            gainOuter[i] = gains.outer;
            gainMid[i] = gains.mid;
            wetShare[i] = gains.wetShare;
        }
    }
    else
    {
        // With no ramp running, one step is enough, because every later step would return the same
        // gains. The arrays are still filled so the kernel always reads per-sample values.
        const auto gains = smoothers.next();
        std::fill_n (gainOuter.begin(), count, gains.outer);
        std::fill_n (gainMid.begin(), count, gains.mid);
        std::fill_n (wetShare.begin(), count, gains.wetShare);
    }

    // Further channels, should a layout ever bring them, keep the dry sum.
    for (int ch = 0; ch < juce::jmin (numChannels, maxEngineChannels); ++ch)
        dsp::saturateAndMix (lowBand.getReadPointer (ch), midBand.getReadPointer (ch), highBand.getReadPointer (ch),
                             oversampler.upsampled().getWritePointer (ch), gainOuter.data(), gainMid.data(), wetShare.data(),
                             count);
}
} // namespace kalvo
