# SPDX-License-Identifier: AGPL-3.0-or-later
# The Python package `kalvo`: the renderer's library behind a pybind11 extension, for
# Debian's python3 (pyenv's interpreters, if any come first on PATH, lack Debian's modules).
set(Python3_EXECUTABLE /usr/bin/python3)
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
