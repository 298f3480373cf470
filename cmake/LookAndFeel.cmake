# SPDX-License-Identifier: AGPL-3.0-or-later
# Tests of the look-and-feel: the embedded art, the resampler, the blur and the drawing.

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
