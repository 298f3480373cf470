// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>

/** The crossovers as designed: fourth-order Linkwitz-Riley filters (two Butterworth
    sections each) through the bilinear transform with prewarped cutoffs, at the oversampled
    rate, splitting at 200 Hz and 2500 Hz. */
namespace kalvo::test
{
inline std::complex<double> designedLinkwitzRiley (double frequency, double cutoff, bool highpass, double oversampledRate)
{
    using C = std::complex<double>;
    const auto pi = juce::MathConstants<double>::pi;
    const auto s = C (0.0, std::tan (pi * frequency / oversampledRate) / std::tan (pi * cutoff / oversampledRate));
    const auto butterworth = (highpass ? s * s : C (1.0)) / (s * s + std::sqrt (2.0) * s + 1.0);
    return butterworth * butterworth;
}

/** The low band: the 200 Hz lowpass. */
inline std::complex<double> designedLowBand (double frequency, double oversampledRate)
{
    return designedLinkwitzRiley (frequency, 200.0, false, oversampledRate);
}

/** The mid band: the 200 Hz highpass, then the 2500 Hz lowpass. */
inline std::complex<double> designedMidBand (double frequency, double oversampledRate)
{
    return designedLinkwitzRiley (frequency, 200.0, true, oversampledRate) * designedLinkwitzRiley (frequency, 2500.0, false, oversampledRate);
}

/** The three bands summed without compensation: the low band passes no allpass at 2500 Hz. */
inline std::complex<double> designedDryResponse (double frequency, double oversampledRate)
{
    return designedLowBand (frequency, oversampledRate) + designedMidBand (frequency, oversampledRate)
           + designedLinkwitzRiley (frequency, 2500.0, true, oversampledRate);
}
} // namespace kalvo::test
