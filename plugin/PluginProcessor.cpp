#include "plugin/PluginProcessor.h"

#include "plugin/Parameters.h"
#include "plugin/NonFiniteInput.h"
#include "plugin/PluginEditor.h"
#include "plugin/NumberText.h"
#include "plugin/Saturation.h"
#include "plugin/StateBlock.h"
#include "plugin/Voicing.h"

#include <cmath>

namespace
{
constexpr size_t oversamplingStages = 1; // 2 to the power 1: twice the host rate
constexpr int oversamplingFactor = 2;
constexpr int maxEngineChannels = 2;
constexpr float lowMidCrossoverHz = 200.0f;
constexpr float midHighCrossoverHz = 2500.0f;
constexpr double smoothingSeconds = 0.03;
constexpr float meterFallSeconds = 0.3f;

void configure (juce::dsp::Compressor<float>& compressor, const kalvo::voicing::CompressorSettings& settings)
{
    compressor.setThreshold (settings.thresholdDb);
    compressor.setRatio (settings.ratio);
    compressor.setAttack (settings.attackMs);
    compressor.setRelease (settings.releaseMs);
}

// VST3 hosts always see a program list; Steinberg's validator rejects an unnamed program 0.
constexpr auto onlyProgramName = "Default";

/** Rewrites each parameter's stored "value" as a plain finite number before JUCE reads it:
    JUCE's range handling lets NaN through and its number reader overflows on long
    exponents. NaN reads as 0 like any other non-number; infinities clamp like any
    out-of-range value. */
void normaliseStoredValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& apvts)
{
    static const juce::Identifier idAttribute { "id" };
    static const juce::Identifier valueAttribute { "value" };

    for (auto child : state)
    {
        const auto paramId = child.getProperty (idAttribute).toString();

        if (apvts.getParameter (paramId) == nullptr || ! child.hasProperty (valueAttribute))
            continue;

        auto value = kalvo::parseLeadingNumber (child.getProperty (valueAttribute).toString());

        if (std::isinf (value))
        {
            const auto range = apvts.getParameterRange (paramId);
            value = static_cast<double> (value > 0 ? range.end : range.start);
        }

        child.setProperty (valueAttribute, value, nullptr);
    }
}

struct Settings
{
    int mode;
    float amount;
};

/** The parameters as the engine reads them, once per block. A host can set a parameter to
    NaN or infinity: the engine then takes it at its default. */
Settings readSettings (const std::atomic<float>& modeValue, const std::atomic<float>& amountValue)
{
    const auto finiteOrZero = [] (float raw) { return std::isfinite (raw) ? raw : 0.0f; };
    return { static_cast<int> (finiteOrZero (modeValue.load())), finiteOrZero (amountValue.load()) };
}
} // namespace

HarloAudioProcessor::HarloAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, kalvo::params::stateType, kalvo::params::createLayout()),
      amountValue (apvts.getRawParameterValue (kalvo::params::amountId)),
      modeValue (apvts.getRawParameterValue (kalvo::params::modeId))
{
}

bool HarloAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void HarloAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engineChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()) >= maxEngineChannels ? 2 : 1;

    oversampling = std::make_unique<juce::dsp::Oversampling<float>> (static_cast<size_t> (engineChannels),
                                                                     oversamplingStages,
                                                                     juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                                     true,
                                                                     false);

    // Blocks go through the oversampler in chunks of at most this, so a host block longer
    // than promised cannot overrun its storage; a prepared size of 0 still passes audio.
    hostChunkSize = juce::jmax (1, samplesPerBlock);
    oversampling->initProcessing (static_cast<size_t> (hostChunkSize));
    oversampling->reset();
    setLatencySamples (juce::roundToInt (oversampling->getLatencyInSamples()));

    oversampledBlockSize = samplesPerBlock * oversamplingFactor;

    for (auto* band : { &lowBand, &midBand, &highBand })
    {
        band->setSize (engineChannels, oversampledBlockSize);
        band->clear();
    }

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
    }

    for (const auto& crossover : crossovers)
        std::get<0> (crossover)->reset();

    for (auto* compressor : { &lowCompressor, &midCompressor, &highCompressor })
    {
        compressor->prepare (oversampledSetup);
        compressor->reset();
    }

    const auto [mode, amount] = readSettings (*modeValue, *amountValue);
    const auto drives = kalvo::voicing::drivesFor (mode, amount);
    const auto rampSteps = static_cast<int> (std::floor (oversampledRate * smoothingSeconds));

    for (auto [smoother, start] : { std::pair { &smoothedAmount, amount },
                                    std::pair { &smoothedOuterDrive, drives.outer },
                                    std::pair { &smoothedMidDrive, drives.mid },
                                    std::pair { &smoothedExtraDrive, drives.extra } })
    {
        smoother->reset (rampSteps);
        smoother->setCurrentAndTargetValue (start);
    }

    lastMode = -1;
    lastAmount = -1.0f;
}

void HarloAudioProcessor::releaseResources()
{
}

void HarloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    if (oversampling == nullptr)
    {
        outputLevel.store (0.0f, std::memory_order_relaxed);
        buffer.clear();
        return;
    }

    const auto hostBlock = Block (buffer).getSubsetChannelBlock (
        0, static_cast<size_t> (juce::jmin (buffer.getNumChannels(), engineChannels)));
    kalvo::replaceNonFiniteSamples (hostBlock);

    // Each chunk is processed exactly as if the host had sent it as a block of its own.
    const auto total = hostBlock.getNumSamples();
    const auto chunk = static_cast<size_t> (hostChunkSize);
    size_t start = 0;

    do
    {
        const auto length = juce::jmin (chunk, total - start);
        processChunk (hostBlock.getSubBlock (start, length));
        start += length;
    } while (start < total);
}

void HarloAudioProcessor::processChunk (Block hostBlock)
{
    processOversampled (hostBlock);
    oversampling->processSamplesDown (hostBlock);
    updateOutputLevel (hostBlock);
}

juce::dsp::AudioBlock<float> HarloAudioProcessor::processOversampled (const Block& hostBlock)
{
    const auto [mode, amount] = readSettings (*modeValue, *amountValue);

    applyVoicing (mode, amount);

    auto upsampled = oversampling->processSamplesUp (hostBlock);

    const auto numChannels = juce::jmin (upsampled.getNumChannels(), static_cast<size_t> (lowBand.getNumChannels()));
    const auto numSamples = juce::jmin (upsampled.getNumSamples(), static_cast<size_t> (lowBand.getNumSamples()));

    if (numChannels > 0 && numSamples > 0)
    {
        splitIntoBands (upsampled, numChannels, numSamples);
        setDriveTargets (mode, amount);
        saturateAndMix (upsampled, numChannels, numSamples);
    }

    return upsampled;
}

void HarloAudioProcessor::applyVoicing (int mode, float amount)
{
    constexpr float extraAmountTolerance = 1.0e-6f;

    if (mode != lastMode)
    {
        lastMode = mode;
        lastAmount = amount;

        if (mode < 0 || mode > kalvo::voicing::extraMode)
            return;
    }
    else if (mode == kalvo::voicing::extraMode && std::abs (amount - lastAmount) >= extraAmountTolerance)
    {
        lastAmount = amount;
    }
    else
    {
        return;
    }

    const auto voicing = kalvo::voicing::voicingFor (mode, amount);
    configure (lowCompressor, voicing.low);
    configure (midCompressor, voicing.mid);
    configure (highCompressor, voicing.high);
}

void HarloAudioProcessor::setDriveTargets (int mode, float amount)
{
    const auto drives = kalvo::voicing::drivesFor (mode, amount);
    smoothedOuterDrive.setTargetValue (drives.outer);
    smoothedMidDrive.setTargetValue (drives.mid);
    smoothedExtraDrive.setTargetValue (drives.extra);
    smoothedAmount.setTargetValue (amount);
}

/** Fills the bands from the upsampled block, splits them, leaves the dry sum of the
    uncompressed bands in the upsampled block and compresses the bands. */
void HarloAudioProcessor::splitIntoBands (const Block& upsampled, size_t numChannels, size_t numSamples)
{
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
    midLowpass.process (Context (mid));
    highHighpass.process (Context (high));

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

void HarloAudioProcessor::saturateAndMix (Block& upsampled, size_t numChannels, size_t numSamples)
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

    for (size_t i = 0; i < numSamples; ++i)
    {
        // One step of each smoother per sample, shared by the channels, in this order.
        const auto outer = smoothedOuterDrive.getNextValue();
        const auto middle = smoothedMidDrive.getNextValue();
        const auto extra = smoothedExtraDrive.getNextValue();
        const auto wetShare = smoothedAmount.getNextValue();
        const auto gainOuter = outer * extra;
        const auto gainMid = middle * extra;

        for (size_t ch = 0; ch < chans; ++ch)
        {
            mix[ch][i] = kalvo::saturateAndMixSample (low[ch][i], mid[ch][i], high[ch][i], mix[ch][i], gainOuter, gainMid, wetShare);
        }
    }
}

void HarloAudioProcessor::updateOutputLevel (const Block& hostBlock)
{
    const auto numSamples = hostBlock.getNumSamples();

    if (numSamples == 0)
        return;

    float peak = 0.0f;

    for (size_t ch = 0; ch < hostBlock.getNumChannels(); ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (hostBlock.getChannelPointer (ch), static_cast<int> (numSamples));
        peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));
    }

    const auto level = juce::jlimit (0.0f, 1.0f, peak);
    const auto rate = static_cast<float> (juce::jmax (getSampleRate(), 1.0));
    const auto decay = std::exp ((static_cast<float> (numSamples) / rate) / -meterFallSeconds);
    const auto previous = outputLevel.load (std::memory_order_relaxed);

    outputLevel.store (previous < level ? level : previous * decay, std::memory_order_relaxed);
}

juce::AudioProcessorEditor* HarloAudioProcessor::createEditor()
{
    return new HarloAudioProcessorEditor (*this);
}

const juce::String HarloAudioProcessor::getProgramName (int index)
{
    return index == 0 ? onlyProgramName : juce::String();
}

void HarloAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void HarloAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = kalvo::parseSavedState (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    normaliseStoredValues (state, apvts);
    apvts.replaceState (state);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HarloAudioProcessor();
}
