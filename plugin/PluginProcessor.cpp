#include "plugin/PluginProcessor.h"

#include "plugin/Parameters.h"
#include "plugin/PluginEditor.h"

#include <cmath>

namespace
{
// VST3 hosts always see a program list; Steinberg's validator rejects an unnamed program 0.
constexpr auto onlyProgramName = "Default";

/** A "value" of nan or inf would pass straight through JUCE's range handling. NaN reads
    as 0 like any other non-number, and infinities clamp like any out-of-range value. */
void replaceNonFiniteValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& apvts)
{
    static const juce::Identifier idAttribute { "id" };
    static const juce::Identifier valueAttribute { "value" };

    for (auto child : state)
    {
        const auto paramId = child.getProperty (idAttribute).toString();

        if (apvts.getParameter (paramId) == nullptr || ! child.hasProperty (valueAttribute))
            continue;

        const auto value = static_cast<double> (child.getProperty (valueAttribute));

        if (std::isfinite (value))
            continue;

        const auto range = apvts.getParameterRange (paramId);
        const auto replacement = std::isnan (value) ? 0.0 : static_cast<double> (value > 0 ? range.end : range.start);
        child.setProperty (valueAttribute, replacement, nullptr);
    }
}
} // namespace

HarloAudioProcessor::HarloAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", kalvo::params::createLayout())
{
}

bool HarloAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void HarloAudioProcessor::prepareToPlay (double, int)
{
}

void HarloAudioProcessor::releaseResources()
{
}

void HarloAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // Audio passes through in place until the engine is built.
    juce::ScopedNoDenormals noDenormals;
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
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // Compared without regard to case; XmlElement::hasTagName would assert on a mismatch.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    replaceNonFiniteValues (state, apvts);
    apvts.replaceState (state);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HarloAudioProcessor();
}
