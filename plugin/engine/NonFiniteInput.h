// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_dsp/juce_dsp.h>

namespace kalvo
{
/** NaN or infinity would poison every filter and compressor state for good; as silence
    they pass. Finite samples are left exactly as they are, bit for bit. */
void replaceNonFiniteSamples (const juce::dsp::AudioBlock<float>& block) noexcept;
} // namespace kalvo
