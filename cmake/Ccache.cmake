# SPDX-License-Identifier: AGPL-3.0-or-later
# JUCE's modules dominate build time; ccache makes rebuilds of a clean clone cheap.
# With the source root as base directory, absolute paths hash as relative ones, so other
# build folders and other clones of the project hit the same cache entries. Debug info names
# the working directory, which would still tell clones apart; ccache is told not to hash it.
# Sources that use a precompiled header are cached only if ccache may take its macros and
# time stamps as they are, and the header and its users only if ccache may cache a compile
# that includes a file made moments before (the header itself, the configure step's defines).
find_program(KALVO_CCACHE ccache)

if(KALVO_CCACHE)
    set(kalvo_launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime "${KALVO_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${kalvo_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${kalvo_launcher})
endif()
