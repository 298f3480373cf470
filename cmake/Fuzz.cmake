# libFuzzer targets. They need everything instrumented for coverage, JUCE included, so they
# exist only in a clang build folder configured with
# -DKALVO_SANITIZE=fuzzer-no-link,address,undefined: scripts/fuzz.sh sets one up in build/fuzz.
if(KALVO_SANITIZE MATCHES "fuzzer-no-link")
    function(kalvo_add_fuzzer name source)
        add_executable(${name} ${source})
        kalvo_strict_warnings(${source})
        target_link_libraries(${name} PRIVATE kalvo_shared)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    endfunction()

    kalvo_add_fuzzer(kalvo_fuzz_state tests/fuzz/StateFuzzer.cpp)
    kalvo_add_fuzzer(kalvo_fuzz_parameter_text tests/fuzz/ParameterTextFuzzer.cpp)
endif()
