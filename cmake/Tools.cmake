# SPDX-License-Identifier: AGPL-3.0-or-later
# Command-line tools, linked against the shared code.

# Audio files are read and written through libsndfile (WAV, RF64, AIFF, FLAC, Ogg, MP3).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KALVO_SNDFILE REQUIRED IMPORTED_TARGET sndfile)

set(KALVO_OFFLINE_SOURCES
    tools/render/OfflineRender.cpp
    tools/render/CommandLine.cpp
    tools/render/OutputFormat.cpp
    tools/render/SoundFileReader.cpp
    tools/render/SoundFileWriter.cpp
    tools/render/CheckedFileStream.cpp
    tools/render/PendingOutput.cpp
    tools/render/BatchConsole.cpp
    tools/render/BatchRender.cpp)
# Signals held back on Linux, console control events on Windows.
if(WIN32)
    list(APPEND KALVO_OFFLINE_SOURCES tools/render/StopSignalsWin32.cpp)
else()
    list(APPEND KALVO_OFFLINE_SOURCES tools/render/StopSignals.cpp)
endif()

add_library(kalvo_offline STATIC ${KALVO_OFFLINE_SOURCES})
kalvo_own_sources(${KALVO_OFFLINE_SOURCES})
target_link_libraries(kalvo_offline PUBLIC kalvo_shared PRIVATE PkgConfig::KALVO_SNDFILE)
kalvo_reuse_juce_headers(kalvo_offline)

add_executable(kalvo_render tools/render/Main.cpp)
kalvo_own_sources(tools/render/Main.cpp)
set_target_properties(kalvo_render PROPERTIES OUTPUT_NAME "kalvo-render")
target_link_libraries(kalvo_render PRIVATE kalvo_offline)
kalvo_reuse_juce_headers(kalvo_render)

# The demo clip, rendered by the demo and measured by kalvo-measure.
add_library(kalvo_demo_clip STATIC tools/demo/DemoClip.cpp)
kalvo_own_sources(tools/demo/DemoClip.cpp)
target_link_libraries(kalvo_demo_clip PUBLIC kalvo_shared)
kalvo_reuse_juce_headers(kalvo_demo_clip)

set(KALVO_DEMO_SOURCES
    tools/demo/Main.cpp
    tools/demo/OverviewPlot.cpp)

add_executable(kalvo_demo ${KALVO_DEMO_SOURCES})
kalvo_own_sources(${KALVO_DEMO_SOURCES})
set_target_properties(kalvo_demo PROPERTIES OUTPUT_NAME "kalvo-demo")
target_link_libraries(kalvo_demo PRIVATE kalvo_offline kalvo_demo_clip)
kalvo_reuse_juce_headers(kalvo_demo)

# Measurements of the sound, shared by kalvo-measure and the tests of the properties they
# show. The chain without oversampling lives here only, never in the plug-in.
set(KALVO_MEASURE_SOURCES
    tools/measure/Measurements.cpp
    tools/measure/PlainChain.cpp)

add_library(kalvo_measure_core STATIC ${KALVO_MEASURE_SOURCES})
kalvo_own_sources(${KALVO_MEASURE_SOURCES})
target_link_libraries(kalvo_measure_core PUBLIC kalvo_offline)
kalvo_reuse_juce_headers(kalvo_measure_core)

add_executable(kalvo_measure tools/measure/Main.cpp)
kalvo_own_sources(tools/measure/Main.cpp)
set_target_properties(kalvo_measure PROPERTIES OUTPUT_NAME "kalvo-measure")
target_link_libraries(kalvo_measure PRIVATE kalvo_measure_core kalvo_demo_clip)
kalvo_reuse_juce_headers(kalvo_measure)

add_executable(kalvo_snapshot tools/snapshot/Main.cpp)
kalvo_own_sources(tools/snapshot/Main.cpp)
set_target_properties(kalvo_snapshot PROPERTIES OUTPUT_NAME "kalvo-snapshot")
target_link_libraries(kalvo_snapshot PRIVATE kalvo_shared)
kalvo_reuse_juce_headers(kalvo_snapshot)
