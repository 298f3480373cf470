# Strict warnings for KALVO's own sources only: JUCE's module sources compile into
# the same targets and are not ours to clean.
if(MSVC)
    set(KALVO_WARNING_FLAGS /W4 /WX)
else()
    set(KALVO_WARNING_FLAGS
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
        -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wunused
        -Wdouble-promotion -Wformat=2 -Werror
        # JUCE's headers are not ours to clean: a directory given as -isystem too
        # makes GCC and Clang treat it as a system one.
        -isystem "${JUCE_MODULES_DIR}")
endif()

# Applies the flags to the listed sources of a target.
function(kalvo_strict_warnings)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${KALVO_WARNING_FLAGS}")
endfunction()
