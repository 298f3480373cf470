# SPDX-License-Identifier: AGPL-3.0-or-later
# The fuzz targets. In a clang folder configured with
# -DKALVO_SANITIZE=fuzzer-no-link,address,undefined (scripts/fuzz.sh sets one up in
# build/fuzz) they are libFuzzer executables that explore. Everywhere else each target's
# body is linked to a small replay main instead, and CTest replays the generated seeds and
# the inputs that once broke it; scripts/test.sh runs them in the ASan and UBSan tree.
set(KALVO_FUZZ_TARGETS state parameter_text)
set(KALVO_FUZZ_SOURCE_state tests/fuzz/StateFuzzer.cpp)
set(KALVO_FUZZ_SOURCE_parameter_text tests/fuzz/ParameterTextFuzzer.cpp)

if(KALVO_SANITIZE MATCHES "fuzzer-no-link")
    foreach(target IN LISTS KALVO_FUZZ_TARGETS)
        set(source ${KALVO_FUZZ_SOURCE_${target}})
        add_executable(kalvo_fuzz_${target} ${source})
        kalvo_own_sources(${source})
        target_link_libraries(kalvo_fuzz_${target} PRIVATE kalvo_shared)
        kalvo_reuse_juce_headers(kalvo_fuzz_${target})
        target_link_options(kalvo_fuzz_${target} PRIVATE -fsanitize=fuzzer)
    endforeach()

    return()
endif()

set(KALVO_FUZZ_SEEDS_DIR "${CMAKE_BINARY_DIR}/fuzz-seeds")
add_custom_command(
    OUTPUT "${KALVO_FUZZ_SEEDS_DIR}/.made"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tests/fuzz/make_seeds.py" "${KALVO_FUZZ_SEEDS_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${KALVO_FUZZ_SEEDS_DIR}/.made"
    DEPENDS "${CMAKE_SOURCE_DIR}/tests/fuzz/make_seeds.py"
    COMMENT "Writing the fuzz seeds"
    VERBATIM)
add_custom_target(kalvo_fuzz_seeds DEPENDS "${KALVO_FUZZ_SEEDS_DIR}/.made")

kalvo_own_sources(tests/fuzz/ReplayMain.cpp)

foreach(target IN LISTS KALVO_FUZZ_TARGETS)
    set(source ${KALVO_FUZZ_SOURCE_${target}})
    add_executable(kalvo_fuzz_replay_${target} tests/fuzz/ReplayMain.cpp ${source})
    kalvo_own_sources(${source})
    target_link_libraries(kalvo_fuzz_replay_${target} PRIVATE kalvo_shared)
    kalvo_reuse_juce_headers(kalvo_fuzz_replay_${target})
    add_dependencies(kalvo_fuzz_replay_${target} kalvo_fuzz_seeds)
    add_test(NAME FuzzReplay.${target}
        COMMAND kalvo_fuzz_replay_${target}
            "${KALVO_FUZZ_SEEDS_DIR}/${target}" "${CMAKE_SOURCE_DIR}/tests/fuzz/regressions/${target}")
endforeach()
