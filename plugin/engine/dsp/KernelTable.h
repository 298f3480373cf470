// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Dispatch over the targets Highway compiled, chosen by KALVO itself (plugin/engine/dsp/Dispatch.cpp)
// instead of by Highway's shared library: that library times its clock with RDTSCP while it
// loads, which a baseline x86-64 processor (and valgrind) cannot run, so a host would crash
// on loading the plug-in. Include after hwy/highway.h, in a kernel source's HWY_ONCE part.

#include "plugin/engine/dsp/Dispatch.h"

#include <hwy/highway.h>

/** Every compiled version of a kernel, laid out as Highway's own dispatch tables are, which
    hwy::ChosenTarget indexes: first the entry used before any choice (Highway's "choose,
    then call", which needs its library; here the fallback), then one entry per target of
    the architecture, best first (null where that target was not compiled), then the
    fallback. Only HWY_EXPORT's first entry needs the library, so the table is written out. */
#define KALVO_KERNEL_TABLE(FUNC)                                                                         \
    static constexpr decltype (&HWY_STATIC_DISPATCH (FUNC)) FUNC##Kernels[HWY_MAX_DYNAMIC_TARGETS + 2] { \
        HWY_CHOOSE_FALLBACK (FUNC), HWY_CHOOSE_TARGET_LIST (FUNC), HWY_CHOOSE_FALLBACK (FUNC)            \
    }

/** The version of a kernel for the chosen target. */
#define KALVO_DISPATCH(FUNC) (FUNC##Kernels[kalvo::dsp::chosenTableIndex()])
