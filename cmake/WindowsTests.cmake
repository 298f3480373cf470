# SPDX-License-Identifier: AGPL-3.0-or-later
# The tests the Windows build runs under Wine (scripts/test-windows.sh): the host tests.
# GoogleTest is built for Windows from the sources Debian's libgtest-dev ships.
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
include(HostTests)
