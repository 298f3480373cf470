/*
 * Picks which slot of every kernel table the dispatched kernels call, once during static
 * initialisation and again whenever chooseTarget runs. tableTargets lists the slots' targets best
 * first. usable accepts a target only if it is compiled in, or is the fallback, and the processor
 * runs it; on x86 that means CPUID feature bits and the register state the operating system saves.
 * bestIndex takes the first usable slot. The result sits in chosenIndex, a relaxed atomic that
 * chosenTableIndex reads on every kernel call. forceTarget stores a request in forcedTarget and
 * reruns chooseTarget, which honours it only when the target is in the table and usable.
 */
#include "plugin/engine/dsp/Dispatch.h"

#include <hwy/highway.h>
#include <hwy/targets.h>

#include <array>
#include <atomic>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace kalvo::dsp
{
namespace
{
// The portable fallback prefers EMU128, then SCALAR, among the compiled targets, and otherwise
// uses the static target.
constexpr std::int64_t fallbackTarget = (HWY_TARGETS & HWY_EMU128) ? HWY_EMU128
                                      : (HWY_TARGETS & HWY_SCALAR) ? HWY_SCALAR
                                                                   : HWY_STATIC_TARGET;

// The order of every kernel table (plugin/engine/dsp/KernelTable.h).
#if HWY_ARCH_X86
constexpr std::array<std::int64_t, tableSize> tableTargets { HWY_AVX3, HWY_AVX2, HWY_SSE4, HWY_SSSE3, fallbackTarget };
#else
constexpr std::array<std::int64_t, tableSize> tableTargets { HWY_STATIC_TARGET };
#endif

#if HWY_ARCH_X86
struct CpuidRegisters
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// When the leaf is above the highest one in its range (basic or extended, chosen by the top bit),
// all four registers stay zero, so has() reports every feature of that leaf absent.
CpuidRegisters cpuid (unsigned leaf, unsigned subleaf = 0)
{
    CpuidRegisters r;
    // GCC's cpuid.h returns unsigned here, clang's int.
    if (static_cast<unsigned> (__get_cpuid_max (leaf & 0x80000000u, nullptr)) >= leaf)
        __cpuid_count (leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

constexpr bool has (unsigned reg, unsigned bit) { return (reg >> bit) & 1u; }

/** The features each of Highway's x86 targets is compiled to use, as its own detection
    requires them, and the register state the operating system must save for it. */
bool processorRuns (std::int64_t target)
{
    const auto leaf1 = cpuid (1);
    const auto leaf7 = cpuid (7);
    const auto extended = cpuid (0x80000001u);

    const bool ssse3 = has (leaf1.ecx, 0) && has (leaf1.ecx, 9);
    const bool sse4 = ssse3 && has (leaf1.ecx, 19) && has (leaf1.ecx, 20) && has (leaf1.ecx, 1) && has (leaf1.ecx, 25);

    // Stays 0 unless leaf 1 ecx bit 27 (OSXSAVE) allows xgetbv, and then both the AVX2 and AVX3
    // checks fail.
    unsigned savedState = 0; // XCR0: which register files the operating system saves
    if (has (leaf1.ecx, 27))
    {
        unsigned high = 0;
        __asm__ volatile ("xgetbv" : "=a"(savedState), "=d"(high) : "c"(0));
    }

    // The mask 0x6 needs both SSE and AVX register state saved; for AVX3, 0xE0 needs the three
    // AVX-512 state components too.
    const bool avx2 = sse4 && (savedState & 0x6u) == 0x6u && has (leaf1.ecx, 28) && has (leaf1.ecx, 12)
                   && has (leaf1.ecx, 22) && has (leaf1.ecx, 29) && has (leaf7.ebx, 3) && has (leaf7.ebx, 5)
                   && has (leaf7.ebx, 8) && has (extended.ecx, 5);
    const bool avx3 = avx2 && (savedState & 0xE0u) == 0xE0u && has (leaf7.ebx, 16) && has (leaf7.ebx, 17)
                   && has (leaf7.ebx, 30) && has (leaf7.ebx, 31);

    switch (target)
    {
        case HWY_AVX3: return avx3;
        case HWY_AVX2: return avx2;
        case HWY_SSE4: return sse4;
        case HWY_SSSE3: return ssse3;
        // Any target without its own feature check counts as runnable only when it is the
        // fallback.
        default: return target == fallbackTarget;
    }
}
#else
bool processorRuns (std::int64_t target) { return target == HWY_STATIC_TARGET; }
#endif

bool usable (std::int64_t target)
{
    // The fallback passes even when HWY_TARGETS lacks its bit, as with HWY_STATIC_TARGET.
    return (target == fallbackTarget || (HWY_TARGETS & target) != 0) && processorRuns (target);
}

std::size_t bestIndex()
{
    for (std::size_t i = 0; i < tableSize; ++i)
        if (usable (tableTargets[i]))
            return i;

    // Reached only when no slot passes; it returns the last slot, which on x86 holds the fallback.
    return tableSize - 1;
}

// Set during static initialisation, so kernels called before any chooseTarget already use the best
// usable target.
std::atomic<std::size_t> chosenIndex { bestIndex() };
std::atomic<std::int64_t> forcedTarget { 0 };
} // namespace

std::vector<std::int64_t> availableTargets()
{
    std::vector<std::int64_t> targets;

    for (const auto target : tableTargets)
        if (usable (target))
            targets.push_back (target);

    return targets;
}

std::string targetName (std::int64_t target)
{
    return hwy::TargetName (target);
}

void chooseTarget()
{
    const auto forced = forcedTarget.load (std::memory_order_relaxed);

    for (std::size_t i = 0; i < tableSize; ++i)
    {
        // Zero, or a forced target that is missing from the table or unusable, never matches here,
        // so the loop falls through to bestIndex.
        if (forced != 0 && tableTargets[i] == forced && usable (forced))
        {
            chosenIndex.store (i, std::memory_order_relaxed);
            return;
        }
    }

    chosenIndex.store (bestIndex(), std::memory_order_relaxed);
}

void forceTarget (std::int64_t target)
{
    forcedTarget.store (target, std::memory_order_relaxed);
    chooseTarget();
}

std::size_t chosenTableIndex() noexcept
{
    return chosenIndex.load (std::memory_order_relaxed);
}
} // namespace kalvo::dsp
