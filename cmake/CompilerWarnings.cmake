# SPDX-License-Identifier: AGPL-3.0-or-later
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
