// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

namespace kalvo
{
/** One spark rising through the knob's lens; positions in knob units from its centre. */
struct Spark
{
    float x, y;   // y grows downwards
    float vx, vy; // knob units per second; negative vy rises
    float age, life; // seconds
    float size;   // factor on halo and core
    float alpha;  // peak opacity, 0 to 1
};
} // namespace kalvo
