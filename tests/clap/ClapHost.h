// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/clap/MissingExtensions.h"

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kalvo::test
{
/** A CLAP plug-in file loaded as a host loads one: its entry initialised with its path,
    deinitialised and unloaded again when this goes. */
class ClapLibrary
{
public:
    /** Loads the file; check isLoaded() and error(). */
    explicit ClapLibrary (const std::string& path);
    ~ClapLibrary();

    bool isLoaded() const noexcept { return factory != nullptr; }
    const std::string& error() const noexcept { return failure; }
    const clap_plugin_factory_t& pluginFactory() const noexcept { return *factory; }

    /** The ids of the plug-ins in the factory, in its order. */
    std::vector<std::string> pluginIds() const;

private:
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    std::string failure;
};

/** One event a plug-in gave back: what a host records of it. */
struct ReceivedEvent
{
    uint16_t type;
    clap_id parameter;
    double value; // a value event's plain value; 0 for a gesture
};

/** An event to hand the plug-in at a sample of a block. */
struct ParameterEvent
{
    uint32_t time;
    clap_id parameter;
    double value;
    bool modulation = false; // an offset that moves what plays, not the value
};

/** One plug-in instance in a host of the tests' own: the host's side of the calls (its
    extensions, poll loop and event lists) with no framework of its own. Everything happens on
    the thread that made it, which is its main and audio thread both. */
class ClapHostedPlugin
{
public:
    /** Creates and initialises the plug-in with this id; check plugin(). */
    ClapHostedPlugin (const ClapLibrary& library, const std::string& id);
    ~ClapHostedPlugin();

    const clap_plugin_t* plugin() const noexcept { return instance; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (instance->get_extension (instance, id));
    }

    bool activate (double rate, uint32_t maxFrames);
    void deactivate();

    /** Processes audio in place as one block (a vector a channel, on the main ports), with the
        events at their samples; false when the plug-in reports an error. What the plug-in sent
        back is in takeReceived(). */
    bool process (std::vector<std::vector<float>>& channels, const std::vector<ParameterEvent>& events = {});

    /** The parameters' flush, as a host calls it while the plug-in does not process. */
    void flush (const std::vector<ParameterEvent>& events = {});

    std::optional<double> parameterValue (clap_id id) const;
    std::optional<std::vector<uint8_t>> saveState() const;
    bool loadState (const std::vector<uint8_t>& bytes);

    std::vector<ReceivedEvent> takeReceived();

    /** Runs the host's poll loop: the descriptors the plug-in registered, for a time. */
    void pumpFor (int milliseconds);

    // What the plug-in asked of the host.
    int flushRequests = 0;
    int valueRescans = 0;
    int restartRequests = 0;
    const std::vector<int>& registeredDescriptors() const noexcept { return descriptors; }

private:
    static ClapHostedPlugin& from (const clap_host_t* host);
    static const void* hostExtension (const clap_host_t* host, const char* id);

    clap_host_t host {};
    const clap_plugin_t* instance = nullptr;
    bool active = false;
    std::vector<int> descriptors;
    std::vector<ReceivedEvent> received;
};
} // namespace kalvo::test
