// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace kalvo::offline
{
/** A count with the noun it counts: "1 sample", "35 samples". */
inline juce::String counted (juce::int64 count, const juce::String& noun)
{
    return juce::String (count) + " " + noun + (count == 1 ? "" : "s");
}
} // namespace kalvo::offline
