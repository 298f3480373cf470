# The plug-in under concurrent threads, a hostile host and a memory checker.

# One processor shared by an audio thread, the message thread and a state-restoring thread.
# Its main runs JUCE's message loop on the main thread, so timers fire during the tests.
# build/tsan builds only this target, under ThreadSanitizer.
set(KALVO_CONCURRENCY_TEST_SOURCES
    tests/reliability/MessageLoopMain.cpp
    tests/reliability/ConcurrentUseTest.cpp)

kalvo_add_test_executable(kalvo_concurrency_tests ${KALVO_CONCURRENCY_TEST_SOURCES})

# Hostile input the fuzzers found joins the in-process suite, so build/asan runs it too.
set(KALVO_HOSTILE_INPUT_TEST_SOURCES tests/reliability/HostileInputTest.cpp)
target_sources(kalvo_tests PRIVATE ${KALVO_HOSTILE_INPUT_TEST_SOURCES})
kalvo_strict_warnings(${KALVO_HOSTILE_INPUT_TEST_SOURCES})

# The host torture shares the host tests' executable and its host-side build of JUCE. Its
# threaded case pumps the message loop, which JUCE allows only with modal loops.
set(KALVO_HOST_TORTURE_SOURCES tests/reliability/HostTortureTest.cpp)
target_sources(kalvo_host_tests PRIVATE ${KALVO_HOST_TORTURE_SOURCES})
kalvo_strict_warnings(${KALVO_HOST_TORTURE_SOURCES})
target_compile_definitions(kalvo_host_tests PRIVATE JUCE_MODAL_LOOPS_PERMITTED=1)

# Tools under valgrind's memcheck. A command runs in a scratch folder holding input.wav.
find_program(KALVO_VALGRIND valgrind REQUIRED)

function(kalvo_add_memcheck_test name target)
    add_test(NAME ${name}
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/tests/reliability/memcheck.py"
            "${KALVO_VALGRIND}" "$<TARGET_FILE:${target}>" ${ARGN})
endfunction()

kalvo_add_memcheck_test(Memcheck.Render kalvo_render input.wav output.wav --mode Extra --amount 0.7 --block 333)
kalvo_add_memcheck_test(Memcheck.Snapshot kalvo_snapshot snapshot.png --amount 0.37 --mode Pad --level 0.7 --spark-steps 20)
