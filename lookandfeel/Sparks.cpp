// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/KalvoLookAndFeel.h"

namespace kalvo
{
namespace
{
constexpr int maxSparks = 16;
constexpr float sparksPerSecondAtFullLevel = 15.0f;
// A longer pause between paints counts as this much time, so nothing jumps after a stall.
constexpr float maxStepSeconds = 0.1f;
constexpr float riseAcceleration = 4.0f;  // knob units per second squared, upwards
constexpr float sidewaysDamping = 1.1f;   // share of vx lost per second

// Birth: x in -44..44 and y in 52..62 (low in the lens), vx in -5.5..5.5, rising at 22..40,
// living 2.4..4.2 s; size 0.85..2.45 from one draw that also dims larger sparks.
constexpr float birthHalfWidth = 44.0f, birthTop = 52.0f, birthDepth = 10.0f;
constexpr float birthSideSpeed = 11.0f, birthRise = 22.0f, birthRiseSpread = 18.0f;
constexpr float birthLife = 2.4f, birthLifeSpread = 1.8f;
constexpr float birthSize = 0.85f, birthSizeSpread = 1.6f, birthDimming = 0.45f;

// Envelope: in over the first tenth of the life, out over the last 55 hundredths.
constexpr float fadeInShare = 0.1f, fadeOutShare = 0.55f, minimumLife = 0.0001f;
// Full inside this radius (knob units), gone at fullRadius + edgeWidth.
constexpr float edgeFullRadius = 52.0f, edgeWidth = 26.0f;
constexpr float invisibleWeight = 0.004f;

// Halo radius (knob units) = haloPerSize * size + haloBase; its gradient's stops.
constexpr float haloPerSize = 3.0f, haloBase = 13.0f;
constexpr std::array<std::pair<double, float>, 5> haloStops { { { 0.0, 0.55f }, { 0.13, 0.30f }, { 0.30, 0.13f }, { 0.55, 0.045f }, { 1.0, 0.0f } } };
// Core radius in logical pixels: coreShare * size * s, at least minimumCoreRadius.
constexpr float coreShare = 0.55f, minimumCoreRadius = 0.55f, coreBoost = 1.15f;
} // namespace

void KalvoLookAndFeel::stepSparks()
{
    stepSparksAt (juce::Time::getMillisecondCounterHiRes());
}

void KalvoLookAndFeel::stepSparksAt (double nowMs)
{
    if (lastSparkMs <= 0.0)
    {
        lastSparkMs = nowMs;
        return;
    }

    const auto dt = juce::jlimit (0.0f, maxStepSeconds, static_cast<float> ((nowMs - lastSparkMs) * 0.001));
    lastSparkMs = nowMs;
    if (dt <= 0.0f)
        return;

    for (int i = sparks.size(); --i >= 0;)
    {
        auto& spark = sparks.getReference (i);
        spark.age += dt;
        if (spark.age >= spark.life)
        {
            sparks.remove (i);
            continue;
        }
        spark.x += spark.vx * dt;
        spark.y += spark.vy * dt;
        spark.vy -= riseAcceleration * dt;
        spark.vx *= 1.0f - juce::jmin (1.0f, sidewaysDamping * dt);
    }

    sparkCredit += sparkLevel * sparkLevel * sparksPerSecondAtFullLevel * dt;
    while (sparkCredit >= 1.0f && sparks.size() < maxSparks)
    {
        sparkCredit -= 1.0f;
        Spark spark {};
        spark.x = 2.0f * birthHalfWidth * rng.nextFloat() - birthHalfWidth;
        spark.y = birthDepth * rng.nextFloat() + birthTop;
        spark.vx = birthSideSpeed * rng.nextFloat() - birthSideSpeed / 2.0f;
        spark.vy = -(birthRise + birthRiseSpread * rng.nextFloat());
        spark.age = 0.0f;
        spark.life = birthLife + birthLifeSpread * rng.nextFloat();
        const auto r5 = rng.nextFloat();
        spark.size = birthSize + birthSizeSpread * r5;
        spark.alpha = 1.0f - birthDimming * r5;
        sparks.add (spark);
    }

    // Births that find the lens full are dropped, so no burst follows when one dies.
    if (sparks.size() >= maxSparks)
        sparkCredit = 0.0f;
}

float KalvoLookAndFeel::sparkWeight (const Spark& spark)
{
    const auto t = spark.age / juce::jmax (spark.life, minimumLife);
    const auto fade = juce::jmin ((1.0f - t) / fadeOutShare, t / fadeInShare);
    const auto envelope = fade < 0.0f ? 0.0f : juce::jmin (1.0f, fade);

    const auto u = (juce::Point<float> (spark.x, spark.y).getDistanceFromOrigin() - edgeFullRadius) / edgeWidth;
    const auto edge = u < 0.0f ? 1.0f : 1.0f - juce::jmin (1.0f, u);

    return envelope * edge * spark.alpha;
}

void KalvoLookAndFeel::drawSparks (juce::Graphics& g, juce::Point<float> centre, float s)
{
    const juce::Graphics::ScopedSaveState saved (g);

    // One gradient for all sparks: only its points and stop colours change.
    juce::ColourGradient halo;
    halo.isRadial = true;
    for (const auto& [position, share] : haloStops)
        halo.addColour (position, colours::glow.withAlpha (share));

    for (const auto& spark : sparks)
    {
        const auto a = sparkWeight (spark);
        if (a <= invisibleWeight)
            continue;

        const auto p = centre + juce::Point<float> (spark.x, spark.y) * s;
        const auto r = (haloPerSize * spark.size + haloBase) * s;

        halo.point1 = p;
        halo.point2 = p + juce::Point<float> (r, 0.0f);
        for (int i = 0; i < static_cast<int> (haloStops.size()); ++i)
            halo.setColour (i, colours::glow.withAlpha (haloStops[static_cast<size_t> (i)].second * a));
        g.setGradientFill (halo);
        g.fillEllipse (p.x - r, p.y - r, 2.0f * r, 2.0f * r);

        const auto rc = juce::jmax (minimumCoreRadius, coreShare * spark.size * s);
        g.setColour (colours::litText.withAlpha (juce::jmin (1.0f, coreBoost * a)));
        g.fillEllipse (p.x - rc, p.y - rc, 2.0f * rc, 2.0f * rc);
    }
}
} // namespace kalvo
