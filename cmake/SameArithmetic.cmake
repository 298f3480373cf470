# SPDX-License-Identifier: AGPL-3.0-or-later
# KALVO's arithmetic is the same on every processor. Beyond x86 two things differ by default:
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    # No multiply and add is fused unless the code asks for it. x86-64's baseline has no fused
    # multiply-add, but 64-bit ARM's has, and GCC there contracts by default: the framework's
    # filters would then round differently from the kernels (which never contract) and from
    # the same code on x86.
    add_compile_options(-ffp-contract=off)

    # The framework's filters flush states below 1e-8 to zero only on Intel processors
    # (JUCE_SNAP_TO_ZERO); KALVO's kernels flush on every processor, and the framework's
    # filters are the reference they are tested against, so they flush everywhere too. A
    # function-like macro, which CMake passes only as an option.
    set_property(SOURCE "${JUCE_MODULES_DIR}/juce_dsp/juce_dsp.cpp" APPEND PROPERTY
        COMPILE_OPTIONS "-DJUCE_SNAP_TO_ZERO(n)=if (! (n < -1.0e-8f || n > 1.0e-8f)) n = 0")
endif()
