// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/state/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using kalvo::params::amountId;
using kalvo::params::modeId;
using Set = juce::AudioChannelSet;

juce::RangedAudioParameter& parameter (HarloAudioProcessor& processor, const char* id)
{
    // A failed lookup is reported with its id in the test output.
    auto* param = processor.apvts.getParameter (id);
    EXPECT_NE (param, nullptr) << id;
    return *param;
}

// Reads the atomic plain value, for example 3.0 for mode Pad, not the normalized value.
float rawValue (HarloAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

struct LayoutCase
{
    const char* name;
    Set input;
    Set output;
    bool accepted;

    // Lets GoogleTest print a case by its name in failure messages instead of its raw bytes.
    friend void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class BusLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

// Only one input bus and one output bus carrying the same set, mono or stereo, are accepted.
TEST_P (BusLayoutTest, AcceptsOnlyMatchingMonoOrStereo)
{
    const auto& c = GetParam();
    HarloAudioProcessor processor;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.input);
    layout.outputBuses.add (c.output);

    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
}

// discreteChannels(2) is a different channel set from stereo even though it also has two channels,
// so it is refused. The final lambda turns each case's name into its test name, such as MonoMono.
INSTANTIATE_TEST_SUITE_P (Layouts,
                          BusLayoutTest,
                          testing::Values (LayoutCase { "MonoMono", Set::mono(), Set::mono(), true },
                                           LayoutCase { "StereoStereo", Set::stereo(), Set::stereo(), true },
                                           LayoutCase { "MonoInStereoOut", Set::mono(), Set::stereo(), false },
                                           LayoutCase { "StereoInMonoOut", Set::stereo(), Set::mono(), false },
                                           LayoutCase { "OutputDisabled", Set::stereo(), Set::disabled(), false },
                                           LayoutCase { "BothDisabled", Set::disabled(), Set::disabled(), false },
                                           LayoutCase { "Surround", Set::create5point1(), Set::create5point1(), false },
                                           LayoutCase { "DiscreteStereo", Set::discreteChannels (2), Set::discreteChannels (2), false }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (BusLayoutTest, LayoutWithoutBusesIsRefused)
{
    HarloAudioProcessor processor;
    // A layout with no buses at all is refused as well.
    EXPECT_FALSE (processor.checkBusesLayoutSupported ({}));
}

TEST (ProcessorShellTest, DefaultBusesAreStereoInputAndOutput)
{
    HarloAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    // The single input and output buses carry these names and default to stereo.
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
}

TEST (ProcessorShellTest, HostFacingAnswers)
{
    HarloAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "KALVO");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (ProcessorShellTest, SingleProgramHasANameOnlyAtIndexZero)
{
    HarloAudioProcessor processor;

    // Only index 0 has a name; 1, 5 and -1 all give empty text.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.getProgramName (0).isEmpty());
    EXPECT_TRUE (processor.getProgramName (1).isEmpty());
    EXPECT_TRUE (processor.getProgramName (5).isEmpty());
    EXPECT_TRUE (processor.getProgramName (-1).isEmpty());

    // Selecting program 3 and renaming program 0 are both ignored: the current program stays 0 and
    // its name stays "Default".
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

// Some hosts select the program after restoring a saved state: that must not undo the restore.
TEST (ProcessorShellTest, SelectingTheProgramAfterARestoreKeepsTheRestoredValues)
{
    HarloAudioProcessor source;
    parameter (source, "AMOUNT").setValueNotifyingHost (0.5f);
    // For the five-choice mode, normalized 0.75 is index 0.75 × 4 = 3, Pad. That value and amount
    // 0.5 must survive the later setCurrentProgram (0).
    parameter (source, "MODE").setValueNotifyingHost (0.75f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    HarloAudioProcessor processor;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    processor.setCurrentProgram (0);

    EXPECT_EQ (rawValue (processor, "AMOUNT"), 0.5f);
    EXPECT_EQ (rawValue (processor, "MODE"), 3.0f);
}

TEST (ProcessorShellTest, CreatesTheFixedSizeEditor)
{
    HarloAudioProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() };

    ASSERT_NE (editor, nullptr);
    // The editor is fixed at 405 by 540 and cannot be resized.
    EXPECT_EQ (editor->getWidth(), 405);
    EXPECT_EQ (editor->getHeight(), 540);
    EXPECT_FALSE (editor->isResizable());
}

TEST (ParameterTest, TwoParametersInHostOrder)
{
    HarloAudioProcessor processor;
    const auto& params = processor.getParameters();

    // The host sees exactly two parameters, amount first and mode second.
    ASSERT_EQ (params.size(), 2);
    auto* amount = dynamic_cast<juce::AudioParameterFloat*> (params[0]);
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (params[1]);
    ASSERT_NE (amount, nullptr);
    ASSERT_NE (mode, nullptr);

    EXPECT_EQ (amount->getParameterID(), "AMOUNT");
    EXPECT_EQ (amount->getName (100), "Amount");
    EXPECT_EQ (amount->getVersionHint(), 0);
    EXPECT_EQ (amount->range.start, 0.0f);
    EXPECT_EQ (amount->range.end, 1.0f);
    // Amount moves in steps of 0.002 with no skew, which gives 501 values from 0 to 1.
    EXPECT_EQ (amount->range.interval, 0.002f);
    EXPECT_EQ (amount->range.skew, 1.0f);
    EXPECT_FALSE (amount->range.symmetricSkew);
    EXPECT_TRUE (amount->getLabel().isEmpty());

    EXPECT_EQ (mode->getParameterID(), "MODE");
    EXPECT_EQ (mode->getName (100), "Mode");
    EXPECT_EQ (mode->getVersionHint(), 0);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Vocal", "Perc", "Bass", "Pad", "Extra" }));
    EXPECT_TRUE (mode->getLabel().isEmpty());

    // Both parameters share the same host flags: automatable, not meta, not inverted, generic
    // category.
    for (auto* param : params)
    {
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        EXPECT_FALSE (param->isOrientationInverted());
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST (ParameterTest, FreshInstanceDefaults)
{
    HarloAudioProcessor processor;

    EXPECT_EQ (rawValue (processor, amountId), 0.0f);
    EXPECT_EQ (rawValue (processor, modeId), 0.0f);
    // A fresh amount shows three decimals, and a fresh mode shows its first choice.
    EXPECT_EQ (parameter (processor, amountId).getCurrentValueAsText(), "0.000");
    EXPECT_EQ (parameter (processor, modeId).getCurrentValueAsText(), "Vocal");
    EXPECT_EQ (parameter (processor, amountId).getDefaultValue(), 0.0f);
    EXPECT_EQ (parameter (processor, modeId).getDefaultValue(), 0.0f);
}

struct AmountCase
{
    float requested;
    float stored;
    const char* text;

    friend void PrintTo (const AmountCase& c, std::ostream* os) { *os << c.requested; }
};

class AmountValueTest : public testing::TestWithParam<AmountCase>
{
};

TEST_P (AmountValueTest, SnapsToTheStepAndShowsThreeDecimals)
{
    const auto& c = GetParam();
    HarloAudioProcessor processor;
    auto& amount = parameter (processor, amountId);

    // setPlainValue snaps to the nearest 0.002 step and clamps to 0..1, and the text then shows
    // three decimals.
    kalvo::params::setPlainValue (processor.apvts, amountId, c.requested);

    EXPECT_NEAR (rawValue (processor, amountId), c.stored, 1.0e-6f);
    EXPECT_EQ (amount.getCurrentValueAsText(), c.text);
}

INSTANTIATE_TEST_SUITE_P (Amounts,
                          AmountValueTest,
                          testing::Values (AmountCase { 0.5f, 0.5f, "0.500" },
                                           AmountCase { 0.3337f, 0.334f, "0.334" },
                                           AmountCase { 0.3329f, 0.332f, "0.332" },
                                           AmountCase { 0.0009f, 0.0f, "0.000" },
                                           AmountCase { 0.0011f, 0.002f, "0.002" },
                                           AmountCase { 0.9995f, 1.0f, "1.000" },
                                           AmountCase { 1.7f, 1.0f, "1.000" },
                                           AmountCase { -0.3f, 0.0f, "0.000" }));

TEST (AmountTextTest, CutsToTheHostsMaximumLength)
{
    HarloAudioProcessor processor;
    auto& amount = parameter (processor, amountId);

    // A maximum length of 0 means no limit; a length of 3 keeps the first three characters, "0.5".
    EXPECT_EQ (amount.getText (0.5f, 0), "0.500");
    EXPECT_EQ (amount.getText (0.5f, 3), "0.5");
    EXPECT_EQ (amount.getText (0.5f, 100), "0.500");
}

struct TextCase
{
    const char* id;
    const char* text;
    float raw;

    friend void PrintTo (const TextCase& c, std::ostream* os) { *os << c.id << " \"" << c.text << "\""; }
};

class TextToValueTest : public testing::TestWithParam<TextCase>
{
};

TEST_P (TextToValueTest, ParsesHostText)
{
    const auto& c = GetParam();
    HarloAudioProcessor processor;
    auto& param = parameter (processor, c.id);

    // getValueForText returns a normalized value, and convertFrom0to1 turns it back into the plain
    // value for comparison.
    EXPECT_NEAR (param.convertFrom0to1 (param.getValueForText (c.text)), c.raw, 1.0e-6f) << c.text;
}

INSTANTIATE_TEST_SUITE_P (Texts,
                          TextToValueTest,
                          testing::Values (TextCase { amountId, "0.5", 0.5f },
                                           TextCase { amountId, "0.25 wet", 0.25f },
                                           TextCase { amountId, "  0.75", 0.75f },
                                           TextCase { amountId, "0.3337", 0.334f },
                                           TextCase { amountId, "7", 1.0f },
                                           TextCase { amountId, "-2", 0.0f },
                                           TextCase { amountId, "wet", 0.0f },
                                           TextCase { modeId, "Vocal", 0.0f },
                                           TextCase { modeId, "Perc", 1.0f },
                                           TextCase { modeId, "Bass", 2.0f },
                                           TextCase { modeId, "Pad", 3.0f },
                                           TextCase { modeId, "Extra", 4.0f },
                                           TextCase { modeId, "pad", 0.0f },
                                           TextCase { modeId, "Pad ", 0.0f },
                                           TextCase { modeId, "", 0.0f }));

TEST (ModeTextTest, ShowsEachChoiceName)
{
    HarloAudioProcessor processor;
    auto& mode = parameter (processor, modeId);
    const juce::StringArray names { "Vocal", "Perc", "Bass", "Pad", "Extra" };

    for (int index = 0; index < names.size(); ++index)
    {
        kalvo::params::setPlainValue (processor.apvts, modeId, static_cast<float> (index));
        EXPECT_EQ (rawValue (processor, modeId), static_cast<float> (index));
        EXPECT_EQ (mode.getCurrentValueAsText(), names[index]);
        // Mode index i has the normalized value i / 4, so Pad, at 3, is 0.75.
        EXPECT_FLOAT_EQ (mode.getValue(), static_cast<float> (index) / 4.0f);
    }
}
} // namespace
