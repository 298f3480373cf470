// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/OutputLevel.h"

#include <cmath>

namespace kalvo
{
namespace
{
// The time constant of the meter's fall: a 512-sample block at 48 kHz lasts about 10.7 ms, so
// decay = exp(-0.0107 / 0.3), about 0.965.
constexpr float meterFallSeconds = 0.3f;
}

void updateOutputLevel (std::atomic<float>& level, const juce::dsp::AudioBlock<float>& hostBlock, double hostRate) noexcept
{
    const auto numSamples = hostBlock.getNumSamples();

    if (numSamples == 0)
        return;

    float peak = 0.0f;

    for (size_t ch = 0; ch < hostBlock.getNumChannels(); ++ch)
    {
        // Both extremes are taken so that a negative peak counts as fully as a positive one.
        const auto range = juce::FloatVectorOperations::findMinAndMax (hostBlock.getChannelPointer (ch), static_cast<int> (numSamples));
        peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));
    }

    const auto limited = juce::jlimit (0.0f, 1.0f, peak);
    // Clamping at 1 keeps a zero or negative host rate from dividing by zero.
    const auto rate = static_cast<float> (juce::jmax (hostRate, 1.0));
    const auto decay = std::exp ((static_cast<float> (numSamples) / rate) / -meterFallSeconds);
    const auto previous = level.load (std::memory_order_relaxed);

    // Only a strictly louder block lifts the level; a block with a peak equal to the level still
    // lets it decay.
    level.store (previous < limited ? limited : previous * decay, std::memory_order_relaxed);
}
} // namespace kalvo
