#pragma once

// Dispatch over the targets Highway compiled, chosen by KALVO itself (plugin/engine/dsp/Dispatch.cpp)
// instead of by Highway's shared library: that library times its clock with RDTSCP while it
// loads, which a baseline x86-64 processor (and valgrind) cannot run, so a host would crash
// on loading the plug-in. Include after hwy/highway.h, in a kernel source's HWY_ONCE part.

#include "plugin/engine/dsp/Dispatch.h"

#include <hwy/highway.h>

/** Every compiled version of a kernel, in the order of kalvo::dsp::tableTargets (null where
    that target was not compiled). */
#if HWY_ARCH_X86
#define KALVO_KERNEL_TABLE(FUNC)                                                              \
    static constexpr decltype (&HWY_STATIC_DISPATCH (FUNC)) FUNC##Kernels[kalvo::dsp::tableSize] { \
        HWY_CHOOSE_AVX3 (FUNC), HWY_CHOOSE_AVX2 (FUNC), HWY_CHOOSE_SSE4 (FUNC), HWY_CHOOSE_SSSE3 (FUNC), HWY_CHOOSE_FALLBACK (FUNC) \
    }
#else
#define KALVO_KERNEL_TABLE(FUNC) \
    static constexpr decltype (&HWY_STATIC_DISPATCH (FUNC)) FUNC##Kernels[kalvo::dsp::tableSize] { &HWY_STATIC_DISPATCH (FUNC) }
#endif

/** The version of a kernel for the chosen target. */
#define KALVO_DISPATCH(FUNC) (FUNC##Kernels[kalvo::dsp::chosenTableIndex()])
