# SPDX-License-Identifier: AGPL-3.0-or-later
# The plug-in: one shared-code library (JUCE's modules and KALVO's own code, compiled
# once) that the format wrappers, the tests and the tools all link.

if(APPLE)
    set(KALVO_FORMATS AU VST3 Standalone)
elseif(WIN32)
    set(KALVO_FORMATS VST3 Standalone)
else()
    set(KALVO_FORMATS VST3 LV2 Standalone)
endif()

# Hosts store these identities in saved projects: they must never change.
set(KALVO_LV2_URI "urn:kalvo-audio:kalvo")
set(KALVO_MANUFACTURER_CODE "Klvo")
set(KALVO_PLUGIN_CODE "Kv3b")

juce_add_plugin(Kalvo
    PRODUCT_NAME "KALVO"
    COMPANY_NAME "KALVO Audio"
    BUNDLE_ID "audio.kalvo.kalvo"
    PLUGIN_MANUFACTURER_CODE ${KALVO_MANUFACTURER_CODE}
    PLUGIN_CODE ${KALVO_PLUGIN_CODE}
    DESCRIPTION "Three-band saturating compressor"
    FORMATS ${KALVO_FORMATS}
    AU_EXPORT_PREFIX KALVOAU
    AU_MAIN_TYPE kAudioUnitType_Effect
    VST3_CATEGORIES Fx Dynamics
    LV2URI ${KALVO_LV2_URI}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# JUCE's manifest helpers only write the bundles' metadata during the build, from the
# plug-in they load.
foreach(helper juce_vst3_helper juce_lv2_helper)
    if(TARGET ${helper})
        kalvo_uninstrumented(${helper})
    endif()
endforeach()
# The VST3 helper's entry point is wmain, which MinGW starts only with -municode.
if(MINGW)
    target_link_options(juce_vst3_helper PRIVATE -municode)
endif()

# The engine's vector kernels, free of JUCE: Highway compiles each source for every x86
# SIMD target (NEON on ARM) and picks the best the processor has at run time. No contraction into
# fused multiply-adds, so the filters give the framework's results bit for bit.
find_package(hwy REQUIRED)

set(KALVO_DSP_SOURCES
    plugin/engine/dsp/CompressorKernel.cpp
    plugin/engine/dsp/CrossoverKernel.cpp
    plugin/engine/dsp/Dispatch.cpp
    plugin/engine/dsp/HalfBandKernels.cpp
    plugin/engine/dsp/SaturationKernel.cpp)

add_library(kalvo_dsp STATIC ${KALVO_DSP_SOURCES})
kalvo_own_sources(${KALVO_DSP_SOURCES})
set_target_properties(kalvo_dsp PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Nothing of it reaches its users' compile settings, so the shared code's stay as they are.
target_include_directories(kalvo_dsp PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_compile_options(kalvo_dsp PRIVATE -ffp-contract=off)
# On 64-bit ARM, NEON and the portable fallback only. The boards and laptops KALVO serves
# (Raspberry Pi, Apple's cores) have no SVE, where NEON runs on every 64-bit ARM core; the
# SVE targets would need kernels that keep no vector in a struct, and a run-time check of
# the processor's SVE support that the dispatch does not make.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    target_compile_definitions(kalvo_dsp PRIVATE "HWY_DISABLED_TARGETS=(HWY_SVE|HWY_SVE2|HWY_SVE_256|HWY_SVE2_128)")
endif()
# Highway's headers only: KALVO dispatches itself (plugin/engine/dsp/KernelTable.h) and never loads
# Highway's shared library.
# As system headers, which they are on Linux and are not in the Windows build's own folder.
target_include_directories(kalvo_dsp SYSTEM PRIVATE $<TARGET_PROPERTY:hwy::hwy,INTERFACE_INCLUDE_DIRECTORIES>)
# Under sanitizers Highway checks its own assertions, whose failure handler lives in its library.
if(KALVO_SANITIZE)
    target_link_libraries(kalvo_dsp PRIVATE hwy::hwy)
endif()

# KALVO's own code, one list per folder: the shell the hosts see, the signal chain, the
# parameters and saved state, the editor's widgets and the look-and-feel.
set(KALVO_SHELL_SOURCES
    plugin/PluginProcessor.cpp
    plugin/PluginEditor.cpp)

set(KALVO_ENGINE_SOURCES
    plugin/engine/BandCompressors.cpp
    plugin/engine/Bypass.cpp
    plugin/engine/Crossover.cpp
    plugin/engine/DriveSmoothers.cpp
    plugin/engine/Engine.cpp
    plugin/engine/HalfBandOversampler.cpp
    plugin/engine/NonFiniteInput.cpp
    plugin/engine/OutputLevel.cpp
    plugin/engine/Voicing.cpp)

set(KALVO_STATE_SOURCES
    plugin/state/NumberText.cpp
    plugin/state/Parameters.cpp
    plugin/state/StateBlock.cpp)

set(KALVO_EDITOR_SOURCES
    plugin/editor/KnobKeys.cpp
    plugin/editor/ModeButton.cpp
    plugin/editor/PixelGridHolder.cpp
    plugin/editor/PixelSnap.cpp
    plugin/editor/SparkDecay.cpp)

set(KALVO_LOOKANDFEEL_SOURCES
    lookandfeel/Art.cpp
    lookandfeel/BrandText.cpp
    lookandfeel/ButtonLook.cpp
    lookandfeel/DotScale.cpp
    lookandfeel/KalvoLookAndFeel.cpp
    lookandfeel/Knob.cpp
    lookandfeel/PixelCopy.cpp
    lookandfeel/Pointer.cpp
    lookandfeel/Resample.cpp
    lookandfeel/SoftenAlpha.cpp
    lookandfeel/Sparks.cpp)

set(KALVO_SOURCES
    ${KALVO_SHELL_SOURCES}
    ${KALVO_ENGINE_SOURCES}
    ${KALVO_STATE_SOURCES}
    ${KALVO_EDITOR_SOURCES}
    ${KALVO_LOOKANDFEEL_SOURCES})

# The plug-in's shared code: JUCE's modules and all of the lists above, compiled once
# with one precompiled header for every target that links it.
target_sources(Kalvo PRIVATE ${KALVO_SOURCES})
kalvo_own_sources(${KALVO_SOURCES})
kalvo_precompile_juce_headers(Kalvo)

target_include_directories(Kalvo PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")

target_compile_definitions(Kalvo
    PUBLIC
        # Debian's JUCE patch only honours the LV2 URI through this macro.
        JucePlugin_LV2URI="${KALVO_LV2_URI}"
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # JACK beside ALSA in the Standalone's audio settings. JUCE opens libjack when it lists
    # devices, so the app still starts where JACK is not installed; only the module that
    # holds the devices needs the flag.
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
        PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" OR MINGW)
    # Debian strips JUCE's bundled image and compression libraries; use the system's (for
    # Windows, those scripts/setup-windows.sh builds from Debian's sources).
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    find_package(ZLIB REQUIRED)
    target_compile_definitions(Kalvo PUBLIC
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0)
    target_link_libraries(Kalvo PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endif()

target_link_libraries(Kalvo
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        kalvo_binary_data
        kalvo_dsp
        kalvo_optimisation)

if(KALVO_ENABLE_LTO AND CMAKE_BUILD_TYPE STREQUAL "Release")
    target_link_libraries(Kalvo PUBLIC juce::juce_recommended_lto_flags)
endif()

# Lets other targets use the shared code without compiling JUCE's modules again:
# JUCE's module targets carry their sources as usage requirements, so consumers take
# only the headers and definitions.
add_library(kalvo_shared INTERFACE)
target_link_libraries(kalvo_shared INTERFACE Kalvo)
target_include_directories(kalvo_shared INTERFACE $<TARGET_PROPERTY:Kalvo,INCLUDE_DIRECTORIES>)
target_compile_definitions(kalvo_shared INTERFACE $<TARGET_PROPERTY:Kalvo,COMPILE_DEFINITIONS>)

if(TARGET Kalvo_LV2)
    # KALVO's LV2 entry point wraps JUCE's, which the build renames.
    target_sources(Kalvo_LV2 PRIVATE plugin/Lv2Entry.cpp)
    kalvo_own_sources(plugin/Lv2Entry.cpp)
    # The LV2 class hosts file KALVO under, as the VST3's Fx|Dynamics, and bufs:boundedBlockLength
    # declared optional, since the entry point supplies it: JUCE's metadata writer, compiled into
    # this target, reads both (patches/juce/).
    target_compile_definitions(Kalvo_LV2 PRIVATE
        lv2_descriptor=juceLv2Descriptor
        JucePlugin_LV2Class="lv2:CompressorPlugin"
        JucePlugin_LV2OptionalBoundedBlockLength=1)
endif()

# KALVO's own CLAP plug-in (the framework has no CLAP client), for Linux's X11 editor. Its ABI
# headers are unpacked into .deps/clap by scripts/setup.sh.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_path(KALVO_CLAP_INCLUDE_DIR clap/entry.h
        PATHS "${CMAKE_SOURCE_DIR}/.deps/clap/usr/share/dpf/distrho/src" NO_DEFAULT_PATH REQUIRED)

    set(KALVO_CLAP_SOURCES
        plugin/clap/ClapEditorWindow.cpp
        plugin/clap/ClapEntry.cpp
        plugin/clap/ClapParameters.cpp
        plugin/clap/ClapPlugin.cpp
        plugin/clap/HostEventLoop.cpp
        plugin/clap/StateStreams.cpp)

    add_library(Kalvo_CLAP MODULE ${KALVO_CLAP_SOURCES})
    kalvo_own_sources(${KALVO_CLAP_SOURCES})
    target_include_directories(Kalvo_CLAP SYSTEM PRIVATE "${KALVO_CLAP_INCLUDE_DIR}")
    target_link_libraries(Kalvo_CLAP PRIVATE kalvo_shared)
    # Hosts see clap_entry alone, not the symbols of the libraries linked into it.
    target_link_options(Kalvo_CLAP PRIVATE "LINKER:--exclude-libs,ALL")
    kalvo_reuse_juce_headers(Kalvo_CLAP)
    # It defines what the framework's internal headers need before it includes them.
    set_source_files_properties(plugin/clap/HostEventLoop.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    set_target_properties(Kalvo_CLAP PROPERTIES
        OUTPUT_NAME KALVO
        PREFIX ""
        SUFFIX ".clap"
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Kalvo_artefacts/$<CONFIG>/CLAP")
endif()
