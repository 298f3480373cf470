# Command-line tools, linked against the shared code.

set(KALVO_OFFLINE_SOURCES
    tools/render/OfflineRender.cpp
    tools/render/CommandLine.cpp)

add_library(kalvo_offline STATIC ${KALVO_OFFLINE_SOURCES})
kalvo_strict_warnings(${KALVO_OFFLINE_SOURCES})
target_link_libraries(kalvo_offline PUBLIC kalvo_shared)

add_executable(kalvo_render tools/render/Main.cpp)
kalvo_strict_warnings(tools/render/Main.cpp)
set_target_properties(kalvo_render PROPERTIES OUTPUT_NAME "kalvo-render")
target_link_libraries(kalvo_render PRIVATE kalvo_offline)
