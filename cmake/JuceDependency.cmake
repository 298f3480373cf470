# SPDX-License-Identifier: AGPL-3.0-or-later
# JUCE 8 comes from three places:
#  - Linux, and Windows cross-built with MinGW-w64: the Debian 13 module sources that
#    scripts/setup.sh unpacks into .deps/juce;
#  - elsewhere, JUCE_DIR: a checkout of upstream JUCE 8;
#  - elsewhere, without JUCE_DIR: upstream's release, fetched at configure time.
# The patches in patches/juce/ are applied to the first and the last; a JUCE_DIR checkout
# must already carry them, or the configure step stops.
set(KALVO_JUCE_RELEASE "8.0.6")
file(GLOB kalvo_juce_patches "${CMAKE_SOURCE_DIR}/patches/juce/*.patch")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" OR MINGW)
    file(GLOB kalvo_juce_config_dirs "${CMAKE_SOURCE_DIR}/.deps/juce/usr/lib/*/cmake/JUCE-*")

    if(NOT kalvo_juce_config_dirs)
        message(FATAL_ERROR "JUCE not found in ${CMAKE_SOURCE_DIR}/.deps/juce: run scripts/setup.sh first.")
    endif()

    # Sources for any target, so outside a cross build's root path.
    find_package(JUCE CONFIG REQUIRED PATHS ${kalvo_juce_config_dirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
elseif(JUCE_DIR)
    find_package(Git REQUIRED)

    foreach(patch_file IN LISTS kalvo_juce_patches)
        execute_process(
            COMMAND "${GIT_EXECUTABLE}" apply --check --reverse --ignore-whitespace --directory=modules "${patch_file}"
            WORKING_DIRECTORY "${JUCE_DIR}"
            RESULT_VARIABLE patch_missing
            OUTPUT_QUIET ERROR_QUIET)

        if(patch_missing)
            message(FATAL_ERROR "${JUCE_DIR} lacks ${patch_file}. Apply it first:\n"
                "  git -C \"${JUCE_DIR}\" apply --ignore-whitespace --directory=modules \"${patch_file}\"")
        endif()
    endforeach()

    add_subdirectory("${JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE")
else()
    include(FetchContent)
    FetchContent_Declare(JUCE
        GIT_REPOSITORY https://github.com/juce-framework/JUCE.git
        GIT_TAG "${KALVO_JUCE_RELEASE}"
        GIT_SHALLOW TRUE
        PATCH_COMMAND git apply --ignore-whitespace --directory=modules ${kalvo_juce_patches})
    FetchContent_MakeAvailable(JUCE)
endif()

# The module header carries the version whichever way JUCE arrived.
file(STRINGS "${JUCE_MODULES_DIR}/juce_core/juce_core.h" kalvo_juce_version_line
    REGEX "^[ \t]*version:[ \t]*[0-9.]+")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" kalvo_juce_version "${kalvo_juce_version_line}")

if(NOT kalvo_juce_version MATCHES "^8\\.")
    message(FATAL_ERROR "KALVO needs JUCE 8, but found JUCE '${kalvo_juce_version}' in ${JUCE_MODULES_DIR}.")
endif()

message(STATUS "KALVO: JUCE ${kalvo_juce_version} from ${JUCE_MODULES_DIR}")
