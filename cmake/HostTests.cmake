# SPDX-License-Identifier: AGPL-3.0-or-later
# The host tests load the built VST3 and LV2 binaries with JUCE's own hosting: a second,
# host-side build of JUCE's audio-processor module. The Windows build, run under Wine
# (scripts/test-windows.sh), hosts the VST3 alone: its loading, parameters, state, bypass and
# sound against kalvo-render, and the click in its editor.
juce_add_console_app(kalvo_host_tests PRODUCT_NAME "kalvo_host_tests")

if(WIN32)
    set(KALVO_HOST_TEST_SOURCES
        tests/TestMain.cpp
        tests/host/HostedPlugin.cpp
        tests/host/NativeWindowsWin32.cpp
        tests/host/PluginHostTest.cpp
        tests/host/HostCallOrderTest.cpp
        tests/host/HostBypassTest.cpp
        tests/host/RenderReference.cpp)
else()
    set(KALVO_HOST_TEST_SOURCES
        tests/TestMain.cpp
        tests/host/EditorCaptures.cpp
        tests/host/HostedPlugin.cpp
        tests/host/NativeWindows.cpp
        tests/host/RenderReference.cpp
        tests/clap/ClapHost.cpp
        tests/clap/ClapPluginTest.cpp
        tests/clap/ThirdPartyClapTest.cpp
        tests/host/PluginHostTest.cpp
        tests/host/Lv2SavedStateTest.cpp
        tests/host/HostCallOrderTest.cpp
        tests/host/HostBypassTest.cpp
        tests/host/HostedEditorScaleTest.cpp
        tests/host/Vst3ViewScalingTest.cpp
        tests/host/HiddenWindowTest.cpp
        tests/reliability/HostTortureTest.cpp)
endif()

target_sources(kalvo_host_tests PRIVATE ${KALVO_HOST_TEST_SOURCES})
kalvo_own_sources(${KALVO_HOST_TEST_SOURCES})

# JUCE's hosting of VST3 and LV2 as the host tests and the soak host build it.
function(kalvo_host_side_juce target)
    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=$<NOT:$<BOOL:${WIN32}>>
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        # The hosts pump the message loop themselves, which JUCE allows only with modal loops.
        JUCE_MODAL_LOOPS_PERMITTED=1)

    target_link_libraries(${target} PRIVATE
        juce::juce_audio_processors
        PNG::PNG JPEG::JPEG ZLIB::ZLIB
        $<$<PLATFORM_ID:Linux>:X11::X11>)

    # The host side is test scaffolding: lightly optimised, its JUCE builds a third faster (the
    # GUI module in 40 s against 64 s at -O3). The plug-ins it loads keep their optimisation.
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
endfunction()

kalvo_host_side_juce(kalvo_host_tests)
# The host tests compare with kalvo-render, which a cross build for Linux runs through the
# emulator; a Windows program starts the Windows one itself.
if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
    set(kalvo_host_tests_render "${CMAKE_BINARY_DIR}/emulated/$<TARGET_FILE_NAME:kalvo_render>")
else()
    set(kalvo_host_tests_render "$<TARGET_FILE:kalvo_render>")
endif()
target_compile_definitions(kalvo_host_tests PRIVATE
    KALVO_VST3_BINARY="$<TARGET_FILE:Kalvo_VST3>"
    KALVO_RENDER_BINARY="${kalvo_host_tests_render}")
# libsndfile, as kalvo-render's, writes and reads the files compared with it.
target_link_libraries(kalvo_host_tests PRIVATE GTest::gtest PkgConfig::KALVO_SNDFILE)
# The editor's fixed size, from the layout's own constants.
target_include_directories(kalvo_host_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/tests")
add_dependencies(kalvo_host_tests Kalvo_VST3 kalvo_render)

# A private HOME keeps bundles installed in ~/.lv2 out of the host's search.
set(KALVO_HOST_TEST_HOME "${CMAKE_CURRENT_BINARY_DIR}/host-test-home")
file(MAKE_DIRECTORY "${KALVO_HOST_TEST_HOME}")

if(WIN32)
    return()
endif()

target_compile_definitions(kalvo_host_tests PRIVATE
    KALVO_LV2_BINARY="$<TARGET_FILE:Kalvo_LV2>"
    KALVO_LV2_STATE_0_1_0="${CMAKE_CURRENT_SOURCE_DIR}/tests/lv2/states/kalvo-0.1.0-ardour/state.ttl"
    KALVO_CLAP_BINARY="$<TARGET_FILE:Kalvo_CLAP>"
    KALVO_VERSION="${PROJECT_VERSION}")
# The CLAP ABI's headers, for the CLAP host in the tests.
target_include_directories(kalvo_host_tests SYSTEM PRIVATE "${KALVO_CLAP_INCLUDE_DIR}")
add_dependencies(kalvo_host_tests Kalvo_LV2 Kalvo_CLAP)

# The editors at each scale run on a display of their own, large enough (Editor.Scale); the CLAP
# host on a third party's plug-in runs where Debian has one (the Debian 13 stage).
gtest_discover_tests(kalvo_host_tests
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "-Hosts/HostedEditorScaleTest.*:Scales/ClapEditorTest.*:Rates/ThirdPartyClapTest.*"
    PROPERTIES ENVIRONMENT "HOME=${KALVO_HOST_TEST_HOME}")
