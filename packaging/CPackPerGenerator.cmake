# SPDX-License-Identifier: AGPL-3.0-or-later
# Read by cpack before each generator. The Debian package leaves out the tarball's own
# files; the tarball holds the prefix's folders (bin, lib, share) under one top folder.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL kalvo)
else()
    set(CPACK_PACKAGING_INSTALL_PREFIX /)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

# Every file in both packages dated at the last commit.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KALVO_SOURCE_DATE_EPOCH}")
