// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/PluginProcessor.h"

#include "plugin/state/Parameters.h"
#include "plugin/PluginEditor.h"
#include "plugin/editor/PixelGridHolder.h"
#include "plugin/engine/OutputLevel.h"
#include "plugin/state/NumberText.h"
#include "plugin/state/StateBlock.h"

#include <cmath>

namespace
{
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

} // namespace

HarloAudioProcessor::HarloAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, kalvo::params::stateType, kalvo::params::createLayout()),
      amountParameter (*apvts.getParameter (kalvo::params::amountId)),
      modeParameter (*apvts.getParameter (kalvo::params::modeId))
{
    setLatencySamples (engine.getLatencySamples());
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
    const auto channels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
    engine.prepare (sampleRate, samplesPerBlock, channels, readSettings());
    bypass.prepare (sampleRate, samplesPerBlock, channels, engine.getLatencySamples());
    meterRate = sampleRate;
    setLatencySamples (engine.getLatencySamples());
}

void HarloAudioProcessor::releaseResources()
{
}

void HarloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void HarloAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void HarloAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    const auto settings = readSettings();
    bypass.process (
        buffer,
        bypassed,
        [&] (juce::AudioBuffer<float>& chunk) { engine.process (chunk, settings); },
        [this] (juce::AudioBuffer<float>& heard)
        {
            if (meterRate > 0.0)
                kalvo::updateOutputLevel (outputLevel, juce::dsp::AudioBlock<float> (heard), meterRate);
            else
                outputLevel.store (0.0f, std::memory_order_relaxed); // unprepared, the engine plays silence
        });
}

/** A host can set a parameter to NaN or infinity: the engine then takes it at its default. */
kalvo::Settings HarloAudioProcessor::readSettings() const noexcept
{
    const auto plainOrZero = [] (const juce::RangedAudioParameter& parameter)
    {
        const auto plain = parameter.convertFrom0to1 (parameter.getValue());
        return std::isfinite (plain) ? plain : 0.0f;
    };
    const auto amount = juce::jlimit (0.0f, 1.0f, plainOrZero (amountParameter) + amountModulation);
    return { static_cast<int> (plainOrZero (modeParameter)), amount };
}

void HarloAudioProcessor::setAmountModulation (float offset) noexcept
{
    amountModulation = std::isfinite (offset) ? offset : 0.0f;
}

juce::AudioProcessorEditor* HarloAudioProcessor::createEditor()
{
    // The Standalone's own chrome puts the editor off the pixel grid at fractional scales;
    // a host's window starts at the editor's corner.
    if (wrapperType == wrapperType_Standalone)
        return new kalvo::PixelGridHolder (*this, std::make_unique<HarloAudioProcessorEditor> (*this));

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
