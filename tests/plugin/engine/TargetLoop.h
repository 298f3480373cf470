// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/engine/dsp/Dispatch.h"

#include <gtest/gtest.h>

namespace kalvo::test
{
/** Runs the body once on every SIMD target the kernels can dispatch to on this machine,
    forcing each in turn, then restores the best. */
template <typename Body>
void forEachTarget (Body&& body)
{
    const auto targets = kalvo::dsp::availableTargets();
    ASSERT_FALSE (targets.empty());

    for (const auto target : targets)
    {
        SCOPED_TRACE (kalvo::dsp::targetName (target));
        kalvo::dsp::forceTarget (target);
        body();
    }

    kalvo::dsp::forceTarget (0);
}
} // namespace kalvo::test
