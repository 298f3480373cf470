// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Vector kernels of the engine, compiled for every SIMD target and dispatched at run time
// to the best one the processor has. Plain pointers: this library knows nothing of JUCE.

#include <cstddef>

namespace kalvo::dsp
{
/** The even taps of a half-band FIR of order 2 * halfOrder (halfOrder odd): tap j is the
    coefficient of index 2j, for j from 0 to (halfOrder + 1) / 2 - 1; the centre tap is
    the coefficient of index halfOrder. Every other tap is zero. */
struct HalfBandCoefficients
{
    const float* even;
    size_t numEven;
    size_t halfOrder;
    float centre;
};

/** One channel up by 2. input holds halfOrder earlier samples, then numSamples new ones,
    all already doubled; output receives 2 * numSamples samples. */
void halfBandUp (const HalfBandCoefficients& filter, const float* input, size_t numSamples, float* output) noexcept;

/** One channel down by 2. even holds halfOrder earlier even-index samples, then
    numSamples new ones; delayedOdd the odd-index samples delayed by the filter, one per
    output sample. */
void halfBandDown (const HalfBandCoefficients& filter, const float* even, const float* delayedOdd, size_t numSamples, float* output) noexcept;

/** The state of one channel's crossover: four fourth-order Linkwitz-Riley filters as
    lanes (low lowpass, mid highpass, high highpass at the second cutoff, mid lowpass),
    each two state-variable stages with states s1 to s4. */
struct alignas (16) CrossoverLanes
{
    float g[4], h[4], r2PlusG[4];
    float s1[4], s2[4], s3[4], s4[4];
};

/** Splits numSamples of input into the three bands of each channel. */
void crossover (CrossoverLanes* const* channels, const float* const* input, float* const* low, float* const* mid, float* const* high, size_t numChannels, size_t numSamples) noexcept;

/** One band compressor's coefficients: the threshold as a gain and its inverse, the gain
    exponent (1 / ratio - 1), and the envelope's attack and release factors. */
struct CompressorCoefficients
{
    float threshold, thresholdInverse, exponent, attack, release;
};

/** The most signals compress takes at once: three bands of two channels. */
inline constexpr size_t maxCompressedSignals = 6;

/** Compresses numSignals signals in place, each with its own peak envelope (carried in
    *envelopes[i]) and coefficients. Above the threshold the gain is exp (exponent x log
    (envelope / threshold)). envelopeScratch holds numSamples floats per signal. */
void compress (float* const* signals, const CompressorCoefficients* const* coefficients, float* const* envelopes,
               float* const* envelopeScratch, size_t numSignals, size_t numSamples) noexcept;

/** Saturates the three bands by the per-sample drives, sums, clips to -1..1 and blends
    with the dry sum in mix by the per-sample wet share. */
void saturateAndMix (const float* low, const float* mid, const float* high, float* mix,
                     const float* gainOuter, const float* gainMid, const float* wetShare, size_t numSamples) noexcept;
} // namespace kalvo::dsp
