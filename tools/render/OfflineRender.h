#pragma once

#include "plugin/PluginProcessor.h"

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

/** Renders a mono or stereo signal through a fresh processor as a host would: layout,
    rate and block size first, then blocks of at most blockSize samples. With the latency
    trimmed, the output lines up with the input and holds the flushed tail; otherwise it
    is the processor's raw output, the same length as the input. */
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input,
                                 double sampleRate,
                                 const RenderSettings& settings,
                                 const ProgressCallback& progress = {});

/** True if the block is a state the processor would accept. */
bool isAcceptableState (const juce::MemoryBlock& state);
} // namespace kalvo::offline
