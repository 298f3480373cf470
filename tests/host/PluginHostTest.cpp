// SPDX-License-Identifier: AGPL-3.0-or-later
// Loads the built VST3 and LV2 binaries through JUCE's own hosting, as a DAW would.
#include "HostedPlugin.h"
#include "NativeWindows.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using kalvo::test::findParameter;
using Set = juce::AudioChannelSet;

struct FormatCase
{
    kalvo::test::HostedPlugin plugin;
    // JUCE's LV2 host formats a number itself, and names choices from the scale points of an
    // enumeration; it keeps the ports' fixed stereo layout. Its VST3 host asks the plug-in for
    // texts and layouts.
    bool hostUsesPluginTexts;
    bool hostOffersMono;
    // A click sent through the X server reaches the VST3 editor; the LV2 editor JUCE's host
    // embeds does not get it under Xvfb.
    bool clickReachesEditor;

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

    /** As hosts do, before they set parameters: JUCE's LV2 host makes a new instance of the
        plug-in when preparing, from the values its ports hold until then. */
    static void prepare (juce::AudioPluginInstance& instance) { instance.prepareToPlay (44100.0, 512); }

    /** An LV2 host writes parameters to their control ports for the next processed block. */
    static void processOneBlock (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

/** What a host hears of an edit made in the plug-in's own editor: a finished parameter
    gesture, or a change of state that is not a parameter's. Either tells it to mark its
    session modified. */
class EditListener final : public juce::AudioProcessorListener
{
public:
    bool heardEdit() const { return gestureEnded || stateChanged; }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { gestureEnded = true; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        stateChanged = stateChanged || details.nonParameterStateChanged;
    }

    std::atomic<bool> gestureEnded { false }, stateChanged { false };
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
    }

    // Every host shows MODE's choices by name.
    EXPECT_EQ (mode->getCurrentValueAsText(), "Vocal");
    const juce::StringArray names { "Vocal", "Perc", "Bass", "Pad", "Extra" };
    for (int index = 0; index < names.size(); ++index)
        EXPECT_EQ (mode->getText (static_cast<float> (index) / 4.0f, 100), names[index]);

    EXPECT_EQ (mode->getNumSteps(), 5);
    EXPECT_NEAR (mode->getValueForText ("Pad"), 0.75f, 1.0e-6f);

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
    prepare (*source);
    findParameter (*source, "Amount")->setValueNotifyingHost (0.5f);
    findParameter (*source, "Mode")->setValueNotifyingHost (0.75f);
    processOneBlock (*source);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    const auto target = load();
    ASSERT_NE (target, nullptr);
    prepare (*target);
    target->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    processOneBlock (*target);

    EXPECT_EQ (findParameter (*target, "Amount")->getValue(), 0.5f);
    EXPECT_EQ (findParameter (*target, "Mode")->getValue(), 0.75f);
    EXPECT_EQ (findParameter (*target, "Mode")->getCurrentValueAsText(), "Pad");

    juce::MemoryBlock restoredState;
    target->getStateInformation (restoredState);
    EXPECT_EQ (restoredState, state);
}

TEST_P (PluginHostTest, AClickInTheEditorIsAnEditTheHostHears)
{
    // The editor's own size, and the middle of its PAD button in it.
    constexpr kalvo::test::WindowSize editorSize { 405, 540 };
    constexpr int padX = 290;
    constexpr int padY = 473;
    constexpr int openMs = 300;
    // Another test on the same display may move the pointer away: the click is repeated.
    constexpr int clicks = 3;
    constexpr int patiencePerClickMs = 1000;
    constexpr int stepMs = 50;

    if (! GetParam().clickReachesEditor)
        GTEST_SKIP() << "a synthetic click does not reach the editor this host embeds";

    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    auto* mode = findParameter (*instance, "Mode");
    ASSERT_NE (mode, nullptr);
    EditListener listener;
    instance->addListener (&listener);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (openMs);
    ASSERT_NE (editor->getPeer(), nullptr);

    instance->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto heard = [&] { return mode->getValue() == 0.75f && listener.heardEdit(); };

    for (int click = 0; click < clicks && ! heard(); ++click)
    {
        ASSERT_TRUE (kalvo::test::clickInNestedWindow (editor->getPeer()->getNativeHandle(), editorSize, padX, padY));

        // The plug-in serves the click on its message thread; a host may hear of it with the next block.
        for (int waited = 0; waited < patiencePerClickMs && ! heard(); waited += stepMs)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs);
            buffer.clear();
            instance->processBlock (buffer, midi);
        }
    }

    EXPECT_EQ (mode->getValue(), 0.75f);
    EXPECT_TRUE (listener.heardEdit());
    editor.reset();
    instance->removeListener (&listener);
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

const FormatCase formatCases[] { { kalvo::test::builtVst3(), true, true, true },
#if JUCE_PLUGINHOST_LV2
                                 { kalvo::test::builtLv2(), false, false, false }
#endif
};

INSTANTIATE_TEST_SUITE_P (
    Formats,
    PluginHostTest,
    testing::ValuesIn (formatCases),
    [] (const auto& testInfo) { return std::string (testInfo.param.plugin.name); });
} // namespace
