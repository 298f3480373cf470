"""The dry path's response as the crossovers' design gives it: each band a fourth-order
Linkwitz-Riley filter (two Butterworth sections), made digital by the bilinear transform
with the cutoff prewarped, at the oversampled rate; the low band has no allpass at the upper
crossover, so the three bands sum to an allpass only nearly."""
import numpy as np


def dry_response(frequencies, low_mid_hz, mid_high_hz, oversampled_rate):
    warped = np.tan(np.pi * np.asarray(frequencies, dtype=float) / oversampled_rate)

    def linkwitz_riley(cutoff, highpass):
        s = 1j * warped / np.tan(np.pi * cutoff / oversampled_rate)
        butterworth = (s * s if highpass else 1.0) / (s * s + np.sqrt(2.0) * s + 1.0)
        return butterworth * butterworth

    return (linkwitz_riley(low_mid_hz, False)
            + linkwitz_riley(low_mid_hz, True) * linkwitz_riley(mid_high_hz, False)
            + linkwitz_riley(mid_high_hz, True))
