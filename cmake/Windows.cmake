# SPDX-License-Identifier: AGPL-3.0-or-later
# The Windows build with MinGW-w64 (cmake/toolchains/x86_64-w64-mingw32.cmake). The framework
# names its system libraries only for MSVC (#pragma comment(lib) and its modules' windowsLibs),
# which GCC ignores, so they are named here for every target; and its largest modules hold
# more sections than the PE object format allows without the big-object extension.
if(NOT MINGW)
    return()
endif()

if(NOT KALVO_PREBUILT_ART)
    message(FATAL_ERROR "A Windows build takes the art another build folder drew: pass -DKALVO_PREBUILT_ART=FOLDER/art.")
endif()

set(KALVO_WINDOWS_SYSTEM_LIBRARIES
    # the core, the message loop and the network
    kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 version shlwapi comdlg32 wininet
    ws2_32 dbghelp winmm
    # the windows and their drawing
    imm32 comctl32 dwmapi d2d1 d3d11 dxgi dcomp
    # interface and class identifiers, compiled into the binary rather than imported
    uuid dxguid ksuser sapi)

# The framework's build helper writes each binary's version resource; Debian's needs a newer C
# library than Debian 12's, so KALVO's own script stands in for it.
set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${CMAKE_SOURCE_DIR}/tools/windows/version_resource.py")

# Highway's headers, unpacked beside MinGW-w64's by scripts/setup-windows.sh.
file(GLOB hwy_DIR "${KALVO_WINDOWS_DEPS}/mingw-w64/usr/lib/*/cmake/hwy")

link_libraries(${KALVO_WINDOWS_SYSTEM_LIBRARIES})
add_compile_options(-Wa,-mbig-obj)
# The newer Direct2D interfaces the framework draws with, which MinGW-w64's headers declare
# only when building for Windows 10 1709 (NTDDI_WIN10_RS3) or later; the framework asks the
# system for each at run time.
add_compile_definitions(NTDDI_VERSION=0x0A000004)
# KALVO reads sound files through libsndfile; the framework's Windows Media reader, whose
# error codes MinGW-w64 lacks, is left out.
add_compile_definitions(JUCE_USE_WINDOWS_MEDIA_FORMAT=0)
# File offsets of 64 bits, as on Linux: the renderer writes RF64 files past 4 GB.
add_compile_definitions(_FILE_OFFSET_BITS=64)
