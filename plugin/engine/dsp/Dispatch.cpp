// SPDX-License-Identifier: AGPL-3.0-or-later
// KALVO's choice of SIMD target. Highway's headers hold the chooser (hwy::ChosenTarget) and
// the order of the kernel tables; the one thing left to do here is what Highway's shared
// library would do, which KALVO does not load (plugin/engine/dsp/KernelTable.h): ask the
// processor, with CPUID and XGETBV, which targets it runs.
#include "plugin/engine/dsp/Dispatch.h"

#include <hwy/highway.h>
#include <hwy/targets.h>

#include <atomic>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace kalvo::dsp
{
namespace
{
#if HWY_ARCH_X86
struct CpuidRegisters
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters cpuid (unsigned leaf, unsigned subleaf = 0)
{
    CpuidRegisters r;
    // GCC's header returns the highest leaf as unsigned, Clang's as int.
    if (static_cast<unsigned> (__get_cpuid_max (leaf & 0x80000000u, nullptr)) >= leaf)
        __cpuid_count (leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

constexpr bool has (unsigned reg, unsigned bit) { return (reg >> bit) & 1u; }

/** The x86 targets this processor runs (as HWY_TARGETS bits): the features each target is
    compiled to use, as Highway's own detection requires them, and the register state the
    operating system must save for it. The portable fallbacks run everywhere. */
std::int64_t processorTargets()
{
    const auto leaf1 = cpuid (1);
    const auto leaf7 = cpuid (7);
    const auto extended = cpuid (0x80000001u);

    const bool ssse3 = has (leaf1.ecx, 0) && has (leaf1.ecx, 9);
    const bool sse4 = ssse3 && has (leaf1.ecx, 19) && has (leaf1.ecx, 20) && has (leaf1.ecx, 1) && has (leaf1.ecx, 25);

    unsigned savedState = 0; // XCR0: which register files the operating system saves
    if (has (leaf1.ecx, 27))
    {
        unsigned high = 0;
        __asm__ volatile ("xgetbv" : "=a"(savedState), "=d"(high) : "c"(0));
    }

    const bool avx2 = sse4 && (savedState & 0x6u) == 0x6u && has (leaf1.ecx, 28) && has (leaf1.ecx, 12)
                   && has (leaf1.ecx, 22) && has (leaf1.ecx, 29) && has (leaf7.ebx, 3) && has (leaf7.ebx, 5)
                   && has (leaf7.ebx, 8) && has (extended.ecx, 5);
    const bool avx3 = avx2 && (savedState & 0xE0u) == 0xE0u && has (leaf7.ebx, 16) && has (leaf7.ebx, 17)
                   && has (leaf7.ebx, 30) && has (leaf7.ebx, 31);

    return HWY_SCALAR | HWY_EMU128 | (ssse3 ? HWY_SSSE3 : 0) | (sse4 ? HWY_SSE4 : 0) | (avx2 ? HWY_AVX2 : 0)
         | (avx3 ? HWY_AVX3 : 0);
}
#else
std::int64_t processorTargets() { return HWY_SCALAR | HWY_EMU128 | HWY_STATIC_TARGET; }
#endif

/** Compiled and runnable; a lower bit is a better target. */
std::int64_t runnableTargets() { return processorTargets() & HWY_TARGETS; }

hwy::ChosenTarget chosen;
std::atomic<std::int64_t> forcedTarget { 0 };
} // namespace

std::vector<std::int64_t> availableTargets()
{
    std::vector<std::int64_t> targets;

    for (auto remaining = runnableTargets(); remaining != 0; remaining &= remaining - 1)
        targets.push_back (remaining & -remaining);

    return targets;
}

std::string targetName (std::int64_t target)
{
    return hwy::TargetName (target);
}

void chooseTarget()
{
    const auto runnable = runnableTargets();
    const auto forced = forcedTarget.load (std::memory_order_relaxed);

    // The chooser takes the best of the targets it is given, and the fallback if none is compiled.
    chosen.Update ((runnable & forced) != 0 ? forced : runnable);
}

void forceTarget (std::int64_t target)
{
    forcedTarget.store (target, std::memory_order_relaxed);
    chooseTarget();
}

std::size_t chosenTableIndex() noexcept
{
    return chosen.GetIndex();
}

namespace
{
// Chosen once as the library loads, so that a kernel called before any engine is prepared
// runs the best target too.
[[maybe_unused]] const bool choiceAtLoad = (chooseTarget(), true);
} // namespace
} // namespace kalvo::dsp
