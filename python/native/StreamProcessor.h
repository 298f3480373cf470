// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "tools/render/OfflineRender.h"

#include <mutex>

namespace kalvo::python
{
/** One processor fed chunk after chunk, as a host feeds it, keeping its state in between:
    the output is delayed by the latency, as in a host. Every call holds the instance's lock,
    so a processor used from several threads at once runs their calls one after another. */
class StreamProcessor
{
public:
    /** Prepared for stereo; the first chunk after construction or reset() may be mono. */
    StreamProcessor (double sampleRate, const offline::RenderSettings& settings);

    /** Processes a chunk in place, in blocks of at most the block size. Throws
        std::invalid_argument if its channel count differs from the stream's. */
    void process (juce::AudioBuffer<float>& chunk);

    /** Forgets everything heard so far, keeping the settings. */
    void reset();

    int getLatencySamples();
    int getBlockSize() const { return blockSize; }
    double getSampleRate() const { return sampleRate; }

    int getMode();
    void setMode (int mode);
    float getAmount();
    void setAmount (float amount);

    juce::MemoryBlock getState();
    /** False, changing nothing, if the block is not a state the processor accepts. */
    bool setState (const juce::MemoryBlock& state);

private:
    /** Prepares the processor for a channel count from silence; called with the lock held. */
    void prepare (int channels);

    std::mutex lock;
    const double sampleRate;
    const int blockSize;
    int channels = 0;
    bool started = false;
    HarloAudioProcessor processor;
    juce::MidiBuffer noMidi;
};
} // namespace kalvo::python
