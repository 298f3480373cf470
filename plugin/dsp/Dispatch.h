#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvo::dsp
{
/** The SIMD targets compiled into the kernels that this processor can run, best first. */
std::vector<std::int64_t> availableTargets();

/** A target's short name, e.g. "AVX2" or "SSSE3". */
std::string targetName (std::int64_t target);

/** Settles the choice of target now, so the audio thread's first call does not. */
void chooseTarget();

/** Makes the kernels run on this target only (0: the best available again). For tests and
    benchmarks that compare the dispatched paths; not for the audio thread. */
void forceTarget (std::int64_t target);
} // namespace kalvo::dsp
