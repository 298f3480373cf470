# SPDX-License-Identifier: AGPL-3.0-or-later
# The plug-in under concurrent threads, a hostile host and a memory checker.

# One processor shared by an audio thread, the message thread and a state-restoring thread.
# Its main runs JUCE's message loop on the main thread, so timers fire during the tests.
# build/tsan builds only this target, under ThreadSanitizer.
set(KALVO_CONCURRENCY_TEST_SOURCES
    tests/reliability/MessageLoopMain.cpp
    tests/reliability/ConcurrentUseTest.cpp)

kalvo_add_test_executable(kalvo_concurrency_tests ${KALVO_CONCURRENCY_TEST_SOURCES})

# Tools under valgrind's memcheck. A command runs in a scratch folder holding input.wav.
find_program(KALVO_VALGRIND valgrind REQUIRED)

function(kalvo_add_memcheck_test name target)
    add_test(NAME ${name}
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/reliability/memcheck.py"
            "${KALVO_VALGRIND}" "$<TARGET_FILE:${target}>" ${ARGN})
endfunction()

kalvo_add_memcheck_test(Memcheck.Render kalvo_render input.wav output.wav --mode Extra --amount 0.7 --block 333)
kalvo_add_memcheck_test(Memcheck.Snapshot kalvo_snapshot snapshot.png --amount 0.37 --mode Pad --level 0.7 --spark-steps 20)

# A JACK client with many instances of a built or installed plug-in, for runs too long for CI:
# scripts/soak.sh builds and runs it. Not part of "all", as it builds its own host-side JUCE.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KALVO_JACK REQUIRED IMPORTED_TARGET jack)
juce_add_console_app(kalvo_soak_host PRODUCT_NAME "kalvo_soak_host")
set_target_properties(kalvo_soak_host PROPERTIES EXCLUDE_FROM_ALL ON)
target_sources(kalvo_soak_host PRIVATE tests/reliability/SoakHost.cpp tools/demo/DemoClip.cpp)
kalvo_own_sources(tests/reliability/SoakHost.cpp)
target_include_directories(kalvo_soak_host PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
kalvo_host_side_juce(kalvo_soak_host)
target_link_libraries(kalvo_soak_host PRIVATE PkgConfig::KALVO_JACK)
