// Loads the built VST3 and LV2 binaries through JUCE's own hosting, as a DAW would.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
using kalvo::test::findParameter;
using Set = juce::AudioChannelSet;

struct FormatCase
{
    kalvo::test::HostedPlugin plugin;
    // JUCE's LV2 host formats patch parameters itself (plain numbers, no scale points) and
    // keeps the ports' fixed stereo layout; its VST3 host asks the plug-in for both.
    bool hostUsesPluginTexts;
    bool hostOffersMono;

    friend void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.plugin.name; }
};

class PluginHostTest : public testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        format = GetParam().plugin.makeFormat();
        const auto found = kalvo::test::describe (*format, GetParam().plugin.bundle);
        ASSERT_TRUE (found.has_value());
        description = *found;
    }

    std::unique_ptr<juce::AudioPluginInstance> load() { return kalvo::test::instantiate (*format, description); }

    /** LV2 carries parameter changes both ways as atom messages, which only travel
        while the plug-in runs: a host exchanges them on the next processed block. */
    static void processOneBlock (juce::AudioPluginInstance& instance)
    {
        instance.prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

TEST_P (PluginHostTest, DescribesAnEffectNamedKalvo)
{
    EXPECT_EQ (description.name, "KALVO");
    EXPECT_EQ (description.manufacturerName, "KALVO Audio");
    EXPECT_FALSE (description.isInstrument);

    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "KALVO");
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_P (PluginHostTest, PublishesAmountAndModeInOrder)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);

    auto* amount = findParameter (*instance, "Amount");
    auto* mode = findParameter (*instance, "Mode");
    ASSERT_NE (amount, nullptr);
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->getParameterIndex(), amount->getParameterIndex() + 1);
    EXPECT_EQ (amount->getDefaultValue(), 0.0f);
    EXPECT_EQ (mode->getDefaultValue(), 0.0f);
    EXPECT_TRUE (amount->isAutomatable());
    EXPECT_TRUE (mode->isAutomatable());
    EXPECT_NEAR (amount->getValueForText ("0.25"), 0.25f, 1.0e-6f);

    if (GetParam().hostUsesPluginTexts)
    {
        EXPECT_EQ (amount->getCurrentValueAsText(), "0.000");
        EXPECT_EQ (amount->getText (0.5f, 100), "0.500");
        EXPECT_EQ (amount->getText (1.0f, 100), "1.000");
        EXPECT_EQ (mode->getCurrentValueAsText(), "Vocal");
        const juce::StringArray names { "Vocal", "Perc", "Bass", "Pad", "Extra" };
        for (int index = 0; index < names.size(); ++index)
            EXPECT_EQ (mode->getText (static_cast<float> (index) / 4.0f, 100), names[index]);

        EXPECT_EQ (mode->getNumSteps(), 5);
        EXPECT_NEAR (mode->getValueForText ("Pad"), 0.75f, 1.0e-6f);
    }

    // Besides the two, only wrapper-made switches (bypass, program) may appear.
    for (auto* param : instance->getParameters())
    {
        const auto name = param->getName (100);
        EXPECT_TRUE (param == amount || param == mode || name.containsIgnoreCase ("bypass") || name.containsIgnoreCase ("program")) << name;
    }
}

TEST_P (PluginHostTest, AcceptsOnlyMatchingLayouts)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_EQ (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())), GetParam().hostOffersMono);
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
}

TEST_P (PluginHostTest, StateSavedThroughTheWrapperRestoresThroughIt)
{
    const auto source = load();
    ASSERT_NE (source, nullptr);
    findParameter (*source, "Amount")->setValueNotifyingHost (0.5f);
    findParameter (*source, "Mode")->setValueNotifyingHost (0.75f);
    processOneBlock (*source);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    const auto target = load();
    ASSERT_NE (target, nullptr);
    target->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    processOneBlock (*target);

    EXPECT_EQ (findParameter (*target, "Amount")->getValue(), 0.5f);
    EXPECT_EQ (findParameter (*target, "Mode")->getValue(), 0.75f);
    if (GetParam().hostUsesPluginTexts)
    {
        EXPECT_EQ (findParameter (*target, "Mode")->getCurrentValueAsText(), "Pad");
    }

    juce::MemoryBlock restoredState;
    target->getStateInformation (restoredState);
    EXPECT_EQ (restoredState, state);
}

TEST_P (PluginHostTest, ProcessesABlockInPlace)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 0.25f * std::sin (0.05f * static_cast<float> (i)));

    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    instance->releaseResources();

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));

    EXPECT_TRUE (midi.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    Formats,
    PluginHostTest,
    testing::Values (FormatCase { kalvo::test::builtVst3(), true, true },
                     FormatCase { kalvo::test::builtLv2(), false, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.plugin.name); });
} // namespace
