# SPDX-License-Identifier: AGPL-3.0-or-later
# JUCE's module headers are most of the compile time of every KALVO source (8 s of 10 at
# -O3). The shared code precompiles them once, and every target that links it reuses that.
# JUCE's own module sources set options before they include the headers, so never use it.
function(kalvo_precompile_juce_headers target)
    target_precompile_headers(${target} PRIVATE <juce_audio_utils/juce_audio_utils.h> <juce_dsp/juce_dsp.h>)
    # GCC refuses a header precompiled under other language options, and KALVO's sources
    # are pedantic: the header is made with their flags.
    kalvo_own_sources("${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx.cxx")
    file(GLOB juce_module_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.c")
    set_source_files_properties(${juce_module_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Targets that link the shared code reuse its precompiled headers.
function(kalvo_reuse_juce_headers)
    foreach(target IN LISTS ARGN)
        target_precompile_headers(${target} REUSE_FROM Kalvo)
        # The header was made for the plug-in's shared library: position-independent, with
        # hidden symbols. GCC takes it only into code built the same way.
        if(NOT MSVC)
            target_compile_options(${target} PRIVATE -fPIC)
        endif()
        set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endforeach()
endfunction()
