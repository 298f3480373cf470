// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace kalvo
{
/** The decaying output peak, 0 to 1: rises at once to a louder block's peak, otherwise
    falls by the factor e every 0.3 s of host time. An empty block leaves it alone. */
void updateOutputLevel (std::atomic<float>& level, const juce::dsp::AudioBlock<float>& hostBlock, double hostRate) noexcept;
} // namespace kalvo
