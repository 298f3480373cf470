# SPDX-License-Identifier: AGPL-3.0-or-later
find_package(GTest REQUIRED)
find_package(X11 REQUIRED)
include(GoogleTest)

# In-process tests link the shared code: JUCE is not compiled again. Each test case is
# registered with CTest.
function(kalvo_add_test_executable name)
    add_executable(${name} ${ARGN})
    kalvo_own_sources(${ARGN})
    target_link_libraries(${name} PRIVATE kalvo_shared GTest::gtest X11::X11)
    kalvo_reuse_juce_headers(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

set(KALVO_TEST_SOURCES
    tests/TestMain.cpp
    tests/plugin/ProcessorShellTest.cpp
    tests/plugin/state/SavedStateTest.cpp
    tests/plugin/engine/VoicingTest.cpp
    tests/plugin/engine/EngineTest.cpp
    tests/plugin/engine/ReferenceEngine.cpp
    tests/plugin/engine/EngineOracleTest.cpp
    tests/plugin/engine/KernelTest.cpp
    tests/plugin/engine/BypassTest.cpp
    tests/plugin/EditorTest.cpp
    tests/plugin/state/NumberTextTest.cpp
    # Hostile input the fuzzers found.
    tests/reliability/HostileInputTest.cpp)

kalvo_add_test_executable(kalvo_tests ${KALVO_TEST_SOURCES})

# The saved state written and read as a host does, for comparing builds for two processors
# (scripts/test-arm64.sh).
add_executable(kalvo_state_probe tests/state/StateProbe.cpp)
kalvo_own_sources(tests/state/StateProbe.cpp)
set_target_properties(kalvo_state_probe PROPERTIES OUTPUT_NAME "kalvo-state-probe")
target_link_libraries(kalvo_state_probe PRIVATE kalvo_shared)
kalvo_reuse_juce_headers(kalvo_state_probe)

# KALVO's sound, measured as kalvo-measure measures it and held against the design.
kalvo_add_test_executable(kalvo_measure_tests tests/TestMain.cpp tests/tools/measure/SoundPropertiesTest.cpp)
target_link_libraries(kalvo_measure_tests PRIVATE kalvo_measure_core)

include(HostTests)

# The LV2 metadata as JUCE generated it, checked with Debian's lv2_validate and sordi.
# Debian's interpreter, whatever python3 is first on PATH: the tests read and write sound
# files with its python3-soundfile and numpy, and draw with its matplotlib.
set(Python3_EXECUTABLE /usr/bin/python3)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME Lv2Bundle.Metadata
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/lv2/check_bundle.py" "$<TARGET_FILE_DIR:Kalvo_LV2>")

# The renderer as a user runs it.
add_test(NAME RenderCli
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/test_render_cli.py" "$<TARGET_FILE:kalvo_render>")
add_test(NAME RenderCli.UserFaults
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/test_render_user_faults.py" "$<TARGET_FILE:kalvo_render>")

# kalvo-measure in its quick setting: its CSV files checked for the properties its curves
# show, and its pictures drawn twice to the same bytes.
add_test(NAME Measurements
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/test_measurements.py"
        "$<TARGET_FILE:kalvo_measure>" "${CMAKE_CURRENT_SOURCE_DIR}/tools/measure/plot_measurements.py")

# The built LV2 bundle in hosts that are not JUCE: Debian's lv2file, and a small lilv
# host that sets the control ports as effect boxes do, and restores a state that KALVO 0.1.0
# saved in Ardour.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KALVO_LILV REQUIRED IMPORTED_TARGET lilv-0 sndfile)
add_executable(kalvo_lv2_port_host tests/lv2/Lv2PortHost.cpp)
kalvo_own_sources(tests/lv2/Lv2PortHost.cpp)
target_link_libraries(kalvo_lv2_port_host PRIVATE PkgConfig::KALVO_LILV X11::X11 ${CMAKE_DL_LIBS})

add_test(NAME Lv2Bundle.ExternalHosts
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/lv2/test_external_hosts.py"
        "$<TARGET_FILE_DIR:Kalvo_LV2>/.." "$<TARGET_FILE:kalvo_render>" "$<TARGET_FILE:kalvo_lv2_port_host>"
        "${CMAKE_CURRENT_SOURCE_DIR}/tests/lv2/states/kalvo-0.1.0-ardour")

# The built plug-ins in Ardour, headless: a session made, saved, reopened and exported, the
# export compared with the renderer. Each Ardour step has its own timeout and retries.
# KALVO_ARDOUR names the Ardour: ardour7 (Debian 12's) or ardour8 (Debian 13's); by default
# the newest installed.
find_program(KALVO_NEWEST_ARDOUR_LUA NAMES ardour8-lua ardour7-lua)
if(KALVO_NEWEST_ARDOUR_LUA)
    get_filename_component(kalvo_newest_ardour "${KALVO_NEWEST_ARDOUR_LUA}" NAME)
    string(REGEX REPLACE "-lua$" "" kalvo_newest_ardour "${kalvo_newest_ardour}")
else()
    set(kalvo_newest_ardour ardour7)
endif()
set(KALVO_ARDOUR ${kalvo_newest_ardour} CACHE STRING "The Ardour the round trip runs in: ardour7 or ardour8")
# One cached result for each Ardour, so that choosing another looks again.
find_program(KALVO_${KALVO_ARDOUR}_LUA ${KALVO_ARDOUR}-lua)
if(NOT KALVO_${KALVO_ARDOUR}_LUA)
    message(FATAL_ERROR "${KALVO_ARDOUR}-lua not found: scripts/setup.sh installs ardour")
endif()

foreach(format LV2 VST3)
    if(format STREQUAL "LV2")
        set(bundle "$<TARGET_FILE_DIR:Kalvo_LV2>")
    else()
        set(bundle "$<TARGET_FILE_DIR:Kalvo_VST3>/../..")
    endif()
    add_test(NAME Ardour.RoundTrip.${format}
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/ardour/test_ardour_round_trip.py"
            ${format} "${bundle}" "$<TARGET_FILE:kalvo_render>")
    set_tests_properties(Ardour.RoundTrip.${format} PROPERTIES TIMEOUT 900 ENVIRONMENT "KALVO_ARDOUR=${KALVO_ARDOUR}")
endforeach()

# Both editors in Ardour's own GUI at its GUI scaling of 100, 150 and 200 %, on a private
# display, held against the art at each scale.
add_test(NAME Ardour.EditorScale
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/ardour/test_ardour_editor_scale.py"
        "$<TARGET_FILE_DIR:Kalvo_LV2>" "$<TARGET_FILE_DIR:Kalvo_VST3>/../.." "$<TARGET_FILE:kalvo_snapshot>")
set_tests_properties(Ardour.EditorScale PROPERTIES TIMEOUT 600 ENVIRONMENT "KALVO_ARDOUR=${KALVO_ARDOUR}")

# RealtimeSanitizer (LLVM's runtime, linked into a g++ build) proves processBlock takes no
# allocation, free, lock or system call. Debian ships the runtime in the machine's own
# architecture only (on Debian 12, for amd64 and arm64): a cross build, or an architecture
# without it, leaves the test out.
if(NOT KALVO_SANITIZE) # it cannot share a process with the other sanitizers
    find_file(KALVO_RTSAN_RUNTIME libclang_rt.rtsan-${CMAKE_SYSTEM_PROCESSOR}.a
        PATHS /usr/lib/llvm-19/lib/clang/19/lib/linux NO_DEFAULT_PATH)
endif()

if(KALVO_RTSAN_RUNTIME)
    add_executable(kalvo_realtime_tests tests/TestMain.cpp tests/realtime/RealtimeSafetyTest.cpp)
    kalvo_own_sources(tests/realtime/RealtimeSafetyTest.cpp)
    target_link_libraries(kalvo_realtime_tests PRIVATE
        "-Wl,--whole-archive" "${KALVO_RTSAN_RUNTIME}" "-Wl,--no-whole-archive"
        kalvo_shared GTest::gtest X11::X11 ${CMAKE_DL_LIBS})
    kalvo_reuse_juce_headers(kalvo_realtime_tests)
    gtest_discover_tests(kalvo_realtime_tests DISCOVERY_TIMEOUT 60)
elseif(NOT KALVO_SANITIZE)
    message(STATUS "KALVO: no RealtimeSanitizer runtime for ${CMAKE_SYSTEM_PROCESSOR} here; kalvo_realtime_tests left out")
endif()

# The built LV2's run() with the heap and the mutexes watched, as its control ports move.
add_executable(kalvo_lv2_run_tests tests/realtime/Lv2RunTest.cpp tests/realtime/AudioThreadWatch.cpp)
kalvo_own_sources(tests/realtime/Lv2RunTest.cpp tests/realtime/AudioThreadWatch.cpp)
target_compile_definitions(kalvo_lv2_run_tests PRIVATE KALVO_LV2_BINARY="$<TARGET_FILE:Kalvo_LV2>")
target_link_libraries(kalvo_lv2_run_tests PRIVATE GTest::gtest_main ${CMAKE_DL_LIBS})
add_dependencies(kalvo_lv2_run_tests Kalvo_LV2)
gtest_discover_tests(kalvo_lv2_run_tests DISCOVERY_TIMEOUT 60)

# The built CLAP's process() watched the same way, as events move its parameters mid-block.
set(KALVO_CLAP_PROCESS_TEST_SOURCES tests/realtime/ClapProcessTest.cpp tests/realtime/AudioThreadWatch.cpp tests/clap/ClapHost.cpp)
add_executable(kalvo_clap_process_tests ${KALVO_CLAP_PROCESS_TEST_SOURCES})
kalvo_own_sources(${KALVO_CLAP_PROCESS_TEST_SOURCES})
target_include_directories(kalvo_clap_process_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
target_include_directories(kalvo_clap_process_tests SYSTEM PRIVATE "${KALVO_CLAP_INCLUDE_DIR}")
target_compile_definitions(kalvo_clap_process_tests PRIVATE KALVO_CLAP_BINARY="$<TARGET_FILE:Kalvo_CLAP>")
target_link_libraries(kalvo_clap_process_tests PRIVATE GTest::gtest_main ${CMAKE_DL_LIBS})
add_dependencies(kalvo_clap_process_tests Kalvo_CLAP)
gtest_discover_tests(kalvo_clap_process_tests DISCOVERY_TIMEOUT 60)

# The Standalone app in a real window on the test run's X display.
add_test(NAME Standalone.Window
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/standalone/test_standalone_window.py" "$<TARGET_FILE:Kalvo_Standalone>")

# The Standalone on private displays that give the scale as desktops do, its window captured
# and held against the art that kalvo-snapshot renders at that scale.
add_test(NAME Standalone.Scale
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/scale/test_standalone_scale.py"
        "$<TARGET_FILE:Kalvo_Standalone>" "$<TARGET_FILE:kalvo_snapshot>")

# The plug-ins' editors opened and rescaled through JUCE's hosting on a private display, each
# picture held against the art at its scale.
add_test(NAME Editor.Scale
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/scale/test_editor_scale.py"
        "$<TARGET_FILE:kalvo_host_tests>" "$<TARGET_FILE:kalvo_snapshot>")
set_tests_properties(Editor.Scale PROPERTIES ENVIRONMENT "HOME=${KALVO_HOST_TEST_HOME}")

# The Standalone on a private JACK dummy server, its output compared with the renderer's;
# and its banner with and without a device.
add_test(NAME Standalone.Jack
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/standalone/test_standalone_jack.py"
        "$<TARGET_FILE:Kalvo_Standalone>" "$<TARGET_FILE:kalvo_render>")

# The Debian packages and the tarball, made once by scripts/package.sh from this build
# folder's artefacts (what it prints, lintian's report among it, beside them) for the tests
# that take them.
set(KALVO_MADE_PACKAGES "${CMAKE_CURRENT_BINARY_DIR}/made-packages")
add_test(NAME Packages.Make
    COMMAND bash -c "rm -rf \"$1\" && \"$0\" \"$2\" \"$1\" > \"$1.log\" || { cat \"$1.log\"; exit 1; }"
        "${CMAKE_CURRENT_SOURCE_DIR}/scripts/package.sh" "${KALVO_MADE_PACKAGES}" "${CMAKE_CURRENT_BINARY_DIR}")
set_tests_properties(Packages.Make PROPERTIES FIXTURES_SETUP made_packages TIMEOUT 900)

# The packages unpacked and used: lv2ls, the installed kalvo-render, the host tests on the
# installed bundles; lintian without errors or hardening tags, the licences, the metainfo.
add_test(NAME Package
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/package/test_package.py"
        "${KALVO_MADE_PACKAGES}" "${CMAKE_CURRENT_BINARY_DIR}" "$<TARGET_FILE:kalvo_host_tests>" "${PROJECT_VERSION}")
set_tests_properties(Package PROPERTIES FIXTURES_REQUIRED made_packages)

# The project's version wherever KALVO shows one.
add_test(NAME Version
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/package/test_version.py" "${PROJECT_VERSION}"
        "${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md" "$<TARGET_FILE_DIR:Kalvo_VST3>/../.." "$<TARGET_FILE_DIR:Kalvo_LV2>"
        "$<TARGET_FILE:kalvo_render>" "${KALVO_PACKAGE_DIR}/audio.kalvo.kalvo.metainfo.xml")

# The README's and docs/' examples run as a reader runs them (kalvo-render with the built
# renderer, the Python and Dask code with the built module), their links followed, and the
# README's install path taken with packages made from this build folder.
set(KALVO_DOCS_TEST_ENVIRONMENT
    "PYTHONPATH=${CMAKE_CURRENT_BINARY_DIR}/python;PYTHONDONTWRITEBYTECODE=1;KALVO_RENDER=$<TARGET_FILE:kalvo_render>"
    "KALVO_BUILD=${CMAKE_CURRENT_BINARY_DIR};KALVO_VERSION=${PROJECT_VERSION};KALVO_PACKAGES=${KALVO_MADE_PACKAGES}"
    "KALVO_LV2_BUNDLE=$<TARGET_FILE_DIR:Kalvo_LV2>")
foreach(suite Examples Install Links)
    string(TOLOWER ${suite} kalvo_docs_file)
    add_test(NAME Docs.${suite}
        COMMAND Python3::Interpreter -m pytest -q -p no:cacheprovider "${CMAKE_CURRENT_SOURCE_DIR}/tests/docs/test_doc_${kalvo_docs_file}.py")
    set_tests_properties(Docs.${suite} PROPERTIES ENVIRONMENT "${KALVO_DOCS_TEST_ENVIRONMENT}" TIMEOUT 600)
endforeach()
set_tests_properties(Docs.Install PROPERTIES FIXTURES_REQUIRED made_packages)
