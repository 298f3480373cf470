# SPDX-License-Identifier: AGPL-3.0-or-later
# KALVO_SANITIZE, e.g. "address,undefined": instruments everything built here, JUCE included,
# except the build-time tools that kalvo_without_sanitizers exempts. Sanitizer folders build
# JUCE unoptimised: with ASan and UBSan a JUCE module compiles four times as fast as at -O3
# (14 s against 62 s).
set(KALVO_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")

set(KALVO_SANITIZER_COMPILE_OPTIONS -fsanitize=${KALVO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all -O0)
set(KALVO_SANITIZER_LINK_OPTIONS -fsanitize=${KALVO_SANITIZE})

if(KALVO_SANITIZE)
    add_compile_options(${KALVO_SANITIZER_COMPILE_OPTIONS})
    add_link_options(${KALVO_SANITIZER_LINK_OPTIONS})
    # KALVO's own code is a small part of the compile but holds the tests' hot loops (the
    # engine's vector kernels, the art resampler), which run ten times slower unoptimised.
    set(KALVO_SANITIZER_OWN_CODE_OPTIONS -O1)
endif()

# The optimisation every KALVO and JUCE target takes: JUCE's recommended one (-O3 in
# Release), but in sanitizer folders only the -O0 above.
add_library(kalvo_optimisation INTERFACE)

if(NOT KALVO_SANITIZE)
    target_link_libraries(kalvo_optimisation INTERFACE juce::juce_recommended_config_flags)
endif()

# Build tools that only make the build's inputs gain nothing from instrumentation and are
# many times slower with it.
function(kalvo_without_sanitizers)
    if(NOT KALVO_SANITIZE)
        return()
    endif()

    kalvo_uninstrumented(${ARGN})
    foreach(target IN LISTS ARGN)
        get_target_property(link_options ${target} LINK_OPTIONS)
        list(REMOVE_ITEM link_options ${KALVO_SANITIZER_LINK_OPTIONS})
        set_target_properties(${target} PROPERTIES LINK_OPTIONS "${link_options}")
    endforeach()
endfunction()

# Build tools that load instrumented code keep the sanitizers' runtimes but are not
# instrumented themselves.
function(kalvo_uninstrumented)
    if(NOT KALVO_SANITIZE)
        return()
    endif()

    foreach(target IN LISTS ARGN)
        get_target_property(compile_options ${target} COMPILE_OPTIONS)
        list(REMOVE_ITEM compile_options ${KALVO_SANITIZER_COMPILE_OPTIONS})
        set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${compile_options}")
    endforeach()
endfunction()
