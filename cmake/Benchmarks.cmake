# Benchmarks (not tests): run them by hand, see the README.
find_package(benchmark QUIET)

if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: no benchmarks")
    return()
endif()

add_executable(kalvo_bench_engine bench/EngineBenchmark.cpp bench/BenchmarkMain.cpp)
kalvo_strict_warnings(bench/EngineBenchmark.cpp bench/BenchmarkMain.cpp)
target_link_libraries(kalvo_bench_engine PRIVATE kalvo_shared benchmark::benchmark)

add_executable(kalvo_bench_editor bench/EditorBenchmark.cpp bench/BenchmarkMain.cpp)
kalvo_strict_warnings(bench/EditorBenchmark.cpp)
target_link_libraries(kalvo_bench_editor PRIVATE kalvo_shared benchmark::benchmark)
