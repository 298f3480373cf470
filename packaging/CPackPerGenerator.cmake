# SPDX-License-Identifier: AGPL-3.0-or-later
# Read by cpack before each generator. The Debian packages leave out the tarball's own
# files, one package per component; the tarball holds the prefix's folders (bin, lib, share)
# of every component under one top folder.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL kalvo python)
    set(CPACK_COMPONENTS_GROUPING IGNORE)
else()
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_PACKAGING_INSTALL_PREFIX /)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

# Every file in both packages dated at the last commit.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KALVO_SOURCE_DATE_EPOCH}")
