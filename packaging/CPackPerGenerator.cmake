# Read by cpack before each generator: the Debian package leaves out the tarball's own files.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL kalvo)
endif()

# Every file in both packages dated at the last commit.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KALVO_SOURCE_DATE_EPOCH}")
