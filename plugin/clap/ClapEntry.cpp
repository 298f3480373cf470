// SPDX-License-Identifier: AGPL-3.0-or-later
// The CLAP entry point: one plug-in in the factory, with the identity the other formats have.
#include "plugin/clap/ClapPlugin.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>

#include <cstring>

namespace
{
// The null pointer ends the list; CLAP reads the features up to it.
const char* features[] {
    CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
    CLAP_PLUGIN_FEATURE_COMPRESSOR,
    CLAP_PLUGIN_FEATURE_DISTORTION,
    CLAP_PLUGIN_FEATURE_STEREO,
    CLAP_PLUGIN_FEATURE_MONO,
    nullptr,
};

// The factory matches requested ids against this descriptor's id, so the bundle identifier is also
// the CLAP plug-in id.
const clap_plugin_descriptor_t descriptor {
    CLAP_VERSION_INIT,
    JUCE_STRINGIFY (JucePlugin_CFBundleIdentifier),
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    "", // url: KALVO has no web site yet
    "",
    "",
    JucePlugin_VersionString,
    JucePlugin_Desc,
    features,
};

// The factory lists exactly one plug-in: its count is 1 and only index 0 has a descriptor.
const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
    {
        // No plug-in is made for a missing host or id, an id other than the descriptor's, or a
        // host whose CLAP version the headers call incompatible.
        if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0 || ! clap_version_is_compatible (host->clap_version))
            return nullptr;
        // The instance lives on the heap and the host holds it only through the handle; the
        // plug-in's destroy callback deletes it.
        return (new kalvo::clap::ClapPlugin (*host, descriptor))->handle();
    },
};
} // namespace

// Init always succeeds and deinit does nothing; the only factory handed out is the plug-in
// factory.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; },
};
