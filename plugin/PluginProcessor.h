// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "plugin/engine/Bypass.h"
#include "plugin/engine/Engine.h"

#include <atomic>

/** The processor the host instantiates: buses, parameters, program answers and state. */
class HarloAudioProcessor final : public juce::AudioProcessor
{
public:
    HarloAudioProcessor();

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    /** The host's bypass (KALVO has no bypass parameter of its own): the input delayed by
        the reported latency, crossfaded with the processed output at each switch. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "KALVO"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** "AMOUNT" (index 0) and "MODE" (index 1) in the "Parameters" tree. */
    juce::AudioProcessorValueTreeState apvts;

    /** An offset to "AMOUNT" that plays without moving its value: a host's modulation, which
        the saved state never sees. Set on the audio thread, between blocks. */
    void setAmountModulation (float offset) noexcept;

private:
    kalvo::Settings readSettings() const noexcept;
    void process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;

    /** Read once per block on the audio thread, from the parameters' own atomic values: a
        host may set them there without telling their listeners, the tree among them, until later
        (LV2's control ports). */
    const juce::RangedAudioParameter& amountParameter;
    const juce::RangedAudioParameter& modeParameter;

    float amountModulation = 0.0f;

    kalvo::Engine engine;
    kalvo::Bypass bypass;
    double meterRate = 0.0; // the prepared rate; 0 until prepared

public:
    /** The decaying peak of what the host plays, 0 to 1: the processed output, or while
        the host bypasses KALVO the delayed input. Written by the audio thread, read by the
        editor. */
    std::atomic<float> outputLevel { 0.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarloAudioProcessor)
};
