// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/NonFiniteInput.h"

#include <cstdint>
#include <cstring>

namespace kalvo
{
void replaceNonFiniteSamples (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // All exponent bits set is NaN or infinity; testing the bits lets the loop vectorise.
    constexpr std::uint32_t exponentMask = 0x7f800000u;

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* samples = block.getChannelPointer (ch);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            samples[i] = (bits & exponentMask) == exponentMask ? 0.0f : samples[i];
        }
    }
}
} // namespace kalvo
