# SPDX-License-Identifier: AGPL-3.0-or-later
# The same commit builds into the same bytes from any folder at any time: paths in the
# binaries are relative to the source and build folders, and the one build time JUCE keeps
# (juce_core's compilation date) is the last commit's time, or SOURCE_DATE_EPOCH's.

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(KALVO_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    execute_process(COMMAND git -C "${CMAKE_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE KALVO_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT KALVO_SOURCE_DATE_EPOCH)
        set(KALVO_SOURCE_DATE_EPOCH 0) # outside a checkout: no date rather than today's
    endif()
endif()

# kalvo_source_date(VARIABLE FORMAT): the source date in string(TIMESTAMP)'s FORMAT, UTC.
# The environment is left as it was: clang 19 refuses to compile under an empty
# SOURCE_DATE_EPOCH, which the configure step's later compiler checks would inherit.
function(kalvo_source_date variable format)
    set(outside "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${KALVO_SOURCE_DATE_EPOCH}")
    string(TIMESTAMP date "${format}" UTC)
    if(outside STREQUAL "")
        unset(ENV{SOURCE_DATE_EPOCH})
    else()
        set(ENV{SOURCE_DATE_EPOCH} "${outside}")
    endif()
    set(${variable} "${date}" PARENT_SCOPE)
endfunction()

if(MSVC)
    return()
endif()

# The build folder's map comes last, so it wins for a build folder inside the sources.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build" -Wdate-time)

# Windows binaries carry their link time in their header unless told not to.
if(MINGW)
    add_link_options(LINKER:--no-insert-timestamp)
endif()

# The date is written into the one file's definitions rather than the compilers'
# environment: the other files' commands stay the same from commit to commit, and ccache,
# which ignores time macros here, never hands one commit's date to another.
kalvo_source_date(kalvo_date "%b %d %Y")
kalvo_source_date(kalvo_time "%H:%M:%S")
set_source_files_properties("${JUCE_MODULES_DIR}/juce_core/juce_core_CompilationTime.cpp" PROPERTIES
    COMPILE_DEFINITIONS "__DATE__=\"${kalvo_date}\";__TIME__=\"${kalvo_time}\""
    COMPILE_OPTIONS -Wno-builtin-macro-redefined)
