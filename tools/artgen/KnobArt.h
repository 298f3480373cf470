// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Canvas.h"

namespace artgen
{
/** The fixed outer ring of the knob: opaque bevelled brass, transparent elsewhere. */
Canvas renderRingBackground();

/** The turning ring: circularly brushed brass with bright streaks, uniformly translucent. */
Canvas renderRingActive();

/** The knob centre: black glass dome in a brushed brass bezel. */
Canvas renderLens();

/** The pointer: one recessed brass slot per frame, each lit for its own angle, stacked. */
Canvas renderPointerStrip();
} // namespace artgen
