# Benchmarks (not tests): run them by hand, see the README.
find_package(benchmark QUIET)

if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: no benchmarks")
    return()
endif()

# The engine, its stages and the framework-class chain they replaced, in one binary.
set(KALVO_ENGINE_BENCH_SOURCES
    bench/EngineBenchmark.cpp
    bench/EngineVersusReferenceBenchmark.cpp
    bench/StageBenchmark.cpp
    tests/plugin/ReferenceEngine.cpp)
add_executable(kalvo_bench_engine ${KALVO_ENGINE_BENCH_SOURCES} bench/BenchmarkMain.cpp)
kalvo_strict_warnings(${KALVO_ENGINE_BENCH_SOURCES} bench/BenchmarkMain.cpp)
target_link_libraries(kalvo_bench_engine PRIVATE kalvo_shared benchmark::benchmark)

add_executable(kalvo_bench_editor bench/EditorBenchmark.cpp bench/BenchmarkMain.cpp)
kalvo_strict_warnings(bench/EditorBenchmark.cpp)
target_link_libraries(kalvo_bench_editor PRIVATE kalvo_shared benchmark::benchmark)
