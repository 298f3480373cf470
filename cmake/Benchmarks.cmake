# SPDX-License-Identifier: AGPL-3.0-or-later
# Benchmarks (not tests): run them by hand, see docs/benchmarks.md. Each shares one main, which keeps
# JUCE's message manager and fonts up for the whole run.
find_package(benchmark QUIET)

if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: no benchmarks")
    return()
endif()

kalvo_own_sources(bench/BenchmarkMain.cpp)

function(kalvo_add_benchmark name)
    add_executable(${name} bench/BenchmarkMain.cpp ${ARGN})
    kalvo_own_sources(${ARGN})
    target_link_libraries(${name} PRIVATE kalvo_shared benchmark::benchmark)
    kalvo_reuse_juce_headers(${name})
endfunction()

# The engine, its stages and the framework-class chain they replaced, in one binary.
kalvo_add_benchmark(kalvo_bench_engine
    bench/EngineBenchmark.cpp
    bench/EngineVersusReferenceBenchmark.cpp
    bench/StageBenchmark.cpp
    tests/plugin/engine/ReferenceEngine.cpp)
kalvo_add_benchmark(kalvo_bench_editor bench/EditorBenchmark.cpp)

kalvo_add_benchmark(kalvo_lookandfeel_bench
    bench/lookandfeel/ResampleBench.cpp
    bench/lookandfeel/ArtGeneratorBench.cpp
    bench/lookandfeel/KnobBench.cpp)
target_link_libraries(kalvo_lookandfeel_bench PRIVATE kalvo_artgen_core)
target_compile_definitions(kalvo_lookandfeel_bench PRIVATE KALVO_FONT_FILE="${KALVO_FONT_FILE}")
