/*
 * Holds a reference to a processor and exposes its internal engine state, smoothers and band
 * buffers, so tests can check more than the audio output; it must not outlive that processor. Two
 * entry points run single stages on their own: the oversampled part of a block, stopping before
 * the downsampler, and the output-level update.
 */
#pragma once

#include "plugin/PluginProcessor.h"

/** Reads the engine's private state so tests can check it directly. */
struct HarloAudioProcessorTestAccess
{
    explicit HarloAudioProcessorTestAccess (HarloAudioProcessor& p) : processor (p) {}

    int engineChannels() const { return processor.engineChannels; }
    int oversampledBlockSize() const { return processor.oversampledBlockSize; }
    const juce::AudioBuffer<float>& band (int index) const
    {
        /* Any index other than 0 or 1 returns the high band. */
        return index == 0 ? processor.lowBand : (index == 1 ? processor.midBand : processor.highBand);
    }
    /* Preparation is judged by whether the oversampling object exists. */
    bool prepared() const { return processor.oversampling != nullptr; }
    int lastMode() const { return processor.lastMode; }
    float lastAmount() const { return processor.lastAmount; }

    juce::LinearSmoothedValue<float>& amount() { return processor.smoothedAmount; }
    juce::LinearSmoothedValue<float>& outerDrive() { return processor.smoothedOuterDrive; }
    juce::LinearSmoothedValue<float>& midDrive() { return processor.smoothedMidDrive; }
    juce::LinearSmoothedValue<float>& extraDrive() { return processor.smoothedExtraDrive; }

    /** Runs a block up to, not including, the downsampler. */
    juce::dsp::AudioBlock<float> processOversampled (juce::AudioBuffer<float>& buffer)
    {
        /* The AudioBlock refers to the buffer's samples without copying them, so the stage works
           directly on the caller's buffer. */
        return processor.processOversampled (juce::dsp::AudioBlock<float> (buffer));
    }

    void updateOutputLevel (juce::AudioBuffer<float>& buffer) { processor.updateOutputLevel (juce::dsp::AudioBlock<float> (buffer)); }

    HarloAudioProcessor& processor;
};
