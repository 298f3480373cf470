// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine against the framework-class chain it replaces, over rates, layouts, block
// sizes, every mode with amount moves and mode switches, and loud, quiet and silent input.
#include "tests/plugin/EngineTestHelpers.h"
#include "ReferenceEngine.h"
#include "TargetLoop.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using kalvo::Settings;

/** The whole output stays below -100 dBFS of the oracle's. */
constexpr float outputTolerance = 1.0e-5f;

constexpr int signalLength = 12000;
constexpr int settingsSegment = 1500; // host samples per parameter setting
constexpr int levelSegment = 700;     // host samples per input level, out of step with the settings

/** Every mode, amount moves inside each, and switches between them, at block boundaries. */
Settings settingsAt (int position)
{
    static constexpr std::array<Settings, 8> script { { { 0, 0.3f }, { 1, 0.8f }, { 4, 0.5f }, { 2, 0.0f },
                                                        { 3, 1.0f }, { 4, 0.95f }, { 0, 1.0f }, { 4, 0.0f } } };
    const auto segment = position / settingsSegment;
    const auto base = script[static_cast<size_t> (segment) % script.size()];
    // The amount drifts within a segment, so "Extra" reconfigures on many blocks.
    const auto drift = 0.05f * static_cast<float> (position % settingsSegment) / static_cast<float> (settingsSegment);
    return { base.mode, juce::jlimit (0.0f, 1.0f, base.amount + (segment % 2 == 0 ? drift : -drift)) };
}

/** Noise whose level cycles through loud (beyond full scale), quiet and silent. */
juce::AudioBuffer<float> testSignal (int channels)
{
    static constexpr std::array<float, 3> levels { 1.5f, 0.003f, 0.0f };
    auto signal = kalvo::test::noise (channels, signalLength, 1.0f, 7);
    for (int i = 0; i < signalLength; ++i)
        for (int ch = 0; ch < channels; ++ch)
            signal.setSample (ch, i, signal.getSample (ch, i) * levels[static_cast<size_t> (i / levelSegment) % levels.size()]);
    return signal;
}

template <typename EngineType>
void run (EngineType& engine, juce::AudioBuffer<float>& signal, int blockSize)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        engine.process (view, settingsAt (start));
    }
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

struct OracleCase
{
    double rate;
    int blockSize;
    int channels;

    friend void PrintTo (const OracleCase& c, std::ostream* os) { *os << c.rate << " Hz, block " << c.blockSize << ", " << c.channels << " ch"; }
};

class EngineOracleTest : public testing::TestWithParam<OracleCase>
{
};

TEST_P (EngineOracleTest, OutputMatchesTheFrameworkChain)
{
    // Plain copies: clang 14 cannot capture a structured binding, and clang 19 warns when a
    // lambda's own copy shadows one.
    const auto& param = GetParam();
    const auto rate = param.rate;
    const auto blockSize = param.blockSize;
    const auto channels = param.channels;

    kalvo::test::ReferenceEngine reference;
    reference.prepare (rate, blockSize, channels, settingsAt (0));
    const auto input = testSignal (channels);
    auto expected = input;
    run (reference, expected, blockSize);
    ASSERT_GT (expected.getMagnitude (0, signalLength), 0.5f) << "the signal must reach the saturation";

    kalvo::test::forEachTarget ([&]
    {
        kalvo::Engine engine;
        EXPECT_EQ (engine.getLatencySamples(), reference.getLatencySamples());
        engine.prepare (rate, blockSize, channels, settingsAt (0));

        auto actual = input;
        run (engine, actual, blockSize);

        const auto difference = largestDifference (actual, expected);
        std::cout << "largest difference " << difference << '\n';
        EXPECT_LE (difference, outputTolerance);
    });
}

std::vector<OracleCase> allCases()
{
    std::vector<OracleCase> cases;
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto blockSize : { 1, 3, 64, 500, 4096 })
            for (const auto channels : { 1, 2 })
                cases.push_back ({ rate, blockSize, channels });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesBlocksLayouts, EngineOracleTest, testing::ValuesIn (allCases()));
} // namespace
