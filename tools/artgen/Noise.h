// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cstdint>

namespace artgen
{
/** Deterministic lattice noise: the same seed gives the same values on every machine. */
class Noise
{
public:
    explicit Noise (std::uint32_t seed);

    /** Uniform hash of a lattice point, 0 to 1. */
    float hash (int x, int y) const;

    /** Smooth value noise, 0 to 1; with periodX > 0 it repeats every periodX along x. */
    float value (float x, float y, int periodX = 0) const;

    /** Sum of octaves of value noise, about 0 to 1, each octave half as strong. */
    float fractal (float x, float y, int octaves, int periodX = 0) const;

    /** Distances to the nearest and second-nearest feature point of a jittered grid. */
    struct Cells
    {
        float nearest = 0.0f, second = 0.0f;
    };

    Cells cellular (float x, float y) const;

private:
    std::uint32_t seed;
};
} // namespace artgen
