# SPDX-License-Identifier: AGPL-3.0-or-later
# KALVO's arithmetic is the same on every processor: no multiply and add is fused unless the
# code asks for it. x86-64's baseline has no fused multiply-add, but 64-bit ARM's has, and
# GCC there contracts by default: the framework's filters would then round differently from
# the kernels (which never contract) and from the same code on x86.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    add_compile_options(-ffp-contract=off)
endif()
