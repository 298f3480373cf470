// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kalvo::fuzz
{
/** A broken invariant is a crash to libFuzzer, which then keeps the input. */
inline void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

inline void requireParametersInRange (juce::AudioProcessor& processor)
{
    for (auto* param : processor.getParameters())
    {
        const auto value = param->getValue();
        require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameter value finite and within 0 to 1");
    }
}
} // namespace kalvo::fuzz
