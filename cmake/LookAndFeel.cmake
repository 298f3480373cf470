# Tests and benchmarks of the look-and-feel: the embedded art, the resampler and the blur.

set(KALVO_LOOKANDFEEL_TEST_SOURCES
    tests/TestMain.cpp
    tests/lookandfeel/ArtTest.cpp
    tests/lookandfeel/ResampleTest.cpp
    tests/lookandfeel/SoftenAlphaTest.cpp
    tests/lookandfeel/LookAndFeelTest.cpp
    tests/lookandfeel/ArtGeneratorTest.cpp
    tests/lookandfeel/DotScaleTest.cpp
    tests/lookandfeel/BrandTextTest.cpp
    tests/lookandfeel/ButtonLookTest.cpp
    tests/lookandfeel/KnobTest.cpp
    tests/lookandfeel/PointerTest.cpp
    tests/lookandfeel/SparksTest.cpp)

kalvo_add_test_executable(kalvo_lookandfeel_tests ${KALVO_LOOKANDFEEL_TEST_SOURCES})
# The generator's own output files, checked as written (and before embedding).
target_compile_definitions(kalvo_lookandfeel_tests PRIVATE KALVO_ART_DIR="${KALVO_ART_DIR}")

find_package(benchmark REQUIRED)

# Benchmarks, not tests: run by hand, e.g. build/<dir>/kalvo_lookandfeel_bench.
set(KALVO_LOOKANDFEEL_BENCH_SOURCES
    bench/lookandfeel/ResampleBench.cpp
    bench/lookandfeel/ArtGeneratorBench.cpp
    bench/lookandfeel/KnobBench.cpp)
add_executable(kalvo_lookandfeel_bench ${KALVO_LOOKANDFEEL_BENCH_SOURCES})
kalvo_strict_warnings(${KALVO_LOOKANDFEEL_BENCH_SOURCES})
target_link_libraries(kalvo_lookandfeel_bench PRIVATE kalvo_shared kalvo_artgen_core benchmark::benchmark_main)
target_compile_definitions(kalvo_lookandfeel_bench PRIVATE KALVO_FONT_FILE="${KALVO_FONT_FILE}")
