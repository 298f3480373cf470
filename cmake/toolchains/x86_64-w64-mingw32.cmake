# SPDX-License-Identifier: AGPL-3.0-or-later
# Cross build for 64-bit Windows on an amd64 Debian 12 machine: Debian 12's MinGW-w64 GCC (the
# POSIX thread model, which C++'s threads need) with Debian 13's MinGW-w64 12 headers and
# import libraries, unpacked into .deps/windows by scripts/setup.sh --arch windows (Debian 12's
# own lack the newer Direct2D interfaces the framework draws with). Everything of MinGW's runtime
# is linked in, so the binaries need only DLLs that come with Windows. Programs the build runs
# of its own targets (the VST3 metadata helper, the tests) run under Wine. The art is drawn
# natively: pass KALVO_PREBUILT_ART.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KALVO_CROSS_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KALVO_CROSS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KALVO_CROSS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KALVO_CROSS_TRIPLET}-windres)
set(CMAKE_STRIP ${KALVO_CROSS_TRIPLET}-strip CACHE FILEPATH "")

get_filename_component(KALVO_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../.deps/windows" ABSOLUTE)
set(kalvo_mingw_root "${KALVO_WINDOWS_DEPS}/mingw-w64/usr/${KALVO_CROSS_TRIPLET}")
if(NOT EXISTS "${kalvo_mingw_root}/include/d2d1_3.h")
    message(FATAL_ERROR "MinGW-w64 12 not found in ${KALVO_WINDOWS_DEPS}: run scripts/setup.sh --arch windows first.")
endif()

# The compiler's own headers, then the newer MinGW-w64 headers in place of the ones installed
# with it: the standard library's headers reach the C library's through #include_next, so the
# newer ones must take the system headers' place in the search, not come before it.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
    OUTPUT_VARIABLE kalvo_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
set(kalvo_c_includes "-isystem ${kalvo_gcc_include} -isystem ${kalvo_gcc_include}-fixed -isystem ${kalvo_mingw_root}/include")
set(kalvo_cxx_library "${kalvo_gcc_include}/c++")
set(CMAKE_C_FLAGS_INIT "-nostdinc ${kalvo_c_includes}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -isystem ${kalvo_cxx_library} -isystem ${kalvo_cxx_library}/${KALVO_CROSS_TRIPLET} -isystem ${kalvo_cxx_library}/backward ${kalvo_c_includes}")
set(CMAKE_RC_FLAGS_INIT "-I ${kalvo_mingw_root}/include")

# LLVM's linker (mingw-lld/collect2 says why), the newer start-up objects and import
# libraries; MinGW's C, C++ and thread runtimes linked in.
set(kalvo_link_flags "-B${CMAKE_CURRENT_LIST_DIR}/mingw-lld/ -B${kalvo_mingw_root}/lib/ -L${kalvo_mingw_root}/lib -static -static-libgcc -static-libstdc++")
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "${kalvo_link_flags}")
endforeach()

# The libraries scripts/setup-windows.sh builds for Windows live beside MinGW-w64's.
set(CMAKE_FIND_ROOT_PATH "${kalvo_mingw_root}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${kalvo_mingw_root}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Wine with a prefix of the build folder's own, quiet, and without offering to install its
# .NET and browser parts.
# Debian keeps wine64 out of PATH, beside its wineserver.
find_program(KALVO_WINE wine64 PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "env;WINEPREFIX=${CMAKE_BINARY_DIR}/wine;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;${KALVO_WINE}")
