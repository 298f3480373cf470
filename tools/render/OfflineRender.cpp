// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/OfflineRender.h"

#include "plugin/state/Parameters.h"
#include "plugin/state/StateBlock.h"

namespace kalvo::offline
{
namespace
{
/** Samples beyond full scale, as an integer writer clips them. */
juce::int64 countOvers (const juce::AudioBuffer<float>& block, int start, int frames)
{
    // Every channel is counted over the given stretch. Only magnitudes strictly above 1.0 count,
    // so a sample at exactly ±1.0 is not an over.
    juce::int64 overs = 0;
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* samples = block.getReadPointer (ch, start);
        overs += std::count_if (samples, samples + frames, [] (float x) { return std::abs (x) > 1.0f; });
    }
    return overs;
}
} // namespace

OfflineRenderer::OfflineRenderer (const RenderSettings& renderSettings)
    : settings (renderSettings)
{
}

// The order is layout, then the saved state, then mode and amount so they override what the state
// held. Rate and block size come last, so prepareToPlay runs with the settings already in place.
void prepareProcessor (HarloAudioProcessor& processor, const RenderSettings& settings, int channels, double sampleRate)
{
    // Any channel count other than 1 gets stereo, on both the input and output buses.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setBusesLayout ({ { set }, { set } });

    if (settings.state.has_value())
        processor.setStateInformation (settings.state->getData(), static_cast<int> (settings.state->getSize()));

    if (settings.mode.has_value())
        params::setPlainValue (processor.apvts, params::modeId, static_cast<float> (*settings.mode));

    if (settings.amount.has_value())
        params::setPlainValue (processor.apvts, params::amountId, *settings.amount);

    processor.setRateAndBufferSizeDetails (sampleRate, settings.blockSize);
    processor.prepareToPlay (sampleRate, settings.blockSize);
}

// The block loop shared by every render form. read fills a block, the processor runs on it in
// place, and write takes what is left once the latency is skipped. Resources are released however
// the loop ends.
bool OfflineRenderer::run (int channels, double sampleRate, juce::int64 inputLength, const BlockSource& read, const BlockSink& write, const ProgressCallback& progress)
{
    prepareProcessor (processor, settings, channels, sampleRate);

    // The input is followed by enough silence to flush the latency out.
    const auto latency = settings.trimLatency ? processor.getLatencySamples() : 0;
    // Example: 1000 input samples with a latency of 64 run 1064 samples through the processor. The
    // first 64 output samples are dropped, so 1000 are written.
    const auto totalLength = inputLength + latency;

    // Allocated once at full block size. Each block below only views its first length samples, so
    // nothing is allocated per block.
    juce::AudioBuffer<float> storage (channels, settings.blockSize);
    juce::MidiBuffer midi;
    auto ok = true;

    for (juce::int64 start = 0; ok && start < totalLength; start += settings.blockSize)
    {
        if (stopRequested != nullptr && stopRequested->load (std::memory_order_relaxed))
        {
            ok = false;
            break;
        }

        // The last block may be short: with blockSize 512 and totalLength 1064, the blocks are
        // 512, 512 and 40 samples.
        const auto length = static_cast<int> (std::min<juce::int64> (settings.blockSize, totalLength - start));
        // The part of the block still inside the input. With inputLength 1000, the block at 512
        // gets 488 frames and the block at 1024 gets 0, which leaves it as pure flushing silence.
        const auto inputFrames = static_cast<int> (std::clamp<juce::int64> (inputLength - start, 0, length));
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, length);
        // Cleared every time, so frames past inputFrames are silence rather than the previous
        // block's output.
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::clear (block.getWritePointer (ch), length);

        // A block lying wholly in the tail is never read.
        ok = inputFrames == 0 || read (block, start, inputFrames);
        if (! ok)
            break;

        processor.processBlock (block, midi);

        // Output is skipped until latency samples have passed. With a latency of 64, the first
        // block keeps 64 to 511 and later blocks keep everything. A block wholly inside the
        // latency writes nothing.
        const auto firstKept = static_cast<int> (std::clamp<juce::int64> (latency - start, 0, length));
        ok = firstKept == length || write (block, firstKept, length - firstKept);

        // Progress counts the tail, so it reaches 1 only when the flushing ends.
        if (progress)
            progress (static_cast<double> (start + length) / static_cast<double> (totalLength));
    }

    // Reached after a failed read, a failed write or a stop as well.
    processor.releaseResources();
    return ok;
}

// The clip count restarts at 0 for each render and grows only when the writer stores integers.
bool OfflineRenderer::render (juce::AudioFormatReader& source, juce::AudioFormatWriter& sink, const ProgressCallback& progress)
{
    const auto channels = static_cast<int> (source.numChannels);
    const auto clips = ! sink.isFloatingPoint();
    clipped = 0;
    return run (
        channels,
        source.sampleRate,
        source.lengthInSamples,
        [&source] (juce::AudioBuffer<float>& block, juce::int64 position, int frames)
        { return source.read (&block, 0, frames, position, true, true); },
        [this, &sink, clips] (const juce::AudioBuffer<float>& block, int start, int frames)
        {
            // Overs are counted before the writer clips them.
            if (clips)
                clipped += countOvers (block, start, frames);
            return sink.writeFromAudioSampleBuffer (block, start, frames);
        },
        progress);
}

// The output buffer matches the input because run writes totalLength minus the skipped latency,
// which equals inputLength.
juce::AudioBuffer<float> OfflineRenderer::render (const juce::AudioBuffer<float>& input, double sampleRate, const ProgressCallback& progress)
{
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    render (input, output, sampleRate, progress);
    return output;
}

void OfflineRenderer::render (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, double sampleRate, const ProgressCallback& progress)
{
    const auto channels = input.getNumChannels();
    // Kept parts of blocks do not line up with block positions, so a running offset places each
    // one in output.
    int written = 0;

    // Both lambdas always return true, so this run ends early only on a stop request.
    run (
        channels,
        sampleRate,
        input.getNumSamples(),
        [&input, channels] (juce::AudioBuffer<float>& block, juce::int64 position, int frames)
        {
            for (int ch = 0; ch < channels; ++ch)
                block.copyFrom (ch, 0, input, ch, static_cast<int> (position), frames);
            return true;
        },
        [&output, &written, channels] (const juce::AudioBuffer<float>& block, int start, int frames)
        {
            for (int ch = 0; ch < channels; ++ch)
                output.copyFrom (ch, written, block, ch, start, frames);
            written += frames;
            return true;
        },
        progress);
}

// Acceptable means parseSavedState gives a non-null result for these bytes.
bool isAcceptableState (const juce::MemoryBlock& state)
{
    return parseSavedState (state.getData(), static_cast<int> (state.getSize())) != nullptr;
}
} // namespace kalvo::offline
