# JUCE's modules dominate build time; ccache makes rebuilds of a clean clone cheap.
find_program(KALVO_CCACHE ccache)

if(KALVO_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${KALVO_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${KALVO_CCACHE}")
endif()
