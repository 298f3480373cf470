// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvo::dsp
{
/** The SIMD targets compiled into the kernels that this processor can run, best first. */
std::vector<std::int64_t> availableTargets();

/** A target's short name, e.g. "AVX2" or "SSSE3". */
std::string targetName (std::int64_t target);

/** Chooses the best target this processor runs, unless one is forced. */
void chooseTarget();

/** Makes the kernels run on this target only (0: the best available again). For tests and
    benchmarks that compare the dispatched paths; not for the audio thread. */
void forceTarget (std::int64_t target);

/** The chosen target's place in a kernel table; one atomic load, safe on the audio thread. */
std::size_t chosenTableIndex() noexcept;
} // namespace kalvo::dsp
