// SPDX-License-Identifier: AGPL-3.0-or-later
// States that KALVO 0.1.0 saved, when AMOUNT and MODE were LV2 patch parameters and not
// control ports, restored through JUCE's LV2 hosting: they hold no values for the ports.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
using kalvo::test::findParameter;

constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int blocks = 20;

/** An instance of the built LV2, as a host has it before it sets anything. */
std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    const auto plugin = kalvo::test::builtLv2();
    const auto format = plugin.makeFormat();
    const auto description = kalvo::test::describe (*format, plugin.bundle);
    if (! description.has_value())
        return nullptr;

    return kalvo::test::instantiate (*format, *description);
}

/** What the instance plays of a bass tone and a hiss, block by block. */
juce::AudioBuffer<float> play (juce::AudioPluginInstance& instance)
{
    auto played = kalvo::test::bassToneAndHiss (blocks * blockSize);

    juce::MidiBuffer midi;
    for (int start = 0; start < played.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (played.getArrayOfWritePointers(), 2, start, blockSize);
        instance.processBlock (block, midi);
    }
    return played;
}

/** When the host prepares, around restoring: JUCE's LV2 host makes a new instance of the
    plug-in each time it prepares, from the state of the one before. */
struct RestoreOrder
{
    const char* name;
    int preparesBefore, preparesAfter;
};

class Lv2SavedStateTest : public testing::TestWithParam<RestoreOrder>
{
};

TEST_P (Lv2SavedStateTest, AStateSavedBy0_1_0PlaysItsValuesFromTheFirstBlock)
{
    // Saved by Ardour; JUCE's LV2 host keeps a state as the same Turtle, under a URI of its own
    // in place of the file's.
    const auto state = juce::File (KALVO_LV2_STATE_0_1_0).loadFileAsString().replace ("<>", "<urn:kalvo-audio:kalvo/savedState>");
    ASSERT_TRUE (state.contains ("StateString")) << KALVO_LV2_STATE_0_1_0;

    const auto restored = loadLv2();
    const auto setByTheHost = loadLv2();
    ASSERT_NE (restored, nullptr);
    ASSERT_NE (setByTheHost, nullptr);

    // Ardour saved it with Amount 0.6 and Mode Pad.
    for (int i = 0; i < GetParam().preparesBefore; ++i)
        restored->prepareToPlay (rate, blockSize);
    restored->setStateInformation (state.toRawUTF8(), static_cast<int> (state.getNumBytesAsUTF8()));
    for (int i = 0; i < GetParam().preparesAfter; ++i)
        restored->prepareToPlay (rate, blockSize);

    setByTheHost->prepareToPlay (rate, blockSize);
    findParameter (*setByTheHost, "Amount")->setValueNotifyingHost (0.6f);
    findParameter (*setByTheHost, "Mode")->setValueNotifyingHost (0.75f);

    const auto expected = play (*setByTheHost);
    const auto played = play (*restored);

    auto largestDifference = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < played.getNumSamples(); ++i)
            largestDifference = std::max (largestDifference, std::abs (played.getSample (channel, i) - expected.getSample (channel, i)));

    EXPECT_LT (largestDifference, 1.0e-6f);
    EXPECT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.1f);
}

INSTANTIATE_TEST_SUITE_P (Orders,
                          Lv2SavedStateTest,
                          testing::Values (RestoreOrder { "PrepareThenRestore", 1, 0 },
                                           RestoreOrder { "RestoreThenPrepare", 0, 1 },
                                           RestoreOrder { "PrepareRestoreAndPrepareAgain", 1, 1 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
