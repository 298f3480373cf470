// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cmath>

namespace kalvo
{
/** One oversampled output sample: the three compressed bands saturated by their drives,
    summed in this order and clipped to -1..1, blended with the dry sum by the wet share. */
inline float saturateAndMixSample (float low, float mid, float high, float dry, float gainOuter, float gainMid, float wetShare)
{
    const auto saturated = (std::tanh (gainMid * mid) + std::tanh (gainOuter * low)) + std::tanh (gainOuter * high);
    const auto wet = saturated < -1.0f ? -1.0f : (saturated < 1.0f ? saturated : 1.0f);
    return dry * (1.0f - wetShare) + wet * wetShare;
}
} // namespace kalvo
