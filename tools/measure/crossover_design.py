# SPDX-License-Identifier: AGPL-3.0-or-later
"""The dry path's response as the crossovers' design gives it: each band a fourth-order
Linkwitz-Riley filter (two Butterworth sections), made digital by the bilinear transform
with the cutoff prewarped, at the oversampled rate; the low band has no allpass at the upper
crossover, so the three bands sum to an allpass only nearly."""
import numpy as np


def linkwitz_riley(frequencies, cutoff, highpass, oversampled_rate):
    s = 1j * np.tan(np.pi * np.asarray(frequencies, dtype=float) / oversampled_rate) / np.tan(np.pi * cutoff / oversampled_rate)
    butterworth = (s * s if highpass else 1.0) / (s * s + np.sqrt(2.0) * s + 1.0)
    return butterworth * butterworth


def band_responses(frequencies, low_mid_hz, mid_high_hz, oversampled_rate):
    """The low, mid and high band filters' responses."""
    return (linkwitz_riley(frequencies, low_mid_hz, False, oversampled_rate),
            linkwitz_riley(frequencies, low_mid_hz, True, oversampled_rate)
            * linkwitz_riley(frequencies, mid_high_hz, False, oversampled_rate),
            linkwitz_riley(frequencies, mid_high_hz, True, oversampled_rate))


def dry_response(frequencies, low_mid_hz, mid_high_hz, oversampled_rate):
    return sum(band_responses(frequencies, low_mid_hz, mid_high_hz, oversampled_rate))
