# KALVO_SANITIZE, e.g. "address,undefined": instruments everything built here, JUCE included,
# except the build-time tools that kalvo_without_sanitizers exempts.
set(KALVO_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")

set(KALVO_SANITIZER_COMPILE_OPTIONS -fsanitize=${KALVO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
set(KALVO_SANITIZER_LINK_OPTIONS -fsanitize=${KALVO_SANITIZE})

if(KALVO_SANITIZE)
    add_compile_options(${KALVO_SANITIZER_COMPILE_OPTIONS})
    add_link_options(${KALVO_SANITIZER_LINK_OPTIONS})
endif()

# Build tools that only make the build's inputs gain nothing from instrumentation and are
# many times slower with it.
function(kalvo_without_sanitizers)
    if(NOT KALVO_SANITIZE)
        return()
    endif()

    foreach(target IN LISTS ARGN)
        get_target_property(compile_options ${target} COMPILE_OPTIONS)
        get_target_property(link_options ${target} LINK_OPTIONS)
        list(REMOVE_ITEM compile_options ${KALVO_SANITIZER_COMPILE_OPTIONS})
        list(REMOVE_ITEM link_options ${KALVO_SANITIZER_LINK_OPTIONS})
        set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${compile_options}" LINK_OPTIONS "${link_options}")
    endforeach()
endfunction()
