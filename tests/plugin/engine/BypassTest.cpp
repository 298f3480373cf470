// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/Bypass.h"
#include "tests/plugin/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using kalvo::Bypass;
using kalvo::test::noise;

constexpr double rate = 48000.0;
constexpr int latency = 49;
constexpr int preparedBlock = 64;
const int fadeLength = static_cast<int> (std::lround (Bypass::fadeSeconds * rate));

/** Plays the signal through the stage in blocks cycling through the sizes, bypassed where
    bypassedAt says so for a block's first sample; the engine stand-in silences its input. */
template <typename BypassedAt>
void play (Bypass& bypass, juce::AudioBuffer<float>& signal, std::vector<int> sizes, BypassedAt&& bypassedAt)
{
    size_t next = 0;

    for (int start = 0; start < signal.getNumSamples();)
    {
        const auto length = juce::jmin (sizes[next++ % sizes.size()], signal.getNumSamples() - start);
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        bypass.process (view, bypassedAt (start), [] (juce::AudioBuffer<float>& chunk)
                        {
                            ASSERT_LE (chunk.getNumSamples(), preparedBlock);
                            chunk.clear();
                        },
                        [] (juce::AudioBuffer<float>&) {});
        start += length;
    }
}

TEST (BypassTest, BypassedFromTheStartIsTheDelayedInputInAnyBlocks)
{
    Bypass bypass;
    bypass.prepare (rate, preparedBlock, 2, latency);
    const auto input = noise (2, 5000, 0.9f);
    auto output = input;

    // There is nothing to fade from before the first block; blocks may be longer than prepared.
    play (bypass, output, { 1, 1000, 64, 7, 0, 300 }, [] (int) { return true; });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), i < latency ? 0.0f : input.getSample (ch, i - latency)) << ch << " " << i;
}

TEST (BypassTest, NeverBypassedLeavesTheEngineOutputAlone)
{
    Bypass bypass;
    bypass.prepare (rate, preparedBlock, 1, latency);
    auto output = noise (1, 3000, 0.9f);

    play (bypass, output, { 64, 100, 3 }, [] (int) { return false; });

    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), 0.0f);
}

TEST (BypassTest, FadesLinearlyEitherWayAndTurnsBackMidFadeWithoutAJump)
{
    Bypass bypass;
    bypass.prepare (rate, preparedBlock, 1, latency);

    // A constant input against a silent engine: the output is the delayed input's share.
    juce::AudioBuffer<float> output (1, 8 * fadeLength);
    const auto onAt = 1000, backAt = onAt + fadeLength / 2, onAgainAt = backAt + 2 * fadeLength;
    output.clear();
    for (int i = 0; i < output.getNumSamples(); ++i)
        output.setSample (0, i, 1.0f);

    play (bypass, output, { 1 }, [&] (int i) { return (i >= onAt && i < backAt) || i >= onAgainAt; });

    const auto share = [&] (int i) { return output.getSample (0, i); };
    EXPECT_EQ (share (onAt - 1), 0.0f);
    EXPECT_FLOAT_EQ (share (backAt - 1), static_cast<float> (backAt - onAt) / static_cast<float> (fadeLength));
    // Back from where it was, at the same pace, to the engine's output alone.
    EXPECT_EQ (share (backAt + (backAt - onAt) - 1), 0.0f);
    EXPECT_EQ (share (onAgainAt + fadeLength - 1), 1.0f);
    EXPECT_EQ (share (output.getNumSamples() - 1), 1.0f);

    for (int i = 1; i < output.getNumSamples(); ++i)
        ASSERT_NEAR (std::abs (share (i) - share (i - 1)), (share (i) == share (i - 1)) ? 0.0f : 1.0f / static_cast<float> (fadeLength), 1.0e-6f) << i;
}
} // namespace
