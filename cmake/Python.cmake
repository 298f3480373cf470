# SPDX-License-Identifier: AGPL-3.0-or-later
# The Python package `kalvo`: the renderer's library behind a pybind11 extension, for
# Debian's python3 (pyenv's interpreters, if any come first on PATH, lack Debian's modules).
set(Python3_EXECUTABLE /usr/bin/python3)
# A cross build asks the target's own config tool (Debian's libpython3-dev:<arch>) for the
# headers and the extension's file name, which the build machine's interpreter would give
# for its own architecture.
if(CMAKE_CROSSCOMPILING)
    find_program(KALVO_TARGET_PYTHON_CONFIG ${CMAKE_LIBRARY_ARCHITECTURE}-python3-config REQUIRED)
    execute_process(COMMAND "${KALVO_TARGET_PYTHON_CONFIG}" --includes
        OUTPUT_VARIABLE kalvo_python_includes OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${KALVO_TARGET_PYTHON_CONFIG}" --extension-suffix
        OUTPUT_VARIABLE PYTHON_MODULE_EXTENSION OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "^-I([^ ]+)" kalvo_python_includes "${kalvo_python_includes}")
    set(Python3_INCLUDE_DIR "${CMAKE_MATCH_1}")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module)
find_package(pybind11 CONFIG REQUIRED)

set(KALVO_PYTHON_SOURCES
    python/native/Module.cpp
    python/native/AudioArrays.cpp
    python/native/StreamProcessor.cpp)

# NO_EXTRAS: the build's own optimisation settings, not pybind11's link-time ones.
pybind11_add_module(kalvo_python MODULE NO_EXTRAS ${KALVO_PYTHON_SOURCES})
kalvo_own_sources(${KALVO_PYTHON_SOURCES})
target_link_libraries(kalvo_python PRIVATE kalvo_offline)
kalvo_reuse_juce_headers(kalvo_python)

# The package is assembled in the build folder, importable from there with PYTHONPATH.
set(KALVO_PYTHON_PACKAGE_DIR "${CMAKE_CURRENT_BINARY_DIR}/python/kalvo")
set_target_properties(kalvo_python PROPERTIES OUTPUT_NAME _kalvo LIBRARY_OUTPUT_DIRECTORY "${KALVO_PYTHON_PACKAGE_DIR}")

set(KALVO_PYTHON_FILES python/kalvo/__init__.py python/kalvo/distributed.py)
foreach(file IN LISTS KALVO_PYTHON_FILES)
    get_filename_component(name "${file}" NAME)
    configure_file("${file}" "${KALVO_PYTHON_PACKAGE_DIR}/${name}" COPYONLY)
endforeach()
