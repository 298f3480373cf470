// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/DriveSmoothers.h"

#include "plugin/engine/Voicing.h"

#include <cmath>

namespace kalvo
{
namespace
{
// At an oversampled rate of 96 kHz, this gives a ramp of roughly 2880 steps.
constexpr double smoothingSeconds = 0.03;

/** Calls fn with each smoother and its value for this mode and amount. */
template <typename Fn>
void forEachSmoother (DriveSmoothers& smoothers, int mode, float amountValue, Fn&& fn)
{
    // A single amount yields all four values: it is the wet share itself and, through drivesFor,
    // the source of the three drives.
    const auto drives = voicing::drivesFor (mode, amountValue);

    for (auto [smoother, value] : { std::pair { &smoothers.amount, amountValue },
                                    std::pair { &smoothers.outerDrive, drives.outer },
                                    std::pair { &smoothers.midDrive, drives.mid },
                                    std::pair { &smoothers.extraDrive, drives.extra } })
        fn (*smoother, value);
}
} // namespace

void DriveSmoothers::start (double oversampledRate, int mode, float amountValue)
{
    // The value is floored, so a ramp never runs longer than 30 ms at this rate.
    const auto rampSteps = static_cast<int> (std::floor (oversampledRate * smoothingSeconds));

    forEachSmoother (*this, mode, amountValue, [rampSteps] (juce::LinearSmoothedValue<float>& smoother, float value)
    {
        smoother.reset (rampSteps);
        smoother.setCurrentAndTargetValue (value);
    });

    // Setting started to false makes the next setTargets jump rather than ramp, so values from
    // prepare time never ramp into the host's first settings.
    started = false;
}

void DriveSmoothers::setTargets (int mode, float amountValue)
{
    forEachSmoother (*this, mode, amountValue, [this] (juce::LinearSmoothedValue<float>& smoother, float value)
    {
        // Once started, a target changed in the middle of a ramp restarts the ramp from the
        // current value toward the new target.
        if (started)
            smoother.setTargetValue (value);
        else
            smoother.setCurrentAndTargetValue (value);
    });

    started = true;
}
} // namespace kalvo
