# Where an installation puts KALVO (Linux): the plug-in bundles in the system-wide plug-in
# folders, the Standalone as `kalvo` with its desktop entry, kalvo-render, and the Python
# package `kalvo`.
# scripts/package.sh stages these into the Debian package and the tarball.

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

# Hosts look in <prefix>/lib/vst3 and <prefix>/lib/lv2, never in a multiarch folder.
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Kalvo_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Kalvo_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(PROGRAMS "$<TARGET_FILE:Kalvo_Standalone>" DESTINATION bin RENAME kalvo)
install(TARGETS kalvo_render RUNTIME DESTINATION bin)
install(FILES packaging/kalvo.desktop DESTINATION share/applications)
install(FILES "${KALVO_FONT_LICENCE}" DESTINATION share/doc/kalvo)
install(FILES packaging/kalvo.1 packaging/kalvo-render.1 DESTINATION share/man/man1)
# The Python package where Debian's python3 finds it.
install(TARGETS kalvo_python LIBRARY DESTINATION lib/python3/dist-packages/kalvo)
install(FILES ${KALVO_PYTHON_FILES} DESTINATION lib/python3/dist-packages/kalvo)
