// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/DriveSmoothers.h"

#include "plugin/engine/Voicing.h"

#include <cmath>

namespace kalvo
{
namespace
{
constexpr double smoothingSeconds = 0.03;
}

void DriveSmoothers::start (double oversampledRate, int mode, float amountValue)
{
    const auto drives = voicing::drivesFor (mode, amountValue);
    const auto rampSteps = static_cast<int> (std::floor (oversampledRate * smoothingSeconds));

    for (auto [smoother, value] : { std::pair { &amount, amountValue },
                                    std::pair { &outerDrive, drives.outer },
                                    std::pair { &midDrive, drives.mid },
                                    std::pair { &extraDrive, drives.extra } })
    {
        smoother->reset (rampSteps);
        smoother->setCurrentAndTargetValue (value);
    }
}

void DriveSmoothers::setTargets (int mode, float amountValue)
{
    const auto drives = voicing::drivesFor (mode, amountValue);
    outerDrive.setTargetValue (drives.outer);
    midDrive.setTargetValue (drives.mid);
    extraDrive.setTargetValue (drives.extra);
    amount.setTargetValue (amountValue);
}
} // namespace kalvo
