// SPDX-License-Identifier: AGPL-3.0-or-later
#include "KalvoLookAndFeelTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using Access = KalvoLookAndFeelTestAccess;
using kalvo::Spark;

// The spark clock's first reading; the step tests below measure elapsed time from it.
constexpr double startMs = 1000.0;

/** A look-and-feel whose spark clock has started at startMs, with a fixed seed. */
struct Sparks
{
    kalvo::KalvoLookAndFeel lnf;
    double clockMs = startMs;

    explicit Sparks (float level, juce::int64 seed = 7)
    {
        // The seed is set before anything is drawn, so every spawn of a run replays the same
        // random sequence.
        lnf.rng.setSeed (seed);
        lnf.sparkLevel = level;
        // This first step only starts the clock, so a new instance begins with no sparks.
        lnf.stepSparksAt (clockMs);
    }

    // The clock accumulates, so each call hands stepSparksAt the time elapsed since the previous
    // call.
    void step (double ms, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            lnf.stepSparksAt (clockMs += ms);
    }
};

bool same (const Spark& a, const Spark& b)
{
    // Compares bit patterns, which is stricter than float ==: two runs with the same seed must
    // agree bit for bit.
    return std::memcmp (&a, &b, sizeof (Spark)) == 0;
}

TEST (Sparks, FirstStepOnlyStartsTheClock)
{
    kalvo::KalvoLookAndFeel lnf;
    lnf.sparkLevel = 1.0f;
    // A credit left over from earlier must survive the first step untouched.
    lnf.sparkCredit = 0.5f;
    lnf.stepSparksAt (startMs);

    EXPECT_EQ (lnf.lastSparkMs, startMs);
    EXPECT_TRUE (lnf.sparks.isEmpty());
    EXPECT_EQ (lnf.sparkCredit, 0.5f);
}

TEST (Sparks, FirstKnobPaintOnlyStartsTheClock)
{
    kalvo::KalvoLookAndFeel lnf;
    lnf.sparkLevel = 1.0f;
    juce::Slider slider;
    juce::Image image (juce::Image::ARGB, 100, 100, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Painting a knob steps the sparks from the clock itself, so lastSparkMs becomes positive
    // while no spark is born.
    lnf.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, 0.0f, 1.0f, slider);

    EXPECT_GT (lnf.lastSparkMs, 0.0);
    EXPECT_TRUE (lnf.sparks.isEmpty());
}

TEST (Sparks, NewSparkTakesSixDrawsInOrder)
{
    Sparks sparks (1.0f, 42);
    // At level 1, 100 ms owes 1.5 sparks, so exactly one is born.
    sparks.step (100.0);
    ASSERT_EQ (sparks.lnf.sparks.size(), 1);

    // Seeding a fresh generator alike replays the six draws the spawn used.
    juce::Random rng (42);
    float r[6];
    for (auto& value : r)
        value = rng.nextFloat();

    const auto& spark = sparks.lnf.sparks.getReference (0);
    // With these draws, x falls in -44..44, y in 52..62, vx in -5.5..5.5, vy in -40..-22 and life
    // in 2.4..4.2 s.
    EXPECT_FLOAT_EQ (spark.x, 88.0f * r[0] - 44.0f);
    EXPECT_FLOAT_EQ (spark.y, 10.0f * r[1] + 52.0f);
    EXPECT_FLOAT_EQ (spark.vx, 11.0f * r[2] - 5.5f);
    EXPECT_FLOAT_EQ (spark.vy, -(22.0f + 18.0f * r[3]));
    EXPECT_EQ (spark.age, 0.0f);
    EXPECT_FLOAT_EQ (spark.life, 2.4f + 1.8f * r[4]);
    // Size and alpha share r[5], so bigger sparks are dimmer: r[5] = 1 gives size 2.45 and alpha
    // 0.55.
    EXPECT_FLOAT_EQ (spark.size, 0.85f + 1.6f * r[5]);
    EXPECT_FLOAT_EQ (spark.alpha, 1.0f - 0.45f * r[5]);
}

TEST (Sparks, FixedSeedDeterminesEverything)
{
    // Runs a and b share seed 99 and must match; run c uses seed 100, and its first spark must
    // differ.
    Sparks a (0.8f, 99), b (0.8f, 99), c (0.8f, 100);
    for (auto* run : { &a, &b, &c })
        run->step (50.0, 60);

    ASSERT_EQ (a.lnf.sparks.size(), b.lnf.sparks.size());
    ASSERT_GT (a.lnf.sparks.size(), 0);
    for (int i = 0; i < a.lnf.sparks.size(); ++i)
        EXPECT_TRUE (same (a.lnf.sparks.getReference (i), b.lnf.sparks.getReference (i))) << i;
    EXPECT_FALSE (same (a.lnf.sparks.getReference (0), c.lnf.sparks.getReference (0)));
}

TEST (Sparks, SpawnRateIs15PerSecondTimesLevelSquared)
{
    // Steps of 100 ms: 1.5 sparks owed per step at level 1, 0.375 at level 0.5. Step counts
    // are chosen so that the credit never sits exactly on a whole spark.
    const struct { float level; int steps; int born; } cases[] = {
        { 1.0f, 1, 1 }, { 1.0f, 3, 4 }, { 1.0f, 9, 13 }, { 0.5f, 3, 1 }, { 0.5f, 7, 2 }, { 0.0f, 20, 0 },
    };

    for (const auto& c : cases)
    {
        Sparks sparks (c.level);
        sparks.step (100.0, c.steps);
        EXPECT_EQ (sparks.lnf.sparks.size(), c.born) << c.level << " " << c.steps;
    }
}

TEST (Sparks, AtMost16AndBirthsIntoAFullLensAreDropped)
{
    Sparks sparks (1.0f);
    sparks.step (100.0, 11); // 16.5 owed
    EXPECT_EQ (sparks.lnf.sparks.size(), 16);
    // The extra 0.5 of credit that could not be spent at the cap is dropped, not kept.
    EXPECT_EQ (sparks.lnf.sparkCredit, 0.0f);

    sparks.step (100.0);
    // The 1.5 sparks owed by this step are also dropped while the lens stays full.
    EXPECT_EQ (sparks.lnf.sparks.size(), 16);
    EXPECT_EQ (sparks.lnf.sparkCredit, 0.0f);

    // Room for five: only what this step owes is born, no burst of dropped births.
    sparks.lnf.sparks.removeRange (0, 5);
    sparks.step (100.0);
    // 16 - 5 + 1 = 12, since the 1.5 owed gives one birth and leaves 0.5.
    EXPECT_EQ (sparks.lnf.sparks.size(), 12);
    EXPECT_NEAR (sparks.lnf.sparkCredit, 0.5f, 1.0e-4f);
}

TEST (Sparks, StepIsLimitedTo0To100Ms)
{
    // An elapsed time above 100 ms is capped at 0.1 s, and a negative one counts as 0.
    const struct { double elapsedMs; float dt; } cases[] = { { 2000.0, 0.1f }, { 100.0, 0.1f }, { 40.0, 0.04f }, { -500.0, 0.0f }, { 0.0, 0.0f } };

    for (const auto& c : cases)
    {
        Sparks sparks (0.0f);
        // Fields: x 0, y 60, vx 5, vy -30, age 1, life 4, size 1, alpha 1.
        const Spark spark { 0.0f, 60.0f, 5.0f, -30.0f, 1.0f, 4.0f, 1.0f, 1.0f };
        sparks.lnf.sparks.add (spark);
        sparks.step (c.elapsedMs);

        const auto& moved = sparks.lnf.sparks.getReference (0);
        EXPECT_NEAR (moved.age, 1.0f + c.dt, 1.0e-6f) << c.elapsedMs;
        // Position moves with the velocity it had before this step: at dt 0.1 that gives x 0.5 and
        // y 57.
        EXPECT_NEAR (moved.x, 5.0f * c.dt, 1.0e-5f) << c.elapsedMs;
        EXPECT_NEAR (moved.y, 60.0f - 30.0f * c.dt, 1.0e-5f) << c.elapsedMs;
        EXPECT_NEAR (moved.vy, -30.0f - 4.0f * c.dt, 1.0e-5f) << c.elapsedMs;
        // vx is damped by 1.1 per second: at dt 0.1 it falls from 5 to 4.45.
        EXPECT_NEAR (moved.vx, 5.0f * (1.0f - 1.1f * c.dt), 1.0e-5f) << c.elapsedMs;
        // The clock records the real elapsed time even when the step is capped.
        EXPECT_EQ (sparks.lnf.lastSparkMs, startMs + c.elapsedMs);
    }
}

TEST (Sparks, DeadSparksLeaveAndTheRestKeepTheirOrder)
{
    Sparks sparks (0.0f);
    for (const auto age : { 1.0f, 3.95f, 2.0f, 3.99f, 0.5f })
        sparks.lnf.sparks.add ({ age, 0.0f, 0.0f, 0.0f, age, 4.0f, 1.0f, 1.0f });

    sparks.step (100.0);

    ASSERT_EQ (sparks.lnf.sparks.size(), 3);
    EXPECT_EQ (sparks.lnf.sparks[0].x, 1.0f);
    EXPECT_EQ (sparks.lnf.sparks[1].x, 2.0f);
    EXPECT_EQ (sparks.lnf.sparks[2].x, 0.5f);
}

TEST (Sparks, WeightFadesWithAgeAndNearTheLensEdge)
{
    const struct { float age, life, x, y, alpha, weight; } cases[] = {
        { 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f },     // just born
        { 0.1f, 2.0f, 0.0f, 0.0f, 1.0f, 0.5f },     // half way through the fade-in
        { 0.5f, 2.0f, 0.0f, 0.0f, 0.8f, 0.8f },     // full
        { 1.45f, 2.0f, 0.0f, 0.0f, 1.0f, 0.5f },    // half way out
        { 2.5f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f },     // past its life
        { 0.5f, 2.0f, 39.0f, 52.0f, 1.0f, 0.5f },   // radius 65: half way through the edge
        { 0.5f, 2.0f, 0.0f, 80.0f, 1.0f, 0.0f },    // beyond radius 78
        { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },     // no life at all
    };

    for (const auto& c : cases)
        EXPECT_NEAR (Access::sparkWeight ({ c.x, c.y, 0.0f, 0.0f, c.age, c.life, 1.0f, c.alpha }), c.weight, 1.0e-5f) << c.age << " " << c.y;
}

TEST (Sparks, DrawsHaloAndCoreOnlyForVisibleSparks)
{
    const auto draw = [] (const Spark& spark)
    {
        // Level 0 means no births, so only the given spark is drawn, around a centre of (100, 100)
        // at scale 1.
        Sparks sparks (0.0f);
        sparks.lnf.sparks.add (spark);
        juce::Image image (juce::Image::ARGB, 200, 200, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        Access::drawSparks (sparks.lnf, g, { 100.0f, 100.0f }, 1.0f);
        return image;
    };

    // Centred on pixel (110, 100), so that the core of radius 0.55 covers most of it.
    const auto lit = draw ({ 10.5f, 0.5f, 0.0f, 0.0f, 1.0f, 3.0f, 1.0f, 1.0f });
    const auto core = lit.getPixelAt (110, 100), halo = lit.getPixelAt (110, 110), outside = lit.getPixelAt (110, 120);
    EXPECT_GT (core.getAlpha(), 200);
    EXPECT_GT (core.getBlue(), 150); // the pale core, not the amber halo
    EXPECT_GT (halo.getAlpha(), 0);
    EXPECT_LT (halo.getAlpha(), core.getAlpha());
    EXPECT_EQ (outside.getAlpha(), 0); // halo radius 16

    const auto faded = draw ({ 10.5f, 0.5f, 0.0f, 0.0f, 2.999f, 3.0f, 1.0f, 1.0f });
    // At an age of 2.999 out of a life of 3, the weight is too small to light the core pixel at
    // all.
    EXPECT_EQ (faded.getPixelAt (110, 100).getAlpha(), 0);
}
} // namespace
