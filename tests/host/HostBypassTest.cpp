// SPDX-License-Identifier: AGPL-3.0-or-later
// The host's bypass through the built VST3 and LV2 plug-ins, switched on and off mid-stream
// as a producer does when comparing: the bypassed output must stay in time with what the
// host compensated, the switches must not click, and the processed output must come back.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>

namespace
{
using kalvo::test::findParameter;

// A producer's setting, so the processed output differs clearly from the input.
constexpr float amountValue = 0.7f;
constexpr float modeValue = 0.25f; // "Perc"

// Seconds into the stream: bypass on, bypass off, end. Each switch is followed by far more
// than the fade before the next.
constexpr double switchOnSeconds = 0.05;
constexpr double switchOffSeconds = 0.17;
constexpr double endSeconds = 0.3;
// Longer than the plug-in's fade: by then either path plays alone.
constexpr double settleSeconds = 0.04;

constexpr double lowSineHz = 60.0;
constexpr float sinePeak = 0.5f;
constexpr float noisePeak = 0.5f;
// A linear crossfade between two aligned signals steps by at most the larger of their own
// steps plus their difference spread over the fade: a little above the steady step.
constexpr float clickFactor = 1.5f;
// How far the test looks for the bypassed output's lag, in samples either way.
constexpr int lagSearch = 100;

enum class Signal
{
    lowSine,
    noise
};

struct BypassCase
{
    kalvo::test::HostedPlugin plugin;
    double rate;
    int channels;
    int blockSize;
    Signal signal;

    friend void PrintTo (const BypassCase& c, std::ostream* os)
    {
        *os << c.plugin.name << " " << c.rate << " Hz " << c.channels << " ch block " << c.blockSize
            << (c.signal == Signal::lowSine ? " sine" : " noise");
    }
};

juce::AudioBuffer<float> makeSignal (const BypassCase& c, int samples)
{
    juce::AudioBuffer<float> buffer (c.channels, samples);
    juce::Random random (3);

    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, c.signal == Signal::lowSine
                                         ? sinePeak * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * lowSineHz * i / c.rate + ch))
                                         : noisePeak * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** Largest sample-to-sample step in [from, to) of any channel. */
float largestStep (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    auto largest = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = juce::jmax (1, from); i < to; ++i)
            largest = juce::jmax (largest, std::abs (buffer.getSample (ch, i) - buffer.getSample (ch, i - 1)));
    return largest;
}

/** Largest difference in [from, to) between a and b delayed by lag samples. */
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to, int lag = 0)
{
    auto largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i - lag)));
    return largest;
}

class HostBypassTest : public testing::TestWithParam<BypassCase>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        const auto& c = GetParam();
        auto instance = format->createInstanceFromDescription (description, c.rate, c.blockSize, error);

        if (instance == nullptr)
            return nullptr;

        const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        if (! instance->setBusesLayout (layout))
            return nullptr;

        findParameter (*instance, "Amount")->setValueNotifyingHost (amountValue);
        findParameter (*instance, "Mode")->setValueNotifyingHost (modeValue);
        instance->prepareToPlay (c.rate, c.blockSize);
        return instance;
    }

    /** Processes the signal in the case's blocks, calling beforeBlock with each block's start. */
    void play (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& signal, const std::function<void (int)>& beforeBlock = {})
    {
        juce::MidiBuffer midi;
        const auto blockSize = GetParam().blockSize;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            if (beforeBlock)
                beforeBlock (start);

            const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
            instance.processBlock (view, midi);
        }
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    juce::String error;

    void SetUp() override
    {
        format = GetParam().plugin.makeFormat();
        const auto found = kalvo::test::describe (*format, GetParam().plugin.bundle);
        ASSERT_TRUE (found.has_value());
        description = *found;
    }
};

TEST_P (HostBypassTest, StaysInTimeDoesNotClickAndComesBack)
{
    const auto& c = GetParam();
    const auto bypassed = load();
    const auto neverBypassed = load();
    ASSERT_NE (bypassed, nullptr) << error;
    ASSERT_NE (neverBypassed, nullptr) << error;

    auto* bypass = bypassed->getBypassParameter();
    ASSERT_NE (bypass, nullptr) << "the wrapper offers hosts no bypass";

    const auto samples = static_cast<int> (endSeconds * c.rate);
    const auto settle = static_cast<int> (settleSeconds * c.rate);
    const auto input = makeSignal (c, samples);

    // The host switches between blocks: each switch lands on the first block start at or after its time.
    auto output = input;
    int switchedOn = -1, switchedOff = -1;
    play (*bypassed, output, [&] (int start)
          {
              if (switchedOn < 0 && start >= static_cast<int> (switchOnSeconds * c.rate))
              {
                  switchedOn = start;
                  bypass->setValueNotifyingHost (1.0f);
              }
              else if (switchedOff < 0 && start >= static_cast<int> (switchOffSeconds * c.rate))
              {
                  switchedOff = start;
                  bypass->setValueNotifyingHost (0.0f);
              }
          });
    ASSERT_GT (switchedOff, switchedOn + 2 * settle);

    // An LV2 plug-in reports its latency on an output port, which JUCE's host reads once it has run.
    const auto latency = bypassed->getLatencySamples();
    ASSERT_GT (latency, 0);

    auto reference = input;
    play (*neverBypassed, reference);

    // In time: once the fade is over, the bypassed output is the input delayed by the
    // reported latency, exactly.
    const auto bypassedFrom = switchedOn + settle, bypassedTo = switchedOff;
    auto bestLag = 0;
    auto bestDifference = std::numeric_limits<float>::max();
    for (int lag = -lagSearch; lag <= lagSearch; ++lag)
    {
        if (const auto difference = largestDifference (output, input, bypassedFrom, bypassedTo, lag); difference < bestDifference)
        {
            bestLag = lag;
            bestDifference = difference;
        }
    }

    EXPECT_EQ (largestDifference (output, input, bypassedFrom, bypassedTo, latency), 0.0f);

    // No click: around each switch, no step larger than the steady signal's own, processed
    // before the switch on, bypassed before the switch off.
    const auto steadyProcessed = largestStep (reference, switchedOn - settle, switchedOn);
    const auto steadyBypassed = largestStep (output, bypassedFrom, bypassedTo);
    const auto steady = juce::jmax (steadyProcessed, steadyBypassed);
    const auto aroundOn = largestStep (output, switchedOn - c.blockSize, switchedOn + settle);
    const auto aroundOff = largestStep (output, switchedOff - c.blockSize, switchedOff + settle);

    std::cout << "[ bypass   ] " << testing::PrintToString (c) << ": latency " << latency << ", bypassed output lags by "
              << bestLag << ", largest step around the switches " << juce::jmax (aroundOn, aroundOff) / steady
              << " x the steady signal's" << std::endl;

    if (c.signal == Signal::lowSine)
    {
        EXPECT_LE (aroundOn, clickFactor * steady);
        EXPECT_LE (aroundOff, clickFactor * steady);
    }

    // Back: the engine ran on while bypassed, so once the fade is over the output is what a
    // never bypassed instance gives, exactly.
    EXPECT_EQ (largestDifference (output, reference, switchedOff + settle, samples), 0.0f);
}

std::vector<BypassCase> bypassCases()
{
    std::vector<BypassCase> cases;

    // JUCE's LV2 host keeps the plug-in's fixed stereo ports.
    for (const auto& [plugin, channelCounts] : { std::pair { kalvo::test::builtVst3(), std::vector { 1, 2 } },
#if JUCE_PLUGINHOST_LV2
                                                 std::pair { kalvo::test::builtLv2(), std::vector { 2 } }
#endif
         })
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
            for (const auto channels : channelCounts)
                for (const auto blockSize : { 1, 64, 512 })
                    for (const auto signal : { Signal::lowSine, Signal::noise })
                        cases.push_back ({ plugin, rate, channels, blockSize, signal });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (
    Formats,
    HostBypassTest,
    testing::ValuesIn (bypassCases()),
    [] (const auto& testInfo)
    {
        const auto& c = testInfo.param;
        return std::string (c.plugin.name) + "_" + std::to_string (static_cast<int> (c.rate)) + "Hz_" + std::to_string (c.channels) + "ch_block"
               + std::to_string (c.blockSize) + (c.signal == Signal::lowSine ? "_sine" : "_noise");
    });
} // namespace
