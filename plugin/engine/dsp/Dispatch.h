#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvo::dsp
{
/** How many targets a kernel table holds: AVX3, AVX2, SSE4, SSSE3 and the portable fallback
    on x86; elsewhere the one target the build compiled for. */
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
inline constexpr std::size_t tableSize = 5;
#else
inline constexpr std::size_t tableSize = 1;
#endif

/** The SIMD targets compiled into the kernels that this processor can run, best first. */
std::vector<std::int64_t> availableTargets();

/** A target's short name, e.g. "AVX2" or "SSSE3". */
std::string targetName (std::int64_t target);

/** Chooses the best target this processor runs, unless one is forced. */
void chooseTarget();

/** Makes the kernels run on this target only (0: the best available again). For tests and
    benchmarks that compare the dispatched paths; not for the audio thread. */
void forceTarget (std::int64_t target);

/** The chosen target's place in a kernel table; a relaxed atomic load, safe on the audio thread. */
std::size_t chosenTableIndex() noexcept;
} // namespace kalvo::dsp
