// SPDX-License-Identifier: AGPL-3.0-or-later
#include "python/native/StreamProcessor.h"

#include "plugin/state/Parameters.h"

#include <stdexcept>

namespace kalvo::python
{
namespace
{
// The channel count the constructor prepares for; a mono first chunk then re-prepares through
// prepare().
constexpr int stereo = 2;

// Any count other than 1 is named stereo; the name only appears in the error that process()
// throws.
const char* layoutName (int channels)
{
    return channels == 1 ? "mono" : "stereo";
}
} // namespace

StreamProcessor::StreamProcessor (double rate, const offline::RenderSettings& settings)
    : sampleRate (rate), blockSize (settings.blockSize)
{
    // The full settings are applied only here; later re-preparations pass only the block size and
    // rely on the parameters keeping the rest.
    offline::prepareProcessor (processor, settings, stereo, sampleRate);
    channels = stereo;
}

void StreamProcessor::prepare (int channelCount)
{
    // Releasing before preparing again makes the processor start from silence, which is how
    // reset() and a layout change drop what was heard.
    processor.releaseResources();
    // The settings stay in the processor's parameters; only the layout and the rate are set again.
    offline::RenderSettings layoutOnly;
    // Every other field stays at its default. The block size is copied so the re-prepared
    // processor takes blocks of the length process() cuts.
    layoutOnly.blockSize = blockSize;
    offline::prepareProcessor (processor, layoutOnly, channelCount, sampleRate);
    channels = channelCount;
    // Clearing the flag lets the next chunk pick any channel count again.
    started = false;
}

void StreamProcessor::process (juce::AudioBuffer<float>& chunk)
{
    const std::scoped_lock guard (lock);
    const auto chunkChannels = chunk.getNumChannels();
    // A mismatched chunk is accepted only before the first chunk since construction or reset().
    // For example, a mono chunk sent first re-prepares the processor from two channels to one; the
    // same chunk sent after a stereo chunk throws.
    if (chunkChannels != channels)
    {
        if (started)
            throw std::invalid_argument (std::string ("this stream is ") + layoutName (channels) + " and the chunk " + layoutName (chunkChannels)
                                         + ": call reset() before changing");
        prepare (chunkChannels);
    }

    // This is set even for a chunk of zero samples, which then locks the layout without processing
    // anything.
    started = true;
    for (int start = 0; start < chunk.getNumSamples(); start += blockSize)
    {
        // The block writes into the chunk's own channel memory from sample start, so processing
        // happens in place. For example, a chunk of 1000 samples with a block size of 512 becomes
        // blocks of 512 and 488.
        juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), channels, start, std::min (blockSize, chunk.getNumSamples() - start));
        processor.processBlock (block, noMidi);
    }
}

void StreamProcessor::reset()
{
    const std::scoped_lock guard (lock);
    // The current channel count is kept, so a stream reset while mono stays mono until a stereo
    // chunk arrives.
    prepare (channels);
}

int StreamProcessor::getLatencySamples()
{
    const std::scoped_lock guard (lock);
    return processor.getLatencySamples();
}

int StreamProcessor::getMode()
{
    const std::scoped_lock guard (lock);
    // The stored value is a float, and the cast truncates it to the mode's index.
    return static_cast<int> (processor.apvts.getRawParameterValue (params::modeId)->load());
}

void StreamProcessor::setMode (int mode)
{
    const std::scoped_lock guard (lock);
    params::setPlainValue (processor.apvts, params::modeId, static_cast<float> (mode));
}

float StreamProcessor::getAmount()
{
    const std::scoped_lock guard (lock);
    return processor.apvts.getRawParameterValue (params::amountId)->load();
}

void StreamProcessor::setAmount (float amount)
{
    const std::scoped_lock guard (lock);
    params::setPlainValue (processor.apvts, params::amountId, amount);
}

juce::MemoryBlock StreamProcessor::getState()
{
    const std::scoped_lock guard (lock);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

bool StreamProcessor::setState (const juce::MemoryBlock& state)
{
    // The check runs before the lock is taken. A refused block returns before the processor is
    // touched.
    if (! offline::isAcceptableState (state))
        return false;

    const std::scoped_lock guard (lock);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return true;
}
} // namespace kalvo::python
