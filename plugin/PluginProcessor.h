#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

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

    /** Decaying output peak, 0 to 1: written by the audio thread, read by the editor. */
    std::atomic<float> outputLevel { 0.0f };

private:
    friend struct HarloAudioProcessorTestAccess;

    using Block = juce::dsp::AudioBlock<float>;

    void processChunk (Block hostBlock);
    /** Every stage up to the downsampler; returns the oversampler's block holding the mix. */
    Block processOversampled (const Block& hostBlock);
    void applyVoicing (int mode, float amount);
    void setDriveTargets (int mode, float amount);
    void splitIntoBands (const Block& upsampled, size_t numChannels, size_t numSamples);
    void saturateAndMix (Block& upsampled, size_t numChannels, size_t numSamples);
    void updateOutputLevel (const Block& hostBlock);

    /** The tree's atomic raw values: one read of each per block on the audio thread. */
    std::atomic<float>* const amountValue;
    std::atomic<float>* const modeValue;

    juce::dsp::LinkwitzRileyFilter<float> lowLowpass, midHighpass, midLowpass, highHighpass;
    juce::dsp::Compressor<float> lowCompressor, midCompressor, highCompressor;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    juce::AudioBuffer<float> lowBand, midBand, highBand;
    int engineChannels = 2;
    int oversampledBlockSize = 0;
    int hostChunkSize = 0;

    juce::LinearSmoothedValue<float> smoothedAmount, smoothedOuterDrive, smoothedMidDrive, smoothedExtraDrive;

    int lastMode = -1;
    float lastAmount = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarloAudioProcessor)
};
