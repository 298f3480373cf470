// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/plugin/EngineTestHelpers.h"
#include "tests/plugin/engine/CrossoverDesign.h"
#include "plugin/engine/NonFiniteInput.h"
#include "plugin/engine/OutputLevel.h"
#include "plugin/state/Parameters.h"
#include "ReferenceEngine.h"

#include <gtest/gtest.h>

namespace
{
using namespace kalvo::test;
using kalvo::Settings;
using kalvo::params::amountId;
using kalvo::params::modeId;

// Each layout is prepared at 512 samples, and every band buffer must hold 1024: twice the prepared
// block, the size of one block after the two-times oversampling.
TEST (PrepareTest, ChannelCountFollowsTheLayout)
{
    for (const auto channels : { 1, 2 })
    {
        ReferenceEngine engine;
        engine.prepare (44100.0, 512, channels, {});

        EXPECT_EQ (engine.engineChannels, channels);
        for (const auto* band : { &engine.lowBand, &engine.midBand, &engine.highBand })
        {
            EXPECT_EQ (band->getNumChannels(), channels);
            EXPECT_EQ (band->getNumSamples(), 1024);
        }
    }
}

TEST (PrepareTest, ReportsTheOversamplersLatencyFromConstruction)
{
    // An oversampler built the way the engine's is (two channels, one stage, equiripple half-band
    // FIR, maximum quality) gives the latency the processor must report, rounded to whole host
    // samples.
    const juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    const auto expected = juce::roundToInt (reference.getLatencyInSamples());
    ASSERT_GT (expected, 0);

    HarloAudioProcessor processor;
    // The processor must report this latency before it is prepared, and still report it after.
    EXPECT_EQ (processor.getLatencySamples(), expected) << "hosts may ask before preparing";
    prepare (processor, 44100.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), expected);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}

// One start case: a mode and amount, and the outer, mid and extra drive values the smoothers must
// hold for them. For mode 0 at amount 0.4, the outer drive is 1 + 2.5 x 0.4 = 2.0 and the mid
// drive is 1 + 0.5 x 0.4 = 1.2.
struct StartCase
{
    int mode;
    float amount;
    float outer, mid, extra;

    friend void PrintTo (const StartCase& c, std::ostream* os) { *os << "mode " << c.mode << " amount " << c.amount; }
};

class SmootherStartTest : public testing::TestWithParam<StartCase>
{
protected:
    /** The smoothers hold the case's values, with no ramp under way. */
    static void expectSettled (const kalvo::DriveSmoothers& smoothers, const StartCase& c)
    {
        EXPECT_NEAR (smoothers.outerDrive.getCurrentValue(), c.outer, 1.0e-4f);
        EXPECT_NEAR (smoothers.midDrive.getCurrentValue(), c.mid, 1.0e-4f);
        // The extra drive gets a looser tolerance because the case gives 9.886 while the ramp test
        // uses 9.8855.
        EXPECT_NEAR (smoothers.extraDrive.getCurrentValue(), c.extra, 1.0e-3f);
        EXPECT_NEAR (smoothers.amount.getCurrentValue(), c.amount, 1.0e-6f);
        for (auto* smoother : { &smoothers.outerDrive, &smoothers.midDrive, &smoothers.extraDrive, &smoothers.amount })
            EXPECT_FALSE (smoother->isSmoothing());
    }
};

TEST_P (SmootherStartTest, JumpsToTheCurrentParametersWithoutARamp)
{
    const auto& c = GetParam();
    ReferenceEngine engine;
    engine.prepare (44100.0, 256, 2, { c.mode, c.amount });

    expectSettled (engine.smoothers, c);
    // After preparing, the voicing rule holds -1 for both mode and amount, so the first block
    // always reconfigures it.
    EXPECT_EQ (engine.voicingRule.lastMode, -1);
    EXPECT_EQ (engine.voicingRule.lastAmount, -1.0f);
}

// Settings a host makes after preparing and before the first block (an LV2 host's ports,
// a state restored then) apply from the first sample, as if they had been made before.
TEST_P (SmootherStartTest, TheFirstBlocksSettingsApplyWithoutARamp)
{
    const auto& c = GetParam();
    ReferenceEngine engine;
    // The engine is prepared with default settings, and the case's settings arrive only with the
    // first block. They must still be in place at once, not ramped to.
    engine.prepare (44100.0, 256, 2, {});
    auto block = noise (2, 256, 0.1f);
    engine.process (block, { c.mode, c.amount });

    expectSettled (engine.smoothers, c);
}

// Mode 0 leaves the extra drive at 1. Mode 4 at full amount gives extra drive 9.886, with outer
// and mid at 1.
INSTANTIATE_TEST_SUITE_P (Starts,
                          SmootherStartTest,
                          testing::Values (StartCase { 0, 0.4f, 2.0f, 1.2f, 1.0f }, StartCase { 4, 1.0f, 1.0f, 1.0f, 9.886f }));

// A rate, and the number of oversampled steps a 30 ms ramp takes at that rate.
struct RampCase
{
    double rate;
    int steps;
};

class RampLengthTest : public testing::TestWithParam<RampCase>
{
};

// A ramp lasts floor (2 x rate x 0.03) oversampled samples: one per sample of the loop.
TEST_P (RampLengthTest, AmountRampsLinearlyOver30Milliseconds)
{
    // Each case's steps come from floor (2 x rate x 0.03). At 44100 Hz that is 2 x 44100 x 0.03 =
    // 2646.
    const auto [rate, steps] = GetParam();
    ReferenceEngine engine;
    engine.prepare (rate, 64, 2, { 0, 0.0f });
    auto& smoothers = engine.smoothers;
    auto first = noise (2, 64, 0.1f);
    // This first block makes amount 0 the settled start, so the next block ramps from there.
    engine.process (first, { 0, 0.0f }); // the first block's settings apply at once

    const Settings full { 0, 1.0f };
    auto signal = noise (2, 64, 0.1f);
    engine.process (signal, full); // 128 oversampled steps

    // After 64 host samples, or 128 oversampled steps, the amount has moved 128 / steps of the way
    // to 1. The outer drive follows as 1 + 2.5 x amount.
    EXPECT_NEAR (smoothers.amount.getCurrentValue(), 128.0f / static_cast<float> (steps), 1.0e-5f);
    EXPECT_NEAR (smoothers.outerDrive.getCurrentValue(), 1.0f + 2.5f * 128.0f / static_cast<float> (steps), 1.0e-4f);

    // Stop two steps short of the end, then take the last two.
    auto rest = noise (2, (steps - 128) / 2 - 1, 0.1f);
    // At 44100 Hz, (2646 - 128) / 2 - 1 = 1258 host samples give 2516 more steps. That brings the
    // total to 2644, two short of the end, so the ramp must still be running.
    processInBlocks (engine, rest, 64, full);
    EXPECT_TRUE (smoothers.amount.isSmoothing());
    EXPECT_LT (smoothers.amount.getCurrentValue(), 1.0f);

    auto last = noise (2, 1, 0.1f);
    // One host sample adds the last two oversampled steps, so the ramp lands exactly on 1, with
    // the outer drive at 1 + 2.5 = 3.5.
    engine.process (last, full);
    EXPECT_FALSE (smoothers.amount.isSmoothing());
    EXPECT_EQ (smoothers.amount.getCurrentValue(), 1.0f);
    EXPECT_EQ (smoothers.outerDrive.getCurrentValue(), 3.5f);
}

INSTANTIATE_TEST_SUITE_P (Rates, RampLengthTest, testing::Values (RampCase { 44100.0, 2646 }, RampCase { 48000.0, 2880 }, RampCase { 96000.0, 5760 }));

// The voicing rule records the mode and amount it last configured with. Only a mode change, or an
// amount move in mode 4, updates them.
TEST (VoicingRuleTest, ReconfiguresOnModeChangesAndExtraAmountMoves)
{
    ReferenceEngine engine;
    engine.prepare (44100.0, 32, 2, { 0, 0.5f });
    const auto& rule = engine.voicingRule;
    auto block = [&] (Settings settings) { auto b = noise (2, 32, 0.1f); engine.process (b, settings); };

    block ({ 0, 0.5f });
    EXPECT_EQ (rule.lastMode, 0);
    EXPECT_EQ (rule.lastAmount, 0.5f);

    block ({ 0, 0.7f });
    EXPECT_EQ (rule.lastAmount, 0.5f) << "outside Extra an amount move must not reconfigure";

    block ({ 4, 0.7f });
    EXPECT_EQ (rule.lastMode, 4);
    EXPECT_FLOAT_EQ (rule.lastAmount, 0.7f);

    block ({ 4, 0.9f });
    EXPECT_FLOAT_EQ (rule.lastAmount, 0.9f);

    // 5e-7 is below the rule's 1e-6 threshold, so the recorded amount stays 0.9.
    block ({ 4, 0.9f + 5.0e-7f });
    EXPECT_FLOAT_EQ (rule.lastAmount, 0.9f) << "a move below 1e-6 does not reconfigure";

    // Preparing again resets the record to -1, even with the same settings.
    engine.prepare (44100.0, 32, 2, { 4, 0.9f });
    EXPECT_EQ (rule.lastMode, -1);
    block ({ 4, 0.9f });
    EXPECT_EQ (rule.lastMode, 4) << "the first block after preparing configures again";
}

// Mode 0 at amount 1 holds the drives at outer 3.5, mid 1.5 and extra 1. Switching to mode 4 ramps
// each one toward 1, 1 and 9.8855.
TEST (VoicingRuleTest, EnteringExtraRampsTheDrives)
{
    ReferenceEngine engine;
    engine.prepare (44100.0, 64, 2, { 0, 1.0f });
    const auto& smoothers = engine.smoothers;

    auto signal = noise (2, 64, 0.1f);
    engine.process (signal, { 0, 1.0f }); // the first block's settings apply at once
    engine.process (signal, { 4, 1.0f });

    // One 64-sample block at 44100 Hz is 128 of the 2646 ramp steps.
    const auto progress = 128.0f / 2646.0f;
    EXPECT_NEAR (smoothers.outerDrive.getCurrentValue(), 3.5f + (1.0f - 3.5f) * progress, 1.0e-4f);
    EXPECT_NEAR (smoothers.midDrive.getCurrentValue(), 1.5f + (1.0f - 1.5f) * progress, 1.0e-4f);
    EXPECT_NEAR (smoothers.extraDrive.getCurrentValue(), 1.0f + (9.8855f - 1.0f) * progress, 1.0e-3f);
    // The amount is the same in both settings, so it does not ramp at all.
    EXPECT_EQ (smoothers.amount.getCurrentValue(), 1.0f);
}

// A processor that was never prepared must clear the block and reset the level it reports to 0.
TEST (ProcessBlockTest, UnpreparedBlocksComeBackSilent)
{
    HarloAudioProcessor processor;
    processor.outputLevel = 0.7f;
    auto signal = noise (2, 256, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (signal, midi);

    EXPECT_EQ (signal.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
}

// A zero-length block must leave the held level as it was. A normal block after it must pass the
// MIDI events through with unchanged positions and messages.
TEST (ProcessBlockTest, EmptyBlockKeepsTheLevelAndMidiIsUntouched)
{
    HarloAudioProcessor processor;
    prepare (processor, 44100.0, 256);
    processor.outputLevel = 0.6f;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 100), 17);
    const auto before = midi;

    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.outputLevel.load(), 0.6f);

    auto signal = noise (2, 256, 0.5f);
    processor.processBlock (signal, midi);
    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto expected = before.cbegin();
    for (const auto event : midi)
    {
        EXPECT_EQ (event.samplePosition, (*expected).samplePosition);
        EXPECT_EQ (event.getMessage().getDescription(), (*expected).getMessage().getDescription());
        ++expected;
    }
}

// Raw parameter values are set before preparing on one processor and after preparing on the other.
// Both must play the same samples, so late settings are not ramped into.
TEST (ProcessBlockTest, SettingsMadeBeforeTheFirstBlockPlayFromItsFirstSample)
{
    HarloAudioProcessor setBefore, setAfter;
    setRaw (setBefore, amountId, 0.9f);
    setRaw (setBefore, modeId, 3.0f);
    prepare (setBefore, 44100.0, 256);
    prepare (setAfter, 44100.0, 256);
    setRaw (setAfter, amountId, 0.9f);
    setRaw (setAfter, modeId, 3.0f);

    auto expected = noise (2, 4096, 0.8f);
    auto played = expected;
    processInBlocks (setBefore, expected, 256);
    processInBlocks (setAfter, played, 256);

    EXPECT_TRUE (sameSamples (played, expected));
}

// The left channel carries noise and the right is silent. Nothing from the left may leak into the
// right, not even one nonzero sample.
TEST (ProcessBlockTest, StereoChannelsAreProcessedIndependently)
{
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 0.8f);
    setRaw (processor, modeId, 1.0f);
    prepare (processor, 48000.0, 128);

    auto signal = noise (2, 48000, 0.8f);
    signal.clear (1, 0, signal.getNumSamples());
    processInBlocks (processor, signal, 128);

    EXPECT_GT (signal.getMagnitude (0, 0, signal.getNumSamples()), 0.1f);
    EXPECT_EQ (signal.getMagnitude (1, 0, signal.getNumSamples()), 0.0f);
}

// The stereo right channel holds different noise (seed 9). The left output must still equal the
// mono output sample for sample, so neither a second channel nor the mono layout changes the left
// channel's arithmetic.
TEST (ProcessBlockTest, MonoMatchesTheLeftChannelOfStereo)
{
    HarloAudioProcessor mono, stereo;
    for (auto* p : { &mono, &stereo })
    {
        setRaw (*p, amountId, 0.6f);
        setRaw (*p, modeId, 2.0f);
    }
    prepare (mono, 44100.0, 200, 1);
    prepare (stereo, 44100.0, 200, 2);

    auto left = noise (1, 20000, 0.7f, 3);
    auto both = noise (2, 20000, 0.7f, 9);
    both.copyFrom (0, 0, left, 0, 0, left.getNumSamples());
    processInBlocks (mono, left, 200);
    processInBlocks (stereo, both, 200);

    for (int i = 0; i < left.getNumSamples(); ++i)
        ASSERT_EQ (left.getSample (0, i), both.getSample (0, i)) << i;
}

// In mode 1 with the amount left unset, each sine's settled gain is compared with the designed
// three-band sum. That sum is evaluated at twice the rate, where the crossovers run.
TEST (ProcessBlockTest, ZeroAmountGivesTheRecombinedBandsOnly)
{
    // The bands sum to a near-allpass; what remains is the oversampler's passband ripple,
    // specified at well under 0.01 dB, and the measurement's own spread: 0.05 dB in all.
    constexpr double rate = 44100.0;
    constexpr double toleranceDb = 0.05;

    for (const auto frequency : { 40.0, 120.0, 200.0, 450.0, 1000.0, 2500.0, 4000.0, 8000.0, 15000.0 })
    {
        HarloAudioProcessor processor;
        setRaw (processor, modeId, 1.0f);
        prepare (processor, rate, 512);

        juce::AudioBuffer<float> signal (2, 44100);
        for (int i = 0; i < signal.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                signal.setSample (ch, i, 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate)));

        processInBlocks (processor, signal, 512);
        // The RMS is taken over the second half-second, after the filters have settled. A 0.5
        // sine's RMS is 0.5 / sqrt 2, about 0.354, so a gain of 0 dB means the level came through
        // unchanged.
        const auto settledRms = signal.getRMSLevel (0, 22050, 22050);
        const auto gainDb = juce::Decibels::gainToDecibels (static_cast<double> (settledRms) / (0.5 / std::sqrt (2.0)));
        const auto expectedDb = juce::Decibels::gainToDecibels (std::abs (designedDryResponse (frequency, 2.0 * rate)));

        EXPECT_NEAR (gainDb, expectedDb, toleranceDb) << frequency << " Hz";
        EXPECT_NEAR (expectedDb, 0.0, 0.5) << "the uncompensated sum stays near flat at " << frequency << " Hz";
    }
}

// One impulse at sample 100 in both channels. Its loudest output sample must land the reported
// latency later, within one sample.
TEST (ProcessBlockTest, ZeroAmountImpulseArrivesAfterTheReportedLatency)
{
    HarloAudioProcessor processor;
    prepare (processor, 44100.0, 512);

    juce::AudioBuffer<float> signal (2, 4096);
    signal.clear();
    signal.setSample (0, 100, 1.0f);
    signal.setSample (1, 100, 1.0f);
    processInBlocks (processor, signal, 512);

    int peakIndex = 0;
    for (int i = 0; i < signal.getNumSamples(); ++i)
        if (std::abs (signal.getSample (0, i)) > std::abs (signal.getSample (0, peakIndex)))
            peakIndex = i;

    EXPECT_NEAR (peakIndex - 100, processor.getLatencySamples(), 1);
}

// This calls the oversampled stage directly, so the upsampled signal is checked before
// downsampling can smooth its peaks.
TEST (ProcessBlockTest, FullAmountNeverExceedsFullScaleBeforeDownsampling)
{
    const Settings fullPerc { 1, 1.0f };
    ReferenceEngine engine;
    engine.prepare (44100.0, 512, 2, fullPerc);

    float loudest = 0.0f;
    for (int block = 0; block < 200; ++block)
    {
        // Full-scale noise, with every fourth block far beyond it.
        auto signal = noise (2, 512, block % 4 == 0 ? 8.0f : 1.0f, block);
        const auto upsampled = engine.processOversampled (juce::dsp::AudioBlock<float> (signal), fullPerc);
        ASSERT_EQ (upsampled.getNumSamples(), 1024u);

        for (size_t ch = 0; ch < upsampled.getNumChannels(); ++ch)
            for (size_t i = 0; i < upsampled.getNumSamples(); ++i)
                loudest = juce::jmax (loudest, std::abs (upsampled.getSample (static_cast<int> (ch), static_cast<int> (i))));
    }

    // The peak may not pass 1.0. It must also exceed 0.9, which shows the drive actually pushes
    // the signal up to that ceiling.
    EXPECT_LE (loudest, 1.0f);
    EXPECT_GT (loudest, 0.9f);
}

TEST (ProcessBlockTest, SampleRateChangeWithoutReleaseKeepsWorking)
{
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 0.7f);
    prepare (processor, 44100.0, 256);
    auto first = noise (2, 8192, 0.5f);
    processInBlocks (processor, first, 256);

    // Prepared again at a new rate and a larger block without a release in between. The output
    // must stay finite and audible.
    prepare (processor, 96000.0, 1024);
    auto second = noise (2, 16384, 0.5f);
    processInBlocks (processor, second, 1024);

    EXPECT_TRUE (allFinite (second));
    EXPECT_GT (second.getMagnitude (0, 16384), 0.05f);
}

TEST (ProcessBlockTest, PreparedBlockSizeZeroPassesAudioThroughTheOversampler)
{
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 1.0f);
    // Preparing with block size 0 and then sending 300 samples must still give finite output.
    prepare (processor, 44100.0, 0);

    auto signal = noise (2, 300, 0.5f);
    processInBlocks (processor, signal, 300);
    EXPECT_TRUE (allFinite (signal));
}

TEST (ProcessBlockTest, BlockLongerThanPreparedMatchesSeparateChunks)
{
    HarloAudioProcessor whole, chunked;
    for (auto* p : { &whole, &chunked })
    {
        setRaw (*p, amountId, 0.9f);
        setRaw (*p, modeId, 4.0f);
        prepare (*p, 44100.0, 100);
    }

    // 337 samples in one call must match chunks of 100, 100, 100 and 37, both in every sample and
    // in the held output level.
    auto longBlock = noise (2, 3 * 100 + 37, 0.9f);
    auto pieces = longBlock;
    juce::MidiBuffer midi;
    whole.processBlock (longBlock, midi);
    processInBlocks (chunked, pieces, 100);

    EXPECT_TRUE (sameSamples (longBlock, pieces));
    EXPECT_EQ (whole.outputLevel.load(), chunked.outputLevel.load());
}

TEST (NonFiniteInputTest, EngineRecoversOnceInputIsFiniteAgain)
{
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 0.5f);
    prepare (processor, 44100.0, 128);

    // NaN and both infinities are placed in both channels, one of them in a later block. The
    // output must stay finite throughout.
    auto poisoned = noise (2, 512, 0.5f);
    poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample (1, 20, std::numeric_limits<float>::infinity());
    poisoned.setSample (0, 300, -std::numeric_limits<float>::infinity());
    processInBlocks (processor, poisoned, 128);
    EXPECT_TRUE (allFinite (poisoned));

    auto after = noise (2, 8192, 0.5f, 5);
    processInBlocks (processor, after, 128);
    EXPECT_TRUE (allFinite (after));
    // The second half of the later noise must be audible on both channels, so the filters have not
    // stayed stuck after the bad samples.
    EXPECT_GT (after.getRMSLevel (0, 4096, 4096), 0.05f);
    EXPECT_GT (after.getRMSLevel (1, 4096, 4096), 0.05f);
}

TEST (NonFiniteInputTest, FiniteSamplesAreKeptBitForBit)
{
    // The values cover zero, negative zero, subnormals and the float extremes, and every one of
    // them must survive unchanged.
    const std::array<float, 9> finite { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 0.25f, -1.0f, 3.0e38f, -3.4028235e38f, 1.17549435e-38f };
    juce::AudioBuffer<float> buffer (1, static_cast<int> (finite.size()) + 3);
    std::copy (finite.begin(), finite.end(), buffer.getWritePointer (0));
    buffer.setSample (0, 9, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (0, 10, std::numeric_limits<float>::infinity());
    buffer.setSample (0, 11, -std::numeric_limits<float>::signaling_NaN());

    kalvo::replaceNonFiniteSamples (juce::dsp::AudioBlock<float> (buffer));

    // memcmp compares bytes, so -0.0f and the subnormals must keep their exact bit patterns. A
    // float comparison would treat -0.0f as equal to 0.0f.
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (0), finite.data(), sizeof (finite)), 0);
    // The NaN, the infinity and the negated signalling NaN must each become 0.
    for (int i = 9; i < 12; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.0f);
}

// The held level jumps to a block's absolute peak and decays with a time constant of 0.3 s, which
// is 13230 samples at 44100 Hz. It is clamped at 1.
TEST (OutputLevelTest, RisesAtOnceFallsByEEvery300MsAndClamps)
{
    for (const auto blockSize : { 64, 441, 1024 })
    {
        std::atomic<float> level { 0.0f };
        const auto update = [&level] (juce::AudioBuffer<float>& block)
        { kalvo::updateOutputLevel (level, juce::dsp::AudioBlock<float> (block), 44100.0); };

        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        block.setSample (1, blockSize / 2, -0.5f);
        update (block);
        // The peak is negative, -0.5, and the level takes its absolute value.
        EXPECT_EQ (level.load(), 0.5f);

        block.clear();
        int silent = 0;
        // Silent blocks run until at least 13230 samples have passed. At block size 441 that is
        // exactly 30 blocks; at 64 it overshoots to 13248.
        for (; silent < 13230; silent += blockSize)
            update (block);

        const auto expected = 0.5f * std::exp (-static_cast<float> (silent) / 13230.0f);
        EXPECT_NEAR (level.load(), expected, 1.0e-5f) << blockSize;
        // However much a block size overshoots, the level stays within one block's decay of 0.5 /
        // e.
        EXPECT_NEAR (level.load(), 0.5f / std::exp (1.0f), 0.5f * (1.0f - std::exp (-static_cast<float> (blockSize) / 13230.0f)));

        block.setSample (0, 0, 1.7f);
        // A 1.7 peak is clamped to 1.0.
        update (block);
        EXPECT_EQ (level.load(), 1.0f);

        // A peak equal to the held value does not hold it.
        block.clear();
        block.setSample (0, 0, 1.0f);
        update (block);
        // A peak equal to the held 1.0 does not refresh it, so the level decays by one block. At
        // block size 441 that is exp (-441 / 13230), about 0.967.
        EXPECT_FLOAT_EQ (level.load(), std::exp (-static_cast<float> (blockSize) / 44100.0f / 0.3f));
    }
}

TEST (OutputLevelTest, ProcessedOutputRaisesTheLevel)
{
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 1.0f);
    prepare (processor, 44100.0, 512);

    auto signal = noise (2, 512, 0.8f);
    juce::MidiBuffer midi;
    processor.processBlock (signal, midi);

    // Starting from 0, one processed block sets the level to that block's output peak, capped at
    // 1.
    EXPECT_NEAR (processor.outputLevel.load(), juce::jmin (1.0f, signal.getMagnitude (0, 512)), 1.0e-6f);
}

// Noise at 0.05 is run through both the normal and the bypassed path, and in each case the level
// must follow what was actually played.
TEST (OutputLevelTest, WhileTheHostBypassesTheLevelIsWhatItPlays)
{
    // Quiet input, which Extra at AMOUNT 1 drives far up: the two paths' levels differ plainly.
    constexpr int blockSize = 512;
    constexpr int blocks = 40;
    const auto quiet = noise (2, blockSize * blocks, 0.05f);

    for (const auto bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "processed");
        HarloAudioProcessor processor;
        setRaw (processor, amountId, 1.0f);
        setRaw (processor, modeId, 4.0f);
        prepare (processor, 44100.0, blockSize);

        auto signal = quiet;
        juce::MidiBuffer midi;
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, blockSize);
            if (bypassed)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
        }

        // Noise of a steady peak: the level holds the played signal's peak.
        const auto played = signal.getMagnitude (0, signal.getNumSamples());
        // The level must lie between half and all of the played peak.
        EXPECT_LE (processor.outputLevel.load(), played);
        EXPECT_GE (processor.outputLevel.load(), 0.5f * played);
        // Bypassed, the output stays at the input's quiet level. Processed, mode 4 at full amount
        // must lift it to at least 0.2, so the two paths' levels cannot be mistaken for each
        // other.
        if (bypassed)
            EXPECT_LE (played, 0.05f);
        else
            EXPECT_GE (played, 0.2f);
    }
}
} // namespace
