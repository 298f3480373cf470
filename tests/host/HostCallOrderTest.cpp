// SPDX-License-Identifier: AGPL-3.0-or-later
// The orders in which hosts restore a state, prepare, set parameters and play, through JUCE's
// hosting of the built VST3 and LV2: whatever the order, what plays from the last prepare on is
// what the host set or restored last, as kalvo-render plays it at the same settings.
#include "HostedPlugin.h"
#include "RenderReference.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using kalvo::test::findParameter;

constexpr float tolerance = 1.0e-6f;
const juce::StringArray modeNames { "Vocal", "Perc", "Bass", "Pad", "Extra" };

struct Settings
{
    float amount;
    int mode; // index into modeNames
};

struct Step
{
    enum class Kind
    {
        prepare,
        set,
        restore,
        play
    };

    Kind kind;
    double rate = 0.0;
    int blockSize = 0;
    Settings settings {};
    bool sourcePlayedAfterSetting = false; // restore: whether the saving instance ran a block first
    std::vector<int> blocks {};
};

Step prepare (double rate, int blockSize) { return { Step::Kind::prepare, rate, blockSize }; }
Step set (Settings settings) { return { Step::Kind::set, 0.0, 0, settings }; }

/** A state another instance saved with these settings. */
Step restore (Settings settings, bool sourcePlayedAfterSetting) { return { Step::Kind::restore, 0.0, 0, settings, sourcePlayedAfterSetting }; }

Step play (int blockSize, int count) { return { Step::Kind::play, 0.0, 0, {}, false, std::vector<int> (static_cast<size_t> (count), blockSize) }; }
Step play (std::vector<int> blocks) { return { Step::Kind::play, 0.0, 0, {}, false, std::move (blocks) }; }

struct OrderCase
{
    const char* name;
    std::vector<Step> steps;
    Settings heard; // what plays from the last prepare on

    friend void PrintTo (const OrderCase& c, std::ostream* os) { *os << c.name; }
};

const OrderCase orderCases[] {
    { "RestoreThenPrepare", { restore ({ 0.5f, 3 }, true), prepare (44100.0, 512), play (512, 8) }, { 0.5f, 3 } },
    { "PrepareThenRestore", { prepare (44100.0, 512), restore ({ 0.5f, 3 }, true), play (512, 8) }, { 0.5f, 3 } },
    // Saved right after the host set the values, before the plug-in ran with them.
    { "RestoreOfAStateSavedBeforeABlock", { restore ({ 0.3f, 2 }, false), prepare (48000.0, 512), play (512, 8) }, { 0.3f, 2 } },
    { "DefaultsThenPrepareAtAnotherRate",
      { prepare (48000.0, 512), set ({ 0.7f, 1 }), play (512, 4), set ({ 0.0f, 0 }), prepare (44100.0, 333), play (333, 12) },
      { 0.0f, 0 } },
    { "DefaultsThenPrepareAtAHigherRate",
      { prepare (44100.0, 512), set ({ 1.0f, 4 }), play (512, 4), set ({ 0.0f, 0 }), prepare (96000.0, 64), play (64, 64) },
      { 0.0f, 0 } },
    { "ChangeAfterARestoreBeforeABlock", { restore ({ 0.5f, 3 }, true), set ({ 0.2f, 4 }), prepare (44100.0, 512), play (512, 8) }, { 0.2f, 4 } },
    { "ChangeAfterARestoreThenPrepare",
      { prepare (44100.0, 512), restore ({ 0.5f, 3 }, true), play (512, 2), set ({ 0.2f, 4 }), prepare (96000.0, 64), play (64, 64) },
      { 0.2f, 4 } },
    { "ABlockLongerThanPrepared", { prepare (44100.0, 512), set ({ 0.7f, 1 }), prepare (44100.0, 256), play ({ 256, 1024 }) }, { 0.7f, 1 } },
};

struct FormatCase
{
    kalvo::test::HostedPlugin plugin;
    // The VST3 wrapper refuses a block longer than prepared and answers it with silence; an LV2
    // host that offers no block length may run any.
    bool playsBlocksLongerThanPrepared;

    friend void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.plugin.name; }
};

const FormatCase formatCases[] { { kalvo::test::builtVst3(), false },
#if JUCE_PLUGINHOST_LV2
                                 { kalvo::test::builtLv2(), true }
#endif
};

/** kalvo-render's raw output for the signal at a rate and settings. */
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& signal, double rate, Settings settings)
{
    return kalvo::test::renderReference (signal, rate, modeNames[settings.mode], settings.amount);
}

class HostCallOrderTest : public testing::TestWithParam<std::tuple<FormatCase, OrderCase>>
{
protected:
    void SetUp() override
    {
        format = plugin().makeFormat();
        const auto found = kalvo::test::describe (*format, plugin().bundle);
        ASSERT_TRUE (found.has_value());
        description = *found;
    }

    const kalvo::test::HostedPlugin& plugin() const { return std::get<0> (GetParam()).plugin; }

    std::unique_ptr<juce::AudioPluginInstance> load() { return kalvo::test::instantiate (*format, description); }

    static void apply (juce::AudioPluginInstance& instance, Settings settings)
    {
        findParameter (instance, "Amount")->setValueNotifyingHost (settings.amount);
        findParameter (instance, "Mode")->setValueNotifyingHost (static_cast<float> (settings.mode) / 4.0f);
    }

    /** The state an instance saves once set, before or after it ran a block. */
    juce::MemoryBlock savedState (Settings settings, bool playedAfterSetting)
    {
        juce::MemoryBlock state;
        const auto source = load();
        if (source == nullptr)
            return state;

        source->prepareToPlay (44100.0, 512);
        apply (*source, settings);
        if (playedAfterSetting)
        {
            juce::AudioBuffer<float> block (2, 512);
            block.clear();
            juce::MidiBuffer midi;
            source->processBlock (block, midi);
        }
        source->getStateInformation (state);
        return state;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

TEST_P (HostCallOrderTest, PlaysWhatTheHostSetLast)
{
    const auto& [formatCase, orderCase] = GetParam();
    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_NE (findParameter (*instance, "Amount"), nullptr);
    ASSERT_NE (findParameter (*instance, "Mode"), nullptr);

    int totalSamples = 0;
    for (const auto& step : orderCase.steps)
        for (const auto block : step.blocks)
            totalSamples += block;

    const auto signal = kalvo::test::bassToneAndHiss (totalSamples);
    juce::AudioBuffer<float> played (2, totalSamples);
    played.clear();
    double rate = 0.0;
    int preparedBlockSize = 0, position = 0, sinceLastPrepare = 0;
    // Where the blocks refused for their length lie, from the last prepare on.
    std::vector<juce::Range<int>> refused;
    juce::MidiBuffer midi;

    for (const auto& step : orderCase.steps)
    {
        switch (step.kind)
        {
            case Step::Kind::prepare:
                instance->prepareToPlay (step.rate, step.blockSize);
                rate = step.rate;
                preparedBlockSize = step.blockSize;
                sinceLastPrepare = position;
                refused.clear();
                break;
            case Step::Kind::set:
                apply (*instance, step.settings);
                break;
            case Step::Kind::restore:
            {
                const auto state = savedState (step.settings, step.sourcePlayedAfterSetting);
                ASSERT_GT (state.getSize(), 0u);
                instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                break;
            }
            case Step::Kind::play:
                for (const auto length : step.blocks)
                {
                    played.copyFrom (0, position, signal, 0, position, length);
                    played.copyFrom (1, position, signal, 1, position, length);
                    juce::AudioBuffer<float> block (played.getArrayOfWritePointers(), 2, position, length);
                    instance->processBlock (block, midi);
                    if (length > preparedBlockSize && ! formatCase.playsBlocksLongerThanPrepared)
                        refused.push_back ({ position - sinceLastPrepare, position - sinceLastPrepare + length });
                    position += length;
                }
                break;
        }
    }

    EXPECT_NEAR (findParameter (*instance, "Amount")->getValue(), orderCase.heard.amount, 1.0e-6f);
    EXPECT_EQ (findParameter (*instance, "Mode")->getCurrentValueAsText(), modeNames[orderCase.heard.mode]);

    // The processor advances only over the blocks it took: those up to the first refused one.
    const auto heardSamples = refused.empty() ? position - sinceLastPrepare : refused.front().getStart();
    ASSERT_GT (heardSamples, 0);
    juce::AudioBuffer<float> heardInput (2, heardSamples);
    for (int channel = 0; channel < 2; ++channel)
        heardInput.copyFrom (channel, 0, signal, channel, sinceLastPrepare, heardSamples);

    const auto expected = render (heardInput, rate, orderCase.heard);
    ASSERT_EQ (expected.getNumSamples(), heardSamples);

    auto largestDifference = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < heardSamples; ++i)
            largestDifference = std::max (largestDifference, std::abs (played.getSample (channel, sinceLastPrepare + i) - expected.getSample (channel, i)));
    EXPECT_LT (largestDifference, tolerance);
    EXPECT_GT (expected.getMagnitude (0, heardSamples), 0.1f);

    for (const auto range : refused)
        EXPECT_EQ (played.getMagnitude (sinceLastPrepare + range.getStart(), range.getLength()), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Orders,
                          HostCallOrderTest,
                          testing::Combine (testing::ValuesIn (formatCases), testing::ValuesIn (orderCases)),
                          [] (const auto& testInfo)
                          { return std::string (std::get<0> (testInfo.param).plugin.name) + "_" + std::get<1> (testInfo.param).name; });
} // namespace
