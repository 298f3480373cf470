// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/plugin/engine/ReferenceEngine.h"

#include "plugin/engine/HostChunks.h"
#include "tests/plugin/engine/Saturation.h"

namespace kalvo::test
{
namespace
{
// The stage count and the factor must agree: the band buffers, the crossover rate and the smoother
// rate all scale by the factor.
constexpr size_t oversamplingStages = 1; // 2 to the power 1: twice the host rate
constexpr int oversamplingFactor = 2;
// The band arrays in saturateAndMix have this fixed size, so the engine runs in mono or stereo
// only.
constexpr int maxEngineChannels = 2;
constexpr float lowMidCrossoverHz = 200.0f;
constexpr float midHighCrossoverHz = 2500.0f;

// The same configuration as the oversampler the kernel is compared with, so both have the same
// latency.
std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (int channels)
{
    return std::make_unique<juce::dsp::Oversampling<float>> (static_cast<size_t> (channels),
                                                             oversamplingStages,
                                                             juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                             true,
                                                             false);
}

void configure (juce::dsp::Compressor<float>& compressor, const voicing::CompressorSettings& settings)
{
    compressor.setThreshold (settings.thresholdDb);
    compressor.setRatio (settings.ratio);
    compressor.setAttack (settings.attackMs);
    compressor.setRelease (settings.releaseMs);
}
} // namespace

// The latency comes from a throwaway mono oversampler, so getLatencySamples is valid before
// prepare has run.
ReferenceEngine::ReferenceEngine()
    : latencySamples (juce::roundToInt (makeOversampler (1)->getLatencyInSamples()))
{
}

void ReferenceEngine::prepare (double sampleRate, int maxBlockSize, int numChannels, Settings current)
{
    // Two or more host channels run in stereo; one, zero or a negative count runs in mono.
    engineChannels = numChannels >= maxEngineChannels ? maxEngineChannels : 1;

    // Replaced on every prepare, which drops the previous oversampler's state along with it.
    oversampling = makeOversampler (engineChannels);

    // Blocks go through the oversampler in chunks of at most this, so a host block longer
    // than promised cannot overrun its storage; a prepared size of 0 still passes audio.
    hostChunkSize = juce::jmax (1, maxBlockSize);
    oversampling->initProcessing (static_cast<size_t> (hostChunkSize));
    oversampling->reset();

    // Twice the promised host block, e.g. 512 becomes 1024. With maxBlockSize 0 the bands hold no
    // samples, so processOversampled skips the band work and passes the upsampled signal through.
    const auto oversampledBlockSize = maxBlockSize * oversamplingFactor;

    for (auto* band : { &lowBand, &midBand, &highBand })
    {
        band->setSize (engineChannels, oversampledBlockSize);
        band->clear();
    }

    // Everything after the upsampler runs at twice the host rate: 48000 Hz becomes 96000 Hz.
    const auto oversampledRate = sampleRate * oversamplingFactor;
    const juce::dsp::ProcessSpec oversampledSetup { oversampledRate,
                                                    static_cast<juce::uint32> (juce::jmax (0, oversampledBlockSize)),
                                                    static_cast<juce::uint32> (engineChannels) };

    using FilterType = juce::dsp::LinkwitzRileyFilterType;
    const std::array<std::tuple<juce::dsp::LinkwitzRileyFilter<float>*, FilterType, float>, 4> crossovers { {
        { &lowLowpass, FilterType::lowpass, lowMidCrossoverHz },
        { &midHighpass, FilterType::highpass, lowMidCrossoverHz },
        { &midLowpass, FilterType::lowpass, midHighCrossoverHz },
        { &highHighpass, FilterType::highpass, midHighCrossoverHz },
    } };

    for (const auto& [filter, type, cutoff] : crossovers)
    {
        filter->prepare (oversampledSetup);
        filter->setType (type);
        filter->setCutoffFrequency (cutoff);
        // Clears filter state left by an earlier preparation, since prepare alone may keep it.
        filter->reset();
    }

    for (auto* compressor : { &lowCompressor, &midCompressor, &highCompressor })
    {
        compressor->prepare (oversampledSetup);
        compressor->reset();
    }

    // Started at the current settings so the first block does not glide in from elsewhere, and at
    // the oversampled rate because the smoothers step once per oversampled sample.
    smoothers.start (oversampledRate, current.mode, current.amount);
    // Reset so the settings of an earlier preparation do not decide whether the next block
    // reconfigures the compressors.
    voicingRule.reset();
}

void ReferenceEngine::process (juce::AudioBuffer<float>& buffer, Settings settings) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    // The chunking helper is told whether prepare has run (the oversampler exists) and calls
    // processChunk on slices of at most hostChunkSize samples.
    processInHostChunks (buffer, oversampling != nullptr, engineChannels, static_cast<size_t> (hostChunkSize),
                         [&] (const Block& chunk) { processChunk (chunk, settings); });
}

void ReferenceEngine::processChunk (Block hostBlock, Settings settings) noexcept
{
    processOversampled (hostBlock, settings);
    // The downsampler reads its own oversampled buffer, which processOversampled modified through
    // the returned block, and writes back into the host chunk in place.
    oversampling->processSamplesDown (hostBlock);
}

juce::dsp::AudioBlock<float> ReferenceEngine::processOversampled (const Block& hostBlock, Settings settings) noexcept
{
    const auto [mode, amount] = settings;

    // Compressors are reconfigured only when the rule reports a change, and before upsampling, so
    // new settings take effect from this chunk.
    if (voicingRule.update (mode, amount))
    {
        const auto voicing = voicing::voicingFor (mode, amount);
        configure (lowCompressor, voicing.low);
        configure (midCompressor, voicing.mid);
        configure (highCompressor, voicing.high);
    }

    auto upsampled = oversampling->processSamplesUp (hostBlock);

    // Clamped to the band buffers so a larger upsampled block cannot write past them; the extra
    // samples then stay as the upsampler left them.
    const auto numChannels = juce::jmin (upsampled.getNumChannels(), static_cast<size_t> (lowBand.getNumChannels()));
    const auto numSamples = juce::jmin (upsampled.getNumSamples(), static_cast<size_t> (lowBand.getNumSamples()));

    if (numChannels > 0 && numSamples > 0)
    {
        splitIntoBands (upsampled, numChannels, numSamples);
        // Targets are set once per chunk, before the per-sample steps in saturateAndMix move
        // towards them.
        smoothers.setTargets (mode, amount);
        saturateAndMix (upsampled, numChannels, numSamples);
    }

    return upsampled;
}
/** Fills the bands from the upsampled block, splits them, leaves the dry sum of the
    uncompressed bands in the upsampled block and compresses the bands. */
void ReferenceEngine::splitIntoBands (const Block& upsampled, size_t numChannels, size_t numSamples) noexcept
{
    // A view of only the channels and samples in use, so the filters and compressors do not
    // process stale samples beyond them.
    const auto bandBlock = [numChannels, numSamples] (juce::AudioBuffer<float>& band)
    { return Block (band).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples); };

    auto low = bandBlock (lowBand);
    auto mid = bandBlock (midBand);
    auto high = bandBlock (highBand);
    const auto count = static_cast<int> (numSamples);

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        const auto* input = upsampled.getChannelPointer (ch);
        juce::FloatVectorOperations::copy (low.getChannelPointer (ch), input, count);
        juce::FloatVectorOperations::copy (mid.getChannelPointer (ch), input, count);
        juce::FloatVectorOperations::copy (high.getChannelPointer (ch), input, count);
    }

    using Context = juce::dsp::ProcessContextReplacing<float>;
    lowLowpass.process (Context (low));
    midHighpass.process (Context (mid));
    // The mid band passes through the highpass and then the lowpass on the same buffer.
    midLowpass.process (Context (mid));
    highHighpass.process (Context (high));

    // The dry signal is the sum of the filtered bands taken before compression, not the raw
    // upsampled input, so this loop must come before the compressors run.
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* dry = upsampled.getChannelPointer (ch);
        juce::FloatVectorOperations::copy (dry, low.getChannelPointer (ch), count);
        juce::FloatVectorOperations::add (dry, mid.getChannelPointer (ch), count);
        juce::FloatVectorOperations::add (dry, high.getChannelPointer (ch), count);
    }

    lowCompressor.process (Context (low));
    midCompressor.process (Context (mid));
    highCompressor.process (Context (high));
}

void ReferenceEngine::saturateAndMix (Block& upsampled, size_t numChannels, size_t numSamples) noexcept
{
    // Further channels, should a layout ever bring them, keep the dry sum.
    const auto chans = juce::jmin (numChannels, static_cast<size_t> (maxEngineChannels));

    std::array<const float*, maxEngineChannels> low {}, mid {}, high {};
    std::array<float*, maxEngineChannels> mix {};

    for (size_t ch = 0; ch < chans; ++ch)
    {
        low[ch] = lowBand.getReadPointer (static_cast<int> (ch));
        mid[ch] = midBand.getReadPointer (static_cast<int> (ch));
        high[ch] = highBand.getReadPointer (static_cast<int> (ch));
        mix[ch] = upsampled.getChannelPointer (ch);
    }

    // Sample-outer, channel-inner order lets both channels share one smoother step; swapping the
    // loops would advance the smoothers twice per sample in stereo.
    for (size_t i = 0; i < numSamples; ++i)
    {
        // One step of each smoother per sample, shared by the channels.
        const auto gains = smoothers.next();

        for (size_t ch = 0; ch < chans; ++ch)
        {
            mix[ch][i] = saturateAndMixSample (low[ch][i], mid[ch][i], high[ch][i], mix[ch][i], gains.outer, gains.mid, gains.wetShare);
        }
    }
}
} // namespace kalvo::test
