// SPDX-License-Identifier: AGPL-3.0-or-later
// Runs processBlock inside RealtimeSanitizer's real-time scope: the first allocation,
// free, lock or system call there stops the process with a report.
#include "plugin/state/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "tests/plugin/EngineTestHelpers.h"

#include <gtest/gtest.h>

extern "C"
{
void __rtsan_init();
void __rtsan_realtime_enter();
void __rtsan_realtime_exit();
}

namespace
{
using kalvo::params::amountId;
using kalvo::params::modeId;
using namespace kalvo::test;

// Only the processor call sits between enter and exit, so the buffers and MIDI built by callers
// are never counted; a flagged call stops the process before exit is reached. The bypassed flag
// picks the host's bypass path instead of normal processing.
void realtimeProcess (HarloAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed = false)
{
    __rtsan_realtime_enter();
    if (bypassed)
        processor.processBlockBypassed (buffer, midi);
    else
        processor.processBlock (buffer, midi);
    __rtsan_realtime_exit();
}

/** Processes noise in host blocks cycling through the given sizes. */
void processVaryingBlocks (HarloAudioProcessor& processor, int channels, std::initializer_list<int> sizes, int totalSamples)
{
    // The whole signal is allocated here, outside any real-time scope.
    auto signal = noise (channels, totalSamples, 0.9f);
    juce::MidiBuffer midi;
    auto size = sizes.begin();

    // The sizes cycle until the total is used up: they sum to 1365, so six cycles cover 8190
    // samples and the last two blocks are 1 sample and 512 clipped to 1. A size of 0 gives an
    // empty block, and the size iterator still advances, so the loop cannot stall.
    for (int start = 0; start < totalSamples;)
    {
        const auto length = juce::jmin (*size, totalSamples - start);
        // The view points into the signal from start, so each block is processed in place.
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), channels, start, length);
        realtimeProcess (processor, view, midi);
        start += length;
        if (++size == sizes.end())
            size = sizes.begin();
    }

    ASSERT_TRUE (allFinite (signal));
}

class RealtimeSafetyTest : public testing::TestWithParam<int>
{
protected:
    // The runtime is initialised once, before any test enters a real-time scope.
    static void SetUpTestSuite() { __rtsan_init(); }
};

TEST_P (RealtimeSafetyTest, EveryModeAndBlockSize)
{
    const auto channels = GetParam();

    for (int mode = 0; mode < 5; ++mode)
    {
        // Each mode gets a fresh processor, set before prepare so it starts in that mode.
        HarloAudioProcessor processor;
        setRaw (processor, modeId, static_cast<float> (mode));
        setRaw (processor, amountId, 0.6f);
        prepare (processor, 44100.0, 512, channels);
        processVaryingBlocks (processor, channels, { 1, 512, 3, 255, 17, 64, 0, 511, 2 }, 8192);
    }
}

TEST_P (RealtimeSafetyTest, ParameterMovesBetweenBlocks)
{
    const auto channels = GetParam();
    HarloAudioProcessor processor;
    prepare (processor, 48000.0, 256, channels);

    auto signal = noise (channels, 256, 0.9f);
    juce::MidiBuffer midi;
    juce::Random random (3);

    // On block 0 both conditions hold, and the later forced mode 4 wins.
    for (int block = 0; block < 400; ++block)
    {
        // Mode changes, and amount moves that in "Extra" reconfigure the compressors.
        if (block % 7 == 0)
            setRaw (processor, modeId, static_cast<float> (random.nextInt (5)));
        setRaw (processor, amountId, random.nextFloat());
        if (block % 50 == 0)
            setRaw (processor, modeId, 4.0f);

        // Lengths run from 1 to 256, never past the prepared size; the same samples are reused, so
        // each block's output feeds the next.
        const auto length = 1 + random.nextInt (256);
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), channels, 0, length);
        realtimeProcess (processor, view, midi);
    }

    EXPECT_TRUE (allFinite (signal));
}

TEST_P (RealtimeSafetyTest, HostBypassSwitchedMidFadeAndSteady)
{
    const auto channels = GetParam();
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 0.8f);
    prepare (processor, 44100.0, 128, channels);

    auto signal = noise (channels, 1000, 0.9f);
    juce::MidiBuffer midi;
    juce::Random random (5);

    // Switches every few blocks, some within a fade, in blocks up to longer than prepared.
    for (int block = 0; block < 300; ++block)
    {
        // Lengths run from 0 to 999 against 128 prepared, so most blocks are longer than prepared.
        const auto length = random.nextInt (1000);
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), channels, 0, length);
        // Bypass toggles every four blocks: 0 to 3 processed, 4 to 7 bypassed, and so on.
        realtimeProcess (processor, view, midi, (block / 4) % 2 == 1);
    }

    EXPECT_TRUE (allFinite (signal));
}

TEST_P (RealtimeSafetyTest, BlockLongerThanPreparedAndNonFiniteInput)
{
    const auto channels = GetParam();
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 1.0f);
    prepare (processor, 96000.0, 64, channels);

    auto signal = noise (channels, 1000, 0.9f);
    // One NaN goes into a 1000-sample block, well beyond the 64 prepared, and the output must
    // still be finite.
    signal.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
    juce::MidiBuffer midi;
    realtimeProcess (processor, signal, midi);

    EXPECT_TRUE (allFinite (signal));
}

// Every test runs once mono and once stereo, named by the generator.
INSTANTIATE_TEST_SUITE_P (Channels, RealtimeSafetyTest, testing::Values (1, 2), [] (const auto& testInfo) {
    return testInfo.param == 1 ? std::string ("Mono") : std::string ("Stereo");
});
} // namespace
