// SPDX-License-Identifier: AGPL-3.0-or-later
// Each vector stage against the framework class it replaces, on every dispatched target:
// the oversampler and the crossover bit for bit, the saturation within the vector
// tangent's error.
#include "tests/plugin/EngineTestHelpers.h"
#include "TargetLoop.h"
#include "plugin/engine/BandCompressors.h"
#include "plugin/engine/Crossover.h"
#include "plugin/engine/HalfBandOversampler.h"
#include "tests/plugin/engine/Saturation.h"
#include "plugin/engine/dsp/Kernels.h"

#include <gtest/gtest.h>

namespace
{
using kalvo::test::forEachTarget;
using kalvo::test::noise;

// Nine blocks per run: the oversampler test leaves blocks 2, 5 and 8 silent, the crossover test
// plays three loud blocks and then six silent ones, and the compressor test steps through five
// modes, two blocks each, ending on mode 4 at block 8.
constexpr int blocksPerRun = 9;

// One instantiation of the suite: the block size handed to each stage's prepare and the channel
// count of every buffer.
struct StageCase
{
    int blockSize;
    int channels;

    // Lets GoogleTest name a failing instance by its size and channels instead of dumping the
    // struct's bytes.
    friend void PrintTo (const StageCase& c, std::ostream* os) { *os << "block " << c.blockSize << ", " << c.channels << " ch"; }
};

class StageTest : public testing::TestWithParam<StageCase>
{
};

// Compares raw bytes, so equality here means identical bits: +0 and -0 differ, and a NaN matches
// only the same NaN pattern. Zero samples compare nothing and count as the same.
bool sameBits (const float* a, const float* b, int numSamples)
{
    return std::memcmp (a, b, sizeof (float) * static_cast<size_t> (numSamples)) == 0;
}

TEST_P (StageTest, OversamplerMatchesTheFrameworkBitForBit)
{
    // Plain copies: clang 14 cannot capture a structured binding, and clang 19 warns when a
    // lambda's own copy shadows one.
    const auto& param = GetParam();
    const auto blockSize = param.blockSize;
    const auto channels = param.channels;

    // The framework and the kernel are built inside the body, so each forced target starts from
    // cleared filter state. A fatal assertion returns only from this lambda, and the loop still
    // tries the remaining targets.
    forEachTarget ([&]
    {
        // Arguments are channels, one stage (a factor of 2), the equiripple half-band FIR, maximum
        // quality on and integer latency off. This matches the reference engine's oversampler.
        juce::dsp::Oversampling<float> framework (static_cast<size_t> (channels), 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
        framework.initProcessing (static_cast<size_t> (blockSize));
        kalvo::HalfBandOversampler kernel;
        kernel.prepare (channels, blockSize);
        // The framework reports a fractional latency, so the kernel's whole-sample latency must
        // equal its rounding.
        ASSERT_EQ (kernel.getLatencySamples(), juce::roundToInt (framework.getLatencyInSamples()));

        for (int block = 0; block < blocksPerRun; ++block)
        {
            // Every third block (2, 5, 8) is silence, so the filters must carry state from loud
            // input into zeros. The block index doubles as the noise seed.
            auto input = noise (channels, blockSize, block % 3 == 2 ? 0.0f : 1.0f, block);
            const auto frameworkUp = framework.processSamplesUp (juce::dsp::AudioBlock<float> (input));
            // The kernel returns nothing here; its upsampled signal is read back through
            // upsampled().
            kernel.processUp (juce::dsp::AudioBlock<float> (input));

            // Something else to bring down: the chain changes the upsampled signal.
            const auto changed = noise (channels, 2 * blockSize, 0.8f, 100 + block);
            for (int ch = 0; ch < channels; ++ch)
            {
                // An upsampled channel holds 2 × blockSize samples; for 509 samples that is 1018.
                ASSERT_TRUE (sameBits (frameworkUp.getChannelPointer (static_cast<size_t> (ch)), kernel.upsampled().getReadPointer (ch), 2 * blockSize)) << "block " << block;
                // Both downsamplers are fed the same replacement signal, so the down path is
                // checked on input that did not come out of the up path.
                juce::FloatVectorOperations::copy (frameworkUp.getChannelPointer (static_cast<size_t> (ch)), changed.getReadPointer (ch), 2 * blockSize);
                juce::FloatVectorOperations::copy (kernel.upsampled().getWritePointer (ch), changed.getReadPointer (ch), 2 * blockSize);
            }

            // The copies only set the size and channel layout; processDown and processSamplesDown
            // overwrite their contents.
            auto frameworkDown = input;
            auto kernelDown = input;
            juce::dsp::AudioBlock<float> frameworkDownBlock (frameworkDown);
            framework.processSamplesDown (frameworkDownBlock);
            kernel.processDown (juce::dsp::AudioBlock<float> (kernelDown));
            ASSERT_TRUE (kalvo::test::sameSamples (frameworkDown, kernelDown)) << "block " << block;
        }
    });
}

TEST_P (StageTest, CrossoverMatchesTheFrameworkFiltersBitForBit)
{
    const auto& param = GetParam();
    const auto blockSize = param.blockSize;
    const auto channels = param.channels;

    // Each rate runs the whole block sequence on every target with freshly prepared filters and a
    // fresh crossover.
    for (const auto oversampledRate : { 88200.0, 96000.0, 192000.0, 384000.0 })
        forEachTarget ([&]
        {
            using Filter = juce::dsp::LinkwitzRileyFilter<float>;
            using Type = juce::dsp::LinkwitzRileyFilterType;
            Filter lowLowpass, midHighpass, midLowpass, highHighpass;
            const juce::dsp::ProcessSpec filterSetup { oversampledRate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
            // The low band is a lowpass at the low/mid split, the high band a highpass at the
            // mid/high split, and the mid band a highpass followed by a lowpass, both on the same
            // buffer.
            for (auto [filter, type, cutoff] : { std::tuple { &lowLowpass, Type::lowpass, kalvo::Crossover::lowMidHz },
                                                 std::tuple { &midHighpass, Type::highpass, kalvo::Crossover::lowMidHz },
                                                 std::tuple { &midLowpass, Type::lowpass, kalvo::Crossover::midHighHz },
                                                 std::tuple { &highHighpass, Type::highpass, kalvo::Crossover::midHighHz } })
            {
                filter->prepare (filterSetup);
                filter->setType (type);
                filter->setCutoffFrequency (cutoff);
            }

            kalvo::Crossover crossover;
            crossover.prepare (oversampledRate);
            juce::AudioBuffer<float> low (channels, blockSize), mid (channels, blockSize), high (channels, blockSize);

            for (int block = 0; block < blocksPerRun; ++block)
            {
                // Loud, then silence long enough for the states to decay towards the flush threshold.
                const auto input = noise (channels, blockSize, block < 3 ? 1.0f : 0.0f, block);
                auto expectedLow = input, expectedMid = input, expectedHigh = input;
                using Context = juce::dsp::ProcessContextReplacing<float>;
                juce::dsp::AudioBlock<float> lowBlock (expectedLow), midBlock (expectedMid), highBlock (expectedHigh);
                lowLowpass.process (Context (lowBlock));
                midHighpass.process (Context (midBlock));
                // The mid block goes through two filters in series, highpass first; it is compared
                // bit for bit, so this order must match the kernel's.
                midLowpass.process (Context (midBlock));
                highHighpass.process (Context (highBlock));

                // The output buffers are reused across blocks; each call must fully overwrite
                // them.
                crossover.process (input, low, mid, high, channels, blockSize);
                ASSERT_TRUE (kalvo::test::sameSamples (low, expectedLow)) << "block " << block;
                ASSERT_TRUE (kalvo::test::sameSamples (mid, expectedMid)) << "block " << block;
                ASSERT_TRUE (kalvo::test::sameSamples (high, expectedHigh)) << "block " << block;
            }
        });
}

TEST_P (StageTest, CompressorsFollowTheFrameworkWithinThePowerLawsError)
{
    // The gain's power law as an exponential of a logarithm: a few units in the last place.
    constexpr float tolerance = 1.0e-6f;
    const auto& param = GetParam();
    const auto blockSize = param.blockSize;
    const auto channels = param.channels;
    // A single rate is enough here, since the compressors' time constants come from it alone.
    constexpr double oversampledRate = 96000.0;

    forEachTarget ([&]
    {
        std::array<juce::dsp::Compressor<float>, 3> framework;
        for (auto& compressor : framework)
            compressor.prepare ({ oversampledRate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) });
        kalvo::BandCompressors kernel;
        kernel.prepare (oversampledRate, blockSize);

        for (int block = 0; block < blocksPerRun; ++block)
        {
            // A mode per few blocks, "Extra" at full amount compressing hardest; loud, quiet and silent input.
            const auto voicing = kalvo::voicing::voicingFor (block / 2 % 5, 1.0f);
            // Settings are applied only on even blocks, where the mode changes, so each odd block
            // checks that the envelope carries over under unchanged settings.
            if (block % 2 == 0)
            {
                kernel.configure (voicing);
                for (auto [compressor, settings] : { std::pair { &framework[0], voicing.low }, std::pair { &framework[1], voicing.mid }, std::pair { &framework[2], voicing.high } })
                {
                    compressor->setThreshold (settings.thresholdDb);
                    compressor->setRatio (settings.ratio);
                    compressor->setAttack (settings.attackMs);
                    compressor->setRelease (settings.releaseMs);
                }
            }

            // Indexed by block % 3: block 0 is loud, block 1 quiet at 0.01, block 2 silent, and so
            // on.
            const std::array<float, 3> levels { 1.0f, 0.01f, 0.0f };
            std::array<juce::AudioBuffer<float>, 3> expected, actual;
            for (size_t band = 0; band < 3; ++band)
            {
                // The seed block × 3 + band differs for every band of every block; block 2, band 1
                // uses seed 7.
                expected[band] = noise (channels, blockSize, levels[static_cast<size_t> (block) % levels.size()], block * 3 + static_cast<int> (band));
                actual[band] = expected[band];
                juce::dsp::AudioBlock<float> view (expected[band]);
                framework[band].process (juce::dsp::ProcessContextReplacing<float> (view));
            }

            // The kernel compresses all three bands in one call, in place, after the framework has
            // processed its copies.
            kernel.process (actual[0], actual[1], actual[2], channels, blockSize);

            for (size_t band = 0; band < 3; ++band)
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_NEAR (actual[band].getSample (ch, i), expected[band].getSample (ch, i), tolerance) << "block " << block << " band " << band;
        }
    });
}

// The sizes cover a single sample, odd sizes that are not a multiple of any power of two above
// one, and a large block, each in mono or stereo.
INSTANTIATE_TEST_SUITE_P (Blocks,
                          StageTest,
                          testing::Values (StageCase { 1, 1 }, StageCase { 1, 2 }, StageCase { 2, 2 }, StageCase { 3, 2 }, StageCase { 17, 1 },
                                           StageCase { 64, 2 }, StageCase { 509, 2 }, StageCase { 4096, 1 }));

TEST (SaturationKernelTest, MatchesTheScalarSampleWithinTheTangentsError)
{
    // Relative error of the vector tangent, times the at most three terms and the blend.
    constexpr float tolerance = 1.0e-6f;
    // 1013 is odd, so a vector loop of any power-of-two width leaves a scalar tail.
    constexpr int numSamples = 1000 + 13; // a remainder for every vector width

    forEachTarget ([]
    {
        // Rows 0 to 2 are the three bands and row 3 the dry signal, at twice the level of the gain
        // noise.
        const auto bands = noise (4, numSamples, 2.0f, 11);
        const auto gains = noise (3, numSamples, 1.0f, 12);
        std::vector<float> outer (numSamples), middle (numSamples), wet (numSamples), mix (numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto u = static_cast<size_t> (i);
            // Absolute values keep every drive at 1 or above; a gain noise sample of 0.5 gives an
            // outer drive of 6 and a mid drive of 2.5.
            outer[u] = 1.0f + 10.0f * std::abs (gains.getSample (0, i));
            middle[u] = 1.0f + 3.0f * std::abs (gains.getSample (1, i));
            wet[u] = std::abs (gains.getSample (2, i));
            // mix starts as the dry row and is overwritten in place by the vector call.
            mix[u] = bands.getSample (3, i);
        }

        kalvo::dsp::saturateAndMix (bands.getReadPointer (0), bands.getReadPointer (1), bands.getReadPointer (2), mix.data(),
                                    outer.data(), middle.data(), wet.data(), numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto u = static_cast<size_t> (i);
            // The scalar reference takes the dry value from bands row 3, since mix has already
            // been replaced by the vector result.
            const auto expected = kalvo::saturateAndMixSample (bands.getSample (0, i), bands.getSample (1, i), bands.getSample (2, i),
                                                               bands.getSample (3, i), outer[u], middle[u], wet[u]);
            ASSERT_NEAR (mix[u], expected, tolerance) << i;
        }
    });
}
} // namespace
