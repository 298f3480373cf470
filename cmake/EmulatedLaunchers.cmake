# SPDX-License-Identifier: AGPL-3.0-or-later
# A cross build's test programs, each with a launcher in emulated/ that runs it through the
# emulator, for the tests that take a program to run (scripts/test-arm64.sh, under Wine
# scripts/test-windows.sh).
if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " kalvo_emulator)
    foreach(target kalvo_tests kalvo_host_tests kalvo_render kalvo_state_probe)
        if(NOT TARGET ${target})
            continue()
        endif()
        file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/emulated/$<TARGET_FILE_NAME:${target}>"
            CONTENT "#!/bin/sh\nexec ${kalvo_emulator} \"$<TARGET_FILE:${target}>\" \"$@\"\n"
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endforeach()
endif()
