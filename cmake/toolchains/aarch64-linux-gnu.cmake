# SPDX-License-Identifier: AGPL-3.0-or-later
# Cross build for 64-bit ARM Linux on an amd64 Debian machine: Debian's cross toolchain
# (crossbuild-essential-arm64) and the arm64 multiarch libraries (scripts/setup.sh --arch arm64).
# What the build runs of its own targets (JUCE's LV2 and VST3 metadata helpers, which load the
# built plug-in, and the tests) runs under qemu-user, invoked directly rather than through
# binfmt, which a container may lack. The art is drawn natively: pass KALVO_PREBUILT_ART.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KALVO_CROSS_TRIPLET aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${KALVO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KALVO_CROSS_TRIPLET}-g++)
set(CMAKE_STRIP ${KALVO_CROSS_TRIPLET}-strip CACHE FILEPATH "")

# The target's libraries and headers from the multiarch folders, the build's programs from the host.
set(CMAKE_LIBRARY_ARCHITECTURE ${KALVO_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${KALVO_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The target's loader and C library are the multiarch ones (libc6:arm64, which the -dev:arm64
# packages bring), found from /: the cross toolchain's copy under /usr/aarch64-linux-gnu is
# another build of glibc, and its loader with the multiarch libc.so.6 hangs in pthread_create.
find_program(KALVO_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KALVO_QEMU};-L;/")
