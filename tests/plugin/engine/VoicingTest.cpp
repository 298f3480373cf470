// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/plugin/engine/Saturation.h"
#include "plugin/engine/Voicing.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
using kalvo::voicing::CompressorSettings;

// Non-fatal float comparisons within four units in the last place, so every mismatching field of a
// band is reported, not just the first.
void expectSettings (const CompressorSettings& actual, const CompressorSettings& expected)
{
    EXPECT_FLOAT_EQ (actual.thresholdDb, expected.thresholdDb);
    EXPECT_FLOAT_EQ (actual.ratio, expected.ratio);
    EXPECT_FLOAT_EQ (actual.attackMs, expected.attackMs);
    EXPECT_FLOAT_EQ (actual.releaseMs, expected.releaseMs);
}

struct VoicingCase
{
    int mode;
    float amount;
    CompressorSettings low, mid, high;

    friend void PrintTo (const VoicingCase& c, std::ostream* os) { *os << "mode " << c.mode << " amount " << c.amount; }
};

class VoicingTableTest : public testing::TestWithParam<VoicingCase>
{
};

TEST_P (VoicingTableTest, GivesEachBandItsCell)
{
    const auto& c = GetParam();
    const auto voicing = kalvo::voicing::voicingFor (c.mode, c.amount);
    expectSettings (voicing.low, c.low);
    expectSettings (voicing.mid, c.mid);
    expectSettings (voicing.high, c.high);
}

// Modes 0 to 3 give each band its own cell at amount 0.7. Mode 4 uses the same cell for all three
// bands, with a threshold on -30.5 × amount: 0, -15.25 and -30.5 dB at amounts 0, 0.5 and 1.
INSTANTIATE_TEST_SUITE_P (
    Modes,
    VoicingTableTest,
    testing::Values (VoicingCase { 0, 0.7f, { -20, 6, 10, 80 }, { -12, 3, 25, 120 }, { -15, 4, 15, 100 } },
                     VoicingCase { 1, 0.7f, { -25, 10, 5, 40 }, { -18, 6, 15, 60 }, { -20, 8, 5, 50 } },
                     VoicingCase { 2, 0.7f, { -15, 3, 30, 150 }, { -10, 2, 15, 100 }, { -12, 2.5f, 20, 80 } },
                     VoicingCase { 3, 0.7f, { -18, 4, 50, 200 }, { -15, 3, 40, 150 }, { -18, 3, 30, 150 } },
                     VoicingCase { 4, 0.0f, { 0, 4, 1, 30 }, { 0, 4, 1, 30 }, { 0, 4, 1, 30 } },
                     VoicingCase { 4, 0.5f, { -15.25f, 4, 1, 30 }, { -15.25f, 4, 1, 30 }, { -15.25f, 4, 1, 30 } },
                     VoicingCase { 4, 1.0f, { -30.5f, 4, 1, 30 }, { -30.5f, 4, 1, 30 }, { -30.5f, 4, 1, 30 } }));

struct DriveCase
{
    int mode;
    float amount;
    float outer, mid, extra;

    friend void PrintTo (const DriveCase& c, std::ostream* os) { *os << "mode " << c.mode << " amount " << c.amount; }
};

class DriveRuleTest : public testing::TestWithParam<DriveCase>
{
};

TEST_P (DriveRuleTest, FollowsTheModeAndAmount)
{
    const auto& c = GetParam();
    const auto drives = kalvo::voicing::drivesFor (c.mode, c.amount);
    EXPECT_FLOAT_EQ (drives.outer, c.outer);
    EXPECT_FLOAT_EQ (drives.mid, c.mid);
    // The extra drive is checked within 1e-4 rather than to a few units in the last place, unlike
    // the outer and mid drives.
    EXPECT_NEAR (drives.extra, c.extra, 1.0e-4f);
}

// For modes 0, 1, 3 and the out-of-range 7, every case fits outer = 1 + 2.5 × amount and mid = 1 +
// 0.5 × amount; at 0.4 that gives 2.0 and 1.2. Mode 4 keeps both at 1 and raises the extra drive
// instead.
INSTANTIATE_TEST_SUITE_P (Rules,
                          DriveRuleTest,
                          testing::Values (DriveCase { 0, 0.0f, 1.0f, 1.0f, 1.0f },
                                           DriveCase { 0, 0.4f, 2.0f, 1.2f, 1.0f },
                                           DriveCase { 1, 1.0f, 3.5f, 1.5f, 1.0f },
                                           DriveCase { 3, 0.5f, 2.25f, 1.25f, 1.0f },
                                           DriveCase { 7, 1.0f, 3.5f, 1.5f, 1.0f },
                                           DriveCase { 4, 0.0f, 1.0f, 1.0f, 1.0f },
                                           DriveCase { 4, 0.5f, 1.0f, 1.0f, 3.14410f },
                                           DriveCase { 4, 1.0f, 1.0f, 1.0f, 9.88553f }));

TEST (SaturationTest, WorkedSampleOfVocalAtHalfAmount)
{
    // Outer drive 2.25, mid drive 1.25, extra 1, wet share 0.5.
    const auto out = kalvo::saturateAndMixSample (0.2f, 0.1f, 0.05f, 0.35f, 2.25f, 1.25f, 0.5f);
    // tanh(0.125) ≈ 0.124, tanh(0.45) ≈ 0.422 and tanh(0.1125) ≈ 0.112, so s ≈ 0.658, below 1, and
    // the clip leaves it alone. The output is 0.35 × 0.5 + 0.658 × 0.5 ≈ 0.504.
    const auto s = std::tanh (1.25f * 0.1f) + std::tanh (2.25f * 0.2f) + std::tanh (2.25f * 0.05f);

    EXPECT_NEAR (s, 0.658f, 0.001f);
    EXPECT_NEAR (out, 0.504f, 0.001f);
    EXPECT_FLOAT_EQ (out, 0.35f * 0.5f + s * 0.5f);
}

TEST (SaturationTest, FullyWetIsClippedToFullScale)
{
    // Three saturated bands can sum to nearly 3: the clip holds them to +-1, and a fully
    // wet sample ignores the dry value however large.
    for (const auto sign : { 1.0f, -1.0f })
    {
        // With unit bands the sum is tanh(3.5) + tanh(1.5) + tanh(3.5) ≈ 2.90, clipped to exactly
        // 1. A wet share of 1 multiplies the dry 123 by 0, so the result equals the sign exactly.
        const auto out = kalvo::saturateAndMixSample (sign, sign, sign, 123.0f, 3.5f, 1.5f, 1.0f);
        EXPECT_EQ (out, sign);
    }

    // A fixed seed makes the 10000 draws repeatable; bands span -20..20 under large drives, so the
    // sum saturates on nearly every draw.
    juce::Random random (7);
    for (int i = 0; i < 10000; ++i)
    {
        const auto band = [&random] { return 40.0f * (random.nextFloat() - 0.5f); };
        const auto out = kalvo::saturateAndMixSample (band(), band(), band(), band(), 34.6f, 14.8f, 1.0f);
        ASSERT_LE (std::abs (out), 1.0f);
    }
}

TEST (SaturationTest, DryOnlyAtZeroWetShare)
{
    // A wet share of 0 gives dry × 1 + wet × 0, which is the dry value bit for bit.
    EXPECT_EQ (kalvo::saturateAndMixSample (0.9f, -0.4f, 0.3f, 0.731f, 3.5f, 1.5f, 0.0f), 0.731f);
}
} // namespace
