// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/BandCompressors.h"

namespace kalvo
{
namespace
{
// The framework compressor's settings until it is first configured.
constexpr voicing::CompressorSettings frameworkDefaults { 0.0f, 1.0f, 1.0f, 100.0f };
// Its gain floor for the threshold, and the shortest time that still smooths.
constexpr float thresholdFloorDb = -200.0f;
// A time below this gives a factor of 0, so the envelope follows the input at once.
constexpr float shortestTimeMs = 1.0e-3f;
} // namespace

// Starts from the framework's defaults, so a prepare before any configure still has settings to
// compute from.
BandCompressors::BandCompressors()
    : current { frameworkDefaults, frameworkDefaults, frameworkDefaults }
{
}

void BandCompressors::prepare (double sampleRate, int maxSamples)
{
    // Shared by every time constant: factor = exp(-2π·1000 / (sampleRate·timeMs)). At 48 kHz a 10
    // ms attack gives exp(-0.01309), about 0.987.
    envelopeExponent = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    // One scratch row per envelope, sized for the longest block, so process itself does not resize
    // anything.
    envelopeScratch.setSize (static_cast<int> (envelopes.size()), maxSamples);
    // Resets every envelope to silence, then configure derives the coefficients again, because
    // they depend on the sample rate.
    envelopes.fill (0.0f);
    configure (current);
}

dsp::CompressorCoefficients BandCompressors::coefficientsFor (const voicing::CompressorSettings& settings) const noexcept
{
    // As the framework's compressor and ballistics filter compute them.
    const auto factor = [this] (float timeMs)
    {
        return timeMs < shortestTimeMs ? 0.0f : static_cast<float> (std::exp (envelopeExponent / static_cast<double> (timeMs)));
    };
    // The -200 dB floor keeps the threshold above zero, so its inverse stays finite.
    const auto threshold = juce::Decibels::decibelsToGain (settings.thresholdDb, thresholdFloorDb);
    const auto ratioInverse = 1.0f / settings.ratio;
    // The exponent is 1/ratio - 1. Ratio 4 gives -0.75, so a level twice the threshold is scaled
    // by 2^-0.75, about 0.59, leaving 1.19 times the threshold. Ratio 1 gives 0, which is a gain
    // of 1.
    return { threshold, 1.0f / threshold, ratioInverse - 1.0f, factor (settings.attackMs), factor (settings.releaseMs) };
}

void BandCompressors::configure (const voicing::BandVoicing& voicing) noexcept
{
    current = voicing;
    bands = { coefficientsFor (voicing.low), coefficientsFor (voicing.mid), coefficientsFor (voicing.high) };
}

void BandCompressors::process (juce::AudioBuffer<float>& low, juce::AudioBuffer<float>& mid, juce::AudioBuffer<float>& high,
                               int numChannels, int numSamples) noexcept
{
    std::array<float*, dsp::maxCompressedSignals> signals {}, scratch {}, states {};
    std::array<const dsp::CompressorCoefficients*, dsp::maxCompressedSignals> coefficients {};
    const std::array<juce::AudioBuffer<float>*, 3> buffers { &low, &mid, &high };
    // Channels beyond maxChannels are left uncompressed, and count ends at three bands times
    // channels.
    const auto channels = juce::jmin (numChannels, maxChannels);
    size_t count = 0;

    for (size_t band = 0; band < buffers.size(); ++band)
        for (int ch = 0; ch < channels; ++ch, ++count)
        {
            signals[count] = buffers[band]->getWritePointer (ch);
            coefficients[count] = &bands[band];
            scratch[count] = envelopeScratch.getWritePointer (static_cast<int> (count));
            // Each band and channel keeps its own envelope across blocks, at band × maxChannels +
            // channel: the mid band's channel 1 is slot maxChannels + 1.
            states[count] = &envelopes[band * maxChannels + static_cast<size_t> (ch)];
        }

    // The kernel runs its combined envelope loop when count is maxCompressedSignals or three, and
    // one signal at a time otherwise.
    dsp::compress (signals.data(), coefficients.data(), states.data(), scratch.data(), count, static_cast<size_t> (numSamples));
}
} // namespace kalvo
