# SPDX-License-Identifier: AGPL-3.0-or-later
# How KALVO installs on Linux, and its packages. The install rules lay everything out under
# the prefix; CPack makes the Debian package and the tarball from whatever they install
# (scripts/package.sh runs it, then lintian). The build makes what the packages add to the
# programs: the icons, the copyright file with the full licence texts, the compressed
# manual pages and Debian change log.

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

# Every install rule without a component of its own ships in the kalvo package; the Python
# module's rules are the python3-kalvo package's. The tarball holds both.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME kalvo)
set(KALVO_PACKAGE_DIR "${CMAKE_BINARY_DIR}/packaging")
set(kalvo_doc share/doc/kalvo)
# The Debian architecture the compiler builds for, which in a cross build is not the machine's.
execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE KALVO_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)

# This version's entry in the change log gives the release date.
file(STRINGS CHANGELOG.md kalvo_release_line REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9-]+$")
if(NOT kalvo_release_line)
    message(FATAL_ERROR "CHANGELOG.md has no entry '## [${PROJECT_VERSION}] - YYYY-MM-DD' for the project's version")
endif()
string(REGEX REPLACE ".* - " "" KALVO_RELEASE_DATE "${kalvo_release_line}")

# The app icon at the usual hicolor sizes, drawn from the knob's art.
set(KALVO_ICON_SIZES 16 32 48 64 128 256)
set(kalvo_icon_files)
foreach(size IN LISTS KALVO_ICON_SIZES)
    list(APPEND kalvo_icon_files "${KALVO_PACKAGE_DIR}/icons/${size}x${size}/apps/kalvo.png")
endforeach()
add_custom_command(
    OUTPUT ${kalvo_icon_files}
    COMMAND kalvo_icon "${KALVO_PACKAGE_DIR}/icons" ${KALVO_ICON_SIZES}
    DEPENDS kalvo_icon
    COMMENT "Drawing KALVO's app icon"
    VERBATIM)

set(kalvo_juce_copyright "${CMAKE_SOURCE_DIR}/.deps/juce/usr/share/doc/juce-modules-source/copyright")
add_custom_command(
    OUTPUT "${KALVO_PACKAGE_DIR}/copyright"
    COMMAND "${CMAKE_SOURCE_DIR}/packaging/complete-copyright.sh"
        "${CMAKE_SOURCE_DIR}/packaging/copyright" "${kalvo_juce_copyright}" "${KALVO_PACKAGE_DIR}/copyright"
    DEPENDS packaging/copyright packaging/complete-copyright.sh "${kalvo_juce_copyright}"
    COMMENT "Completing the copyright file with the licence texts"
    VERBATIM)

# Debian's documents: manual pages and change log compressed without a time stamp.
kalvo_source_date(KALVO_DEBIAN_DATE "%a, %d %b %Y %H:%M:%S +0000")
configure_file(packaging/changelog.in "${KALVO_PACKAGE_DIR}/changelog" @ONLY)
configure_file(packaging/audio.kalvo.kalvo.metainfo.xml "${KALVO_PACKAGE_DIR}/audio.kalvo.kalvo.metainfo.xml" @ONLY)
set(kalvo_compressed)
foreach(document "${CMAKE_SOURCE_DIR}/packaging/kalvo.1" "${CMAKE_SOURCE_DIR}/packaging/kalvo-render.1" "${KALVO_PACKAGE_DIR}/changelog")
    get_filename_component(name "${document}" NAME)
    set(compressed "${KALVO_PACKAGE_DIR}/${name}.gz")
    add_custom_command(
        OUTPUT "${compressed}"
        COMMAND gzip -9n -c "${document}" > "${compressed}"
        DEPENDS "${document}"
        VERBATIM)
    list(APPEND kalvo_compressed "${compressed}")
endforeach()

add_custom_target(kalvo_package_files ALL DEPENDS ${kalvo_icon_files} "${KALVO_PACKAGE_DIR}/copyright" ${kalvo_compressed})

# Hosts look in <prefix>/lib/vst3, <prefix>/lib/lv2 and <prefix>/lib/clap, never in a
# multiarch folder. Shared objects are not executable.
set(kalvo_bundle_permissions
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Kalvo_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>" DESTINATION lib/vst3 ${kalvo_bundle_permissions})
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Kalvo_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>" DESTINATION lib/lv2 ${kalvo_bundle_permissions})
install(FILES "$<TARGET_FILE:Kalvo_CLAP>" DESTINATION lib/clap PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(PROGRAMS "$<TARGET_FILE:Kalvo_Standalone>" DESTINATION bin RENAME kalvo)
install(PROGRAMS "$<TARGET_FILE:kalvo_render>" DESTINATION bin)
install(FILES packaging/kalvo.desktop DESTINATION share/applications)
install(FILES "${KALVO_PACKAGE_DIR}/audio.kalvo.kalvo.metainfo.xml" DESTINATION share/metainfo)
install(DIRECTORY "${KALVO_PACKAGE_DIR}/icons/" DESTINATION share/icons/hicolor)
install(FILES "${KALVO_PACKAGE_DIR}/kalvo.1.gz" "${KALVO_PACKAGE_DIR}/kalvo-render.1.gz" DESTINATION share/man/man1)
install(FILES "${KALVO_FONT_LICENCE}" "${KALVO_PACKAGE_DIR}/copyright" "${KALVO_PACKAGE_DIR}/changelog.gz" DESTINATION ${kalvo_doc})
# The Python package where Debian's python3 finds it, with its own copy of the documents that
# every Debian package carries.
install(TARGETS kalvo_python LIBRARY DESTINATION lib/python3/dist-packages/kalvo COMPONENT python)
install(FILES ${KALVO_PYTHON_FILES} DESTINATION lib/python3/dist-packages/kalvo COMPONENT python)
install(FILES "${KALVO_PACKAGE_DIR}/copyright" "${KALVO_PACKAGE_DIR}/changelog.gz" DESTINATION share/doc/python3-kalvo COMPONENT python)

# The packages' dependencies: the libraries the programs link, which dpkg-shlibdeps finds
# for the Debian package (the tarball's INSTALL names them; the Package test checks that
# it names them all), and the X11 client libraries JUCE opens at run time.
# Debian 13 renamed the libraries whose interface changed with 64-bit time.
file(STRINGS /etc/os-release kalvo_codename REGEX "^VERSION_CODENAME=")
set(kalvo_time64 "")
if(kalvo_codename STREQUAL "VERSION_CODENAME=trixie")
    set(kalvo_time64 t64)
endif()
set(KALVO_LINKED_LIBRARY_PACKAGES libc6 libgcc-s1 libstdc++6 libasound2${kalvo_time64} libfreetype6 libfontconfig1
    libpng16-16${kalvo_time64} libjpeg62-turbo zlib1g libsndfile1)
set(KALVO_OPENED_LIBRARY_PACKAGES libx11-6 libxcursor1 libxext6 libxinerama1 libxrandr2 libxrender1 libxss1)
list(JOIN KALVO_OPENED_LIBRARY_PACKAGES ", " kalvo_opened)
list(JOIN KALVO_LINKED_LIBRARY_PACKAGES " " KALVO_RUNTIME_PACKAGES)
list(JOIN KALVO_OPENED_LIBRARY_PACKAGES " " kalvo_opened_words)
string(APPEND KALVO_RUNTIME_PACKAGES " ${kalvo_opened_words}")

# The tarball's own top: how to install by hand, and the licences.
configure_file(packaging/INSTALL "${KALVO_PACKAGE_DIR}/INSTALL" @ONLY)
install(FILES "${KALVO_PACKAGE_DIR}/INSTALL" "${KALVO_PACKAGE_DIR}/copyright" DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)

# Packages ship stripped programs: every ELF file installed, whichever rule installed it
# (the manifest names them without DESTDIR). Deferred to the end of the configure step,
# after every other install rule.
function(kalvo_strip_installed_programs)
    install(CODE "set(kalvo_strip \"${CMAKE_STRIP}\")")
    install(CODE [[
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
                file(READ "$ENV{DESTDIR}${file}" magic LIMIT 4 HEX)
                if(magic STREQUAL "7f454c46")
                    execute_process(COMMAND "${kalvo_strip}" --strip-unneeded --remove-section=.comment --remove-section=.note
                        "$ENV{DESTDIR}${file}" COMMAND_ERROR_IS_FATAL ANY)
                endif()
            endforeach()
        endif()
    ]])
endfunction()
cmake_language(DEFER CALL kalvo_strip_installed_programs)

# The packages.

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME kalvo)
set(CPACK_PACKAGE_VENDOR "KALVO Audio")
set(CPACK_PACKAGE_CONTACT "KALVO Audio <packages@kalvo-audio.invalid>")
# Each Debian package's description: its summary line, then the text.
set(kalvo_about [[KALVO splits the signal into three bands, compresses and saturates each
with a character chosen by its mode (Vocal, Perc, Bass, Pad or Extra),
and blends the result with the dry signal by one AMOUNT control.]])
set(CPACK_DEBIAN_KALVO_DESCRIPTION "three-band saturating compressor (VST3, LV2 and Standalone)
${kalvo_about}

This package holds the VST3 and LV2 plug-ins, the Standalone app (kalvo)
and kalvo-render, which renders audio files through KALVO offline.")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "three-band saturating compressor for Python
${kalvo_about}

This package holds the Python package kalvo, which processes numpy arrays
and renders audio files, on one machine or on a Dask cluster.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# A Debian package per component, kalvo and python3-kalvo; one tarball of every component,
# the tarball's own files included (packaging/CPackPerGenerator.cmake).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${KALVO_ARCH}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_KALVO_PACKAGE_NAME kalvo)
set(CPACK_DEBIAN_KALVO_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_KALVO_PACKAGE_DEPENDS "${kalvo_opened}")
# JACK is opened only when the user picks it in the Standalone.
set(CPACK_DEBIAN_KALVO_PACKAGE_SUGGESTS "libjack-jackd2-0 | libjack0")
# The module is built for one Python version, the one it was compiled against; it needs numpy,
# and Dask only for kalvo.distributed.
math(EXPR kalvo_next_python_minor "${Python3_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-kalvo)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${kalvo_next_python_minor}), python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-distributed)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_FILE_NAME "kalvo-${PROJECT_VERSION}-linux-${KALVO_ARCH}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/packaging/CPackPerGenerator.cmake")
set(CPACK_KALVO_SOURCE_DATE_EPOCH "${KALVO_SOURCE_DATE_EPOCH}")
include(CPack)
