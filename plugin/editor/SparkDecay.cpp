// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/editor/SparkDecay.h"

#include <juce_core/juce_core.h>

namespace kalvo::sparkDecay
{
float afterTick (float outputLevel, float& lastOutputLevel, int& ticksHeld, float sparkLevel) noexcept
{
    // Exact comparison on purpose: any new value from the audio thread counts as a change.
    if (! juce::exactlyEqual (outputLevel, lastOutputLevel))
    {
        lastOutputLevel = outputLevel;
        ticksHeld = 0;
        return outputLevel;
    }

    if (ticksHeld >= holdTicks)
        sparkLevel *= decayPerTick;
    ++ticksHeld;
    return sparkLevel;
}

bool animates (bool sparksLive, float sparkLevel) noexcept
{
    // Written so that a NaN level counts as live.
    return sparksLive || ! (sparkLevel <= refreshLevel);
}
} // namespace kalvo::sparkDecay
