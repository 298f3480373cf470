// SPDX-License-Identifier: AGPL-3.0-or-later
// The properties KALVO's curves show, held against the design rather than the engine's own
// reference: the crossovers' response, the oversampler's delay, what oversampling buys
// against aliasing, and the compressors' knees where the voicing table puts them.
#include "plugin/engine/Modes.h"
#include "plugin/engine/Voicing.h"
#include "tests/plugin/engine/CrossoverDesign.h"
#include "tools/measure/Measurements.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
using namespace kalvo::measure;

constexpr std::array sampleRates { 44100.0, 48000.0, 96000.0 };

TEST (ZeroAmountTest, MagnitudeIsFlatAndPhaseIsTheCrossoversSum)
{
    // The uncompensated bands dip by 0.074 dB near 1.9 kHz by design. Up to 19 kHz the
    // oversampler's passband ripple and float arithmetic add under 0.01 dB; above, at 44.1 kHz,
    // its upsampling filter's transition band (from 0.225 of the oversampled rate, 19.8 kHz)
    // takes 0.08 dB off 20 kHz.
    constexpr double flatnessDb = 0.09, designDb = 0.01, designBandHz = 19000.0, phaseDegrees = 0.1;

    for (const auto rate : { 44100.0, 48000.0 })
    {
        const auto frequencies = logSpaced (20.0, 20000.0, 12);
        const auto response = zeroAmountResponse (frequencies, rate);

        for (size_t i = 0; i < frequencies.size(); ++i)
        {
            const auto design = kalvo::test::designedDryResponse (frequencies[i], 2.0 * rate);
            const auto magnitudeDb = 20.0 * std::log10 (std::abs (response[i]));
            EXPECT_NEAR (magnitudeDb, 0.0, flatnessDb) << frequencies[i] << " Hz at " << rate;
            if (frequencies[i] <= designBandHz)
            {
                EXPECT_NEAR (magnitudeDb, 20.0 * std::log10 (std::abs (design)), designDb) << frequencies[i] << " Hz at " << rate;
            }
            // With the reported latency taken out, only the crossovers' phase may remain.
            EXPECT_NEAR (juce::radiansToDegrees (std::arg (response[i] / design)), 0.0, phaseDegrees) << frequencies[i] << " Hz at " << rate;
        }
    }
}

TEST (LatencyTest, ImpulseComesOutAfterExactlyTheReportedLatency)
{
    // The impulse response, moved back by the reported latency, is the crossovers' alone: the
    // phase left over after dividing out their design fits a delay of zero. A delay off by one
    // sample would leave 150 degrees at 20 kHz.
    constexpr double delayToleranceSamples = 0.001;

    for (const auto rate : sampleRates)
    {
        const auto latency = reportedLatency (rate);
        ASSERT_GT (latency, 0);

        const auto frequencies = logSpaced (20.0, juce::jmin (20000.0, 0.4 * rate), 12);
        const auto response = zeroAmountResponse (frequencies, rate);
        double weighted = 0.0, norm = 0.0;
        for (size_t i = 0; i < frequencies.size(); ++i)
        {
            const auto omega = juce::MathConstants<double>::twoPi * frequencies[i] / rate;
            weighted += omega * -std::arg (response[i] / kalvo::test::designedDryResponse (frequencies[i], 2.0 * rate));
            norm += omega * omega;
        }
        EXPECT_NEAR (weighted / norm, 0.0, delayToleranceSamples) << rate;

        // The largest sample comes a sample later at 44.1 and 48 kHz: the crossovers delay the
        // high frequencies by a fraction of a sample, and the peak is sampled where it lands.
        EXPECT_GE (impulsePeakDelay (rate), latency) << rate;
        EXPECT_LE (impulsePeakDelay (rate), latency + 1) << rate;
    }
}

TEST (AliasingTest, OversamplingKeepsFoldedHarmonicsBelowTheBoundAPlainChainBreaks)
{
    // Extra at full amount drives a -1 dBFS tone about 20 dB into the saturation; at 44.1 kHz
    // at 1x its 3rd or 5th harmonic folds straight back. At 2x those fall into the
    // downsampler's stop band (75 dB down), and the harmonics that fold past it are far
    // weaker.
    constexpr double boundDbc = -60.0;
    const auto extra = kalvo::voicing::extraMode;

    for (const auto tone : { 7000.0, 13000.0 })
    {
        const auto oversampled = toneSpectrum (Oversampling::twoTimes, tone, -1.0, 44100.0, extra, 1.0f, 0.3);
        const auto plain = toneSpectrum (Oversampling::none, tone, -1.0, 44100.0, extra, 1.0f, 0.3);
        EXPECT_LT (oversampled.largestAliasDbc, boundDbc) << tone << " Hz";
        EXPECT_GT (plain.largestAliasDbc, boundDbc) << tone << " Hz: the check must be able to fail";
    }
}

TEST (StaticCurveTest, RisesWithTheInputAndBendsAtEachModesThreshold)
{
    // At AMOUNT 1 the output is the saturated compressed bands only. A hard knee of ratio R
    // leaves the straight line of slope 1 by 1 dB once the band's peak is R / (R - 1) dB over
    // the threshold; the saturation is still nearly linear there. The peak detector charges
    // with its attack time only while the sine rises above it, so it settles below the
    // peak and the knee comes later: by 0.1 to 1.9 dB for these voicings, never earlier.
    constexpr double kneeEarliestDb = -0.5, kneeLatestDb = 2.5;

    for (int mode = 0; mode < kalvo::modes::count; ++mode)
    {
        const auto voicing = kalvo::voicing::voicingFor (mode, 1.0f);
        for (const auto& [hz, settings, lowBand] : { std::tuple { 1000.0, voicing.mid, false }, std::tuple { 100.0, voicing.low, true } })
        {
            const auto name = juce::String (kalvo::modes::table[static_cast<size_t> (mode)].name) + " " + juce::String (hz) + " Hz";
            const auto band = lowBand ? kalvo::test::designedLowBand (hz, 96000.0) : kalvo::test::designedMidBand (hz, 96000.0);
            const auto threshold = static_cast<double> (settings.thresholdDb) - 20.0 * std::log10 (std::abs (band));
            const auto ratio = static_cast<double> (settings.ratio);

            std::vector<double> levels;
            for (auto level = std::round (threshold) - 16.0; level <= std::round (threshold) + 10.0; level += 1.0)
                levels.push_back (level);
            const auto curve = staticCurve (mode, 1.0f, hz, levels, 48000.0, { 0.3, 0.1 });

            // Where the slope is 1, 16 to 8 dB under the threshold, the output lies a fixed
            // gain above the input.
            constexpr size_t linearPoints = 9;
            double linearGain = 0.0;
            for (size_t i = 0; i < linearPoints; ++i)
                linearGain += (curve[i].outputDb - curve[i].inputDb) / linearPoints;

            double kneeDb = 0.0;
            for (size_t i = 1; i < curve.size() && kneeDb == 0.0; ++i)
            {
                EXPECT_GE (curve[i].outputDb, curve[i - 1].outputDb) << name << " at " << curve[i].inputDb;
                const auto before = curve[i - 1].inputDb + linearGain - curve[i - 1].outputDb;
                const auto after = curve[i].inputDb + linearGain - curve[i].outputDb;
                if (after >= 1.0)
                    kneeDb = curve[i - 1].inputDb + (1.0 - before) / (after - before);
            }

            for (size_t i = 0; i < linearPoints; ++i)
                EXPECT_NEAR (curve[i].outputDb - curve[i].inputDb, linearGain, 0.1) << name << ": slope 1 below the threshold";
            const auto designedKnee = threshold + ratio / (ratio - 1.0);
            EXPECT_GE (kneeDb, designedKnee + kneeEarliestDb) << name;
            EXPECT_LE (kneeDb, designedKnee + kneeLatestDb) << name;

            const auto slopeAbove = (curve.back().outputDb - curve[curve.size() - 7].outputDb) / 6.0;
            EXPECT_LT (slopeAbove, (1.0 + 1.0 / ratio) / 2.0) << name;
            EXPECT_GT (slopeAbove, 1.0 / ratio - 0.15) << name;
        }
    }
}
} // namespace
