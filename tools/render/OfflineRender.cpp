#include "tools/render/OfflineRender.h"

#include "plugin/Parameters.h"
#include "plugin/StateBlock.h"

namespace kalvo::offline
{
namespace
{
void applySettings (HarloAudioProcessor& processor, const RenderSettings& settings)
{
    if (settings.state.has_value())
        processor.setStateInformation (settings.state->getData(), static_cast<int> (settings.state->getSize()));

    if (settings.mode.has_value())
        params::setPlainValue (processor.apvts, params::modeId, static_cast<float> (*settings.mode));

    if (settings.amount.has_value())
        params::setPlainValue (processor.apvts, params::amountId, *settings.amount);
}
} // namespace

juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input,
                                 double sampleRate,
                                 const RenderSettings& settings,
                                 const ProgressCallback& progress)
{
    HarloAudioProcessor processor;
    const auto channels = input.getNumChannels();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setBusesLayout ({ { set }, { set } });
    applySettings (processor, settings);

    processor.setRateAndBufferSizeDetails (sampleRate, settings.blockSize);
    processor.prepareToPlay (sampleRate, settings.blockSize);

    const auto latency = settings.trimLatency ? processor.getLatencySamples() : 0;
    const auto inputLength = input.getNumSamples();
    const auto totalLength = inputLength + latency;

    // The input followed by enough silence to flush the latency out.
    juce::AudioBuffer<float> work (channels, totalLength);
    work.clear();
    for (int ch = 0; ch < channels; ++ch)
        work.copyFrom (ch, 0, input, ch, 0, inputLength);

    juce::MidiBuffer midi;
    for (int start = 0; start < totalLength; start += settings.blockSize)
    {
        const auto length = juce::jmin (settings.blockSize, totalLength - start);
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), channels, start, length);
        processor.processBlock (block, midi);

        if (progress)
            progress (static_cast<double> (start + length) / totalLength);
    }

    processor.releaseResources();

    juce::AudioBuffer<float> output (channels, inputLength);
    for (int ch = 0; ch < channels; ++ch)
        output.copyFrom (ch, 0, work, ch, latency, inputLength);
    return output;
}

bool isAcceptableState (const juce::MemoryBlock& state)
{
    return parseSavedState (state.getData(), static_cast<int> (state.getSize())) != nullptr;
}
} // namespace kalvo::offline
