/*
 * Thin wrappers over Highway's target registry, so code outside the kernels can list, name, settle
 * or force SIMD targets without including Highway.
 */
#include "plugin/dsp/Dispatch.h"

#include <hwy/highway.h>
#include <hwy/targets.h>

namespace kalvo::dsp
{
std::vector<std::int64_t> availableTargets()
{
    return hwy::SupportedAndGeneratedTargets();
}

std::string targetName (std::int64_t target)
{
    return hwy::TargetName (target);
}

void chooseTarget()
{
    hwy::GetChosenTarget().Update (hwy::SupportedTargets());
}

void forceTarget (std::int64_t target)
{
    hwy::SetSupportedTargetsForTest (target);
}
} // namespace kalvo::dsp
