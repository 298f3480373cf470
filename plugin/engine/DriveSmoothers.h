// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kalvo
{
/** The gains of one oversampled sample, shared by all channels. */
struct SampleGains
{
    float outer; // low and high band drive
    float mid;
    float wetShare;
};

/** The four 30 ms linear smoothers of the drives and the wet share. */
struct DriveSmoothers
{
    /** Jumps to the values of this mode and amount, with ramps for the oversampled rate. */
    void start (double oversampledRate, int mode, float amount);

    /** Ramps to the values of this mode and amount; the first targets after start() are jumped
        to, so that settings a host makes before the first block apply from its first sample. */
    void setTargets (int mode, float amount);

    /** One step of each smoother, in the order outer, mid, extra, wet share. */
    SampleGains next() noexcept
    {
        const auto o = outerDrive.getNextValue();
        const auto m = midDrive.getNextValue();
        const auto e = extraDrive.getNextValue();
        const auto w = amount.getNextValue();
        return { o * e, m * e, w };
    }

    /** False once every ramp has ended: then next() gives the same gains at every sample. */
    bool isSmoothing() const noexcept
    {
        return amount.isSmoothing() || outerDrive.isSmoothing() || midDrive.isSmoothing() || extraDrive.isSmoothing();
    }

    juce::LinearSmoothedValue<float> amount, outerDrive, midDrive, extraDrive;
    bool started = false; // targets have been set since start()
};
} // namespace kalvo
