# SPDX-License-Identifier: AGPL-3.0-or-later
# KALVO's embedded resources, made by the build: the art generator draws the eight PNGs,
# scripts/fetch-font.sh supplies the font, and kalvo_embed compiles them into BinaryData.
# No binary art lives in git. The generator must not link Kalvo, which embeds its output.

set(KALVO_FONT_FILE "${CMAKE_SOURCE_DIR}/.deps/fonts/BlackOpsOne-Regular.ttf")
set(KALVO_FONT_LICENCE "${CMAKE_SOURCE_DIR}/resources/BlackOpsOne-OFL.txt")

if(NOT EXISTS "${KALVO_FONT_FILE}")
    message(FATAL_ERROR "Font not found at ${KALVO_FONT_FILE}: run scripts/setup.sh (or scripts/fetch-font.sh) first.")
endif()

add_executable(kalvo_embed tools/artgen/EmbedResources.cpp)
kalvo_own_sources(tools/artgen/EmbedResources.cpp)
kalvo_without_sanitizers(kalvo_embed)

# The art generator and the icon drawn from its art. A Windows build takes the art drawn
# natively (KALVO_PREBUILT_ART): Debian has no FreeType for MinGW.
if(NOT WIN32)
    find_package(PNG REQUIRED)
    find_package(Freetype REQUIRED)

    set(KALVO_ARTGEN_SOURCES
        tools/artgen/ArtSet.cpp
        tools/artgen/Background.cpp
        tools/artgen/Canvas.cpp
        tools/artgen/Grid.cpp
        tools/artgen/KnobArt.cpp
        tools/artgen/Noise.cpp
        tools/artgen/ParallelRows.cpp
        tools/artgen/Shading.cpp
        tools/artgen/SmallArt.cpp
        tools/artgen/TextMask.cpp)

    # The drawing code is a library of its own so that the benchmarks can time it. Drawing the
    # art takes seconds, not minutes, only when optimised and uninstrumented, whatever the build
    # type and sanitizers of the folder.
    add_library(kalvo_artgen_core STATIC ${KALVO_ARTGEN_SOURCES})
    kalvo_own_sources(${KALVO_ARTGEN_SOURCES})
    # Rows are drawn in parallel with OpenMP (GCC's libgomp, LLVM's libomp under Clang).
    find_package(OpenMP REQUIRED COMPONENTS CXX)
    # The art shares its geometry with the look-and-feel through one JUCE-free header.
    target_include_directories(kalvo_artgen_core PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tools/artgen" "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(kalvo_artgen_core PUBLIC PNG::PNG Freetype::Freetype PRIVATE OpenMP::OpenMP_CXX)
    target_compile_options(kalvo_artgen_core PRIVATE $<$<NOT:$<CONFIG:Release>>:-O2>)

    add_executable(kalvo_artgen tools/artgen/Main.cpp)
    kalvo_own_sources(tools/artgen/Main.cpp)
    target_link_libraries(kalvo_artgen PRIVATE kalvo_artgen_core)

    # The app icon, drawn from the knob's art (cmake/Packaging.cmake installs it).
    add_executable(kalvo_icon tools/artgen/Icon.cpp tools/artgen/IconMain.cpp)
    kalvo_own_sources(tools/artgen/Icon.cpp tools/artgen/IconMain.cpp)
    target_link_libraries(kalvo_icon PRIVATE kalvo_artgen_core)
    kalvo_without_sanitizers(kalvo_artgen_core kalvo_artgen kalvo_icon)
endif()

# KALVO_PREBUILT_ART names a folder of art another build folder drew (scripts/test.sh
# shares build/test's with the sanitizer folders), so that it is drawn once.
set(KALVO_PREBUILT_ART "" CACHE PATH "Folder of art drawn by another build folder")

if(KALVO_PREBUILT_ART)
    set(KALVO_ART_DIR "${KALVO_PREBUILT_ART}")
else()
    set(KALVO_ART_DIR "${CMAKE_BINARY_DIR}/art")
endif()

# Resource order is the plug-in's: the font, then the images as BinaryData 1 to 8.
set(KALVO_ART_FILES
    "${KALVO_ART_DIR}/ring-bg.png"
    "${KALVO_ART_DIR}/ring-active.png"
    "${KALVO_ART_DIR}/ring-pointer.png"
    "${KALVO_ART_DIR}/background.png"
    "${KALVO_ART_DIR}/drop.png"
    "${KALVO_ART_DIR}/lens.png"
    "${KALVO_ART_DIR}/button-off.png"
    "${KALVO_ART_DIR}/button-on.png")

if(KALVO_PREBUILT_ART)
    foreach(art_file IN LISTS KALVO_ART_FILES)
        if(NOT EXISTS "${art_file}")
            message(FATAL_ERROR "KALVO_PREBUILT_ART: ${art_file} is missing; build the folder that draws it first.")
        endif()
    endforeach()
else()
    add_custom_command(
        OUTPUT ${KALVO_ART_FILES}
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${KALVO_ART_DIR}"
        COMMAND kalvo_artgen "${KALVO_FONT_FILE}" "${KALVO_ART_DIR}"
        DEPENDS kalvo_artgen "${KALVO_FONT_FILE}"
        COMMENT "Drawing KALVO's art"
        VERBATIM)

endif()

set(KALVO_BINARY_DATA_DIR "${CMAKE_BINARY_DIR}/binarydata")

add_custom_command(
    OUTPUT "${KALVO_BINARY_DATA_DIR}/BinaryData.h" "${KALVO_BINARY_DATA_DIR}/BinaryData.cpp"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${KALVO_BINARY_DATA_DIR}"
    COMMAND kalvo_embed "${KALVO_BINARY_DATA_DIR}" "${KALVO_FONT_FILE}" ${KALVO_ART_FILES}
    DEPENDS kalvo_embed "${KALVO_FONT_FILE}" ${KALVO_ART_FILES}
    COMMENT "Compiling KALVO's resources into BinaryData"
    VERBATIM)

add_library(kalvo_binary_data STATIC "${KALVO_BINARY_DATA_DIR}/BinaryData.cpp")
kalvo_own_sources("${KALVO_BINARY_DATA_DIR}/BinaryData.cpp")
set_target_properties(kalvo_binary_data PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(kalvo_binary_data PUBLIC "${KALVO_BINARY_DATA_DIR}")

# The font's licence travels with every plug-in bundle: in Contents/Resources where the
# format has one, else beside the binary (the LV2 bundle's top, the Linux standalone).
function(kalvo_ship_font_licence)
    foreach(format_target Kalvo_VST3 Kalvo_LV2 Kalvo_Standalone Kalvo_AU)
        if(NOT TARGET ${format_target})
            continue()
        endif()

        set(destination "$<TARGET_FILE_DIR:${format_target}>")

        if(format_target MATCHES "VST3|AU" OR (APPLE AND format_target MATCHES "Standalone"))
            set(destination "${destination}/../Resources")
        endif()

        add_custom_command(TARGET ${format_target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${destination}"
            COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${KALVO_FONT_LICENCE}" "${destination}/BlackOpsOne-OFL.txt"
            VERBATIM)
    endforeach()
endfunction()

# Deferred to the end of the configure step, when the format targets exist.
cmake_language(DEFER CALL kalvo_ship_font_licence)
