// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <optional>

namespace kalvo::offline
{
/** How a signal is rendered through the processor. */
struct RenderSettings
{
    std::optional<juce::MemoryBlock> state; // applied first, when given
    std::optional<int> mode;                // then these override it
    std::optional<float> amount;
    int blockSize = 512;
    bool trimLatency = true;
};

/** Called with the fraction done, from 0 to 1. */
using ProgressCallback = std::function<void (double)>;

/** Renders signals through one processor, one after another, as a host would: layout,
    settings, rate and block size first, then blocks of at most blockSize samples. With the
    latency trimmed, the output lines up with the input and holds the flushed tail;
    otherwise it is the processor's raw output. Either way it is as long as the input. */
class OfflineRenderer
{
public:
    explicit OfflineRenderer (const RenderSettings& settings);

    /** Streams the reader's mono or stereo audio into the writer; false if either fails or
        the render was stopped. */
    bool render (juce::AudioFormatReader& source, juce::AudioFormatWriter& sink, const ProgressCallback& progress = {});

    /** Renders stop between blocks once the flag is set. */
    void stopWhen (const std::atomic<bool>& flag) { stopRequested = &flag; }

    /** Samples beyond full scale that the last render gave an integer writer, which clips them. */
    juce::int64 clippedSamples() const { return clipped; }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, double sampleRate, const ProgressCallback& progress = {});

    /** The same into a buffer of the input's size, without allocating another. */
    void render (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, double sampleRate, const ProgressCallback& progress = {});

private:
    /** Fills the first frames of a block with input from a position. */
    using BlockSource = std::function<bool (juce::AudioBuffer<float>& block, juce::int64 position, int frames)>;
    /** Takes a stretch of a processed block. */
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block, int start, int frames)>;

    bool run (int channels, double sampleRate, juce::int64 inputLength, const BlockSource& read, const BlockSink& write, const ProgressCallback& progress);

    RenderSettings settings;
    HarloAudioProcessor processor;
    const std::atomic<bool>* stopRequested = nullptr;
    juce::int64 clipped = 0;
};

/** Sets a processor up as a host would before rendering: layout, the settings, then the
    rate and block size. */
void prepareProcessor (HarloAudioProcessor& processor, const RenderSettings& settings, int channels, double sampleRate);

/** True if the block is a state the processor would accept. */
bool isAcceptableState (const juce::MemoryBlock& state);
} // namespace kalvo::offline
