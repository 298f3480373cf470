// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

namespace kalvo::sparkDecay
{
/** How the knob's sparks follow the processor's output level, one step per tick of the
    editor's refresh timer: a new level shows at once; a level that stops changing (the
    host stopped processing) is held for holdTicks, then fades by decayPerTick a tick. */
inline constexpr int holdTicks = 10;
inline constexpr float decayPerTick = 0.85f;

/** With no spark live, the knob's lens is refreshed only while the level is above this. */
inline constexpr float refreshLevel = 0.004f;

/** The spark level after one tick that read outputLevel. lastOutputLevel and ticksHeld
    are the editor's record of the level and are updated here. */
float afterTick (float outputLevel, float& lastOutputLevel, int& ticksHeld, float sparkLevel) noexcept;

/** Whether the lens still animates: a spark is live, or the level still spawns them. */
bool animates (bool sparksLive, float sparkLevel) noexcept;
} // namespace kalvo::sparkDecay
