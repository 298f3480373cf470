// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapHost.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace kalvo::test
{
namespace
{
/** The events a host hands a plug-in, in time order. */
class InputEvents
{
public:
    // Each event becomes a CLAP parameter value or modulation event, stored in one vector so that
    // the list callbacks can hand out pointers into it.
    explicit InputEvents (const std::vector<ParameterEvent>& events)
    {
        for (const auto& event : events)
        {
            AnyEvent any {};
            // The size written is that of a value event, which the static_assert below shows is
            // also the size of a modulation event; the flags are 0.
            any.value.header = { sizeof (clap_event_param_value_t), event.time, CLAP_CORE_EVENT_SPACE_ID,
                                 static_cast<uint16_t> (event.modulation ? CLAP_EVENT_PARAM_MOD : CLAP_EVENT_PARAM_VALUE), 0 };
            any.value.param_id = event.parameter;
            // In CLAP, -1 in these fields is the wildcard, so each event applies to the whole
            // parameter and not to one note, port, channel or key.
            any.value.note_id = -1;
            any.value.port_index = -1;
            any.value.channel = -1;
            any.value.key = -1;
            // The union lets one element hold either layout; only the field that belongs to the
            // event's type is filled.
            if (event.modulation)
                any.mod.amount = event.value;
            else
                any.value.value = event.value;
            stored.push_back (any);
        }
        // CLAP expects input events in time order. A stable sort keeps events at the same sample
        // in the order given, so an amount event followed by a mode event at sample 0 stay in that
        // order.
        std::stable_sort (stored.begin(), stored.end(), [] (const auto& a, const auto& b) { return a.header.time < b.header.time; });

        // The lambdas capture nothing, so they convert to plain function pointers and reach this
        // object only through ctx. The list is therefore valid only while this object lives at
        // this address.
        list.ctx = this;
        list.size = [] (const clap_input_events_t* l) { return static_cast<uint32_t> (self (l).stored.size()); };
        list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t*
        {
            // An index past the end returns nullptr rather than reading outside the vector.
            return index < self (l).stored.size() ? &self (l).stored[index].header : nullptr;
        };
    }

    clap_input_events_t list {};

private:
    // The header is the first member of both event structs, so the address of header is the
    // address of the whole event.
    union AnyEvent
    {
        clap_event_header_t header;
        clap_event_param_value_t value;
        clap_event_param_mod_t mod;
    };
    // This keeps the size written into the header correct for modulation events as well.
    static_assert (sizeof (clap_event_param_value_t) == sizeof (clap_event_param_mod_t));

    static const InputEvents& self (const clap_input_events_t* l) { return *static_cast<const InputEvents*> (l->ctx); }

    std::vector<AnyEvent> stored;
};

/** What a plug-in sends back, recorded. */
class OutputEvents
{
public:
    // The events are recorded into the caller's vector by reference, so that vector must outlive
    // this object.
    explicit OutputEvents (std::vector<ReceivedEvent>& destination) : received (destination)
    {
        list.ctx = this;
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* event)
        {
            auto& self = *static_cast<OutputEvents*> (l->ctx);
            // Events outside the core space are accepted, since returning true reports the push as
            // done, but they are not recorded.
            if (event->space_id != CLAP_CORE_EVENT_SPACE_ID)
                return true;
            // Only value events and gesture begins and ends are recorded; any other core event is
            // accepted and dropped.
            if (event->type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto& value = *reinterpret_cast<const clap_event_param_value_t*> (event);
                self.received.push_back ({ event->type, value.param_id, value.value });
            }
            else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
            {
                const auto& gesture = *reinterpret_cast<const clap_event_param_gesture_t*> (event);
                // A gesture carries no value, so 0 is recorded in its place.
                self.received.push_back ({ event->type, gesture.param_id, 0.0 });
            }
            return true;
        };
    }

    clap_output_events_t list {};

private:
    std::vector<ReceivedEvent>& received;
};
} // namespace

//==============================================================================
ClapLibrary::ClapLibrary (const std::string& path)
{
    // RTLD_NOW resolves every symbol while loading, so an unresolved symbol fails here rather than
    // on first call; RTLD_LOCAL keeps the plug-in's symbols out of later lookups.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        failure = dlerror();
        return;
    }

    entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    // The short-circuit calls init only for an entry whose version is compatible. The entry is
    // cleared on failure so the destructor never deinitialises an entry that was not initialised,
    // while the handle is still closed.
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version) || ! entry->init (path.c_str()))
    {
        failure = "no compatible clap_entry, or its init failed";
        entry = nullptr;
        return;
    }

    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    // Without a factory, isLoaded() is false even though the library stays open.
    if (factory == nullptr)
        failure = "no plug-in factory";
}

ClapLibrary::~ClapLibrary()
{
    // deinit runs before dlclose because the entry's code lives in the library being unloaded.
    if (entry != nullptr)
        entry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

std::vector<std::string> ClapLibrary::pluginIds() const
{
    std::vector<std::string> ids;
    // The count is read once; an index whose descriptor is null is skipped rather than adding an
    // empty id.
    for (uint32_t index = 0, count = factory->get_plugin_count (factory); index < count; ++index)
        if (const auto* descriptor = factory->get_plugin_descriptor (factory, index))
            ids.emplace_back (descriptor->id);
    return ids;
}

//==============================================================================
ClapHostedPlugin::ClapHostedPlugin (const ClapLibrary& library, const std::string& id)
{
    // host_data points at this object so that the static callbacks can find the instance through
    // from().
    host.clap_version = CLAP_VERSION_INIT;
    host.host_data = this;
    host.name = "KALVO's test host";
    host.vendor = "KALVO";
    host.url = "";
    host.version = "1";
    host.get_extension = hostExtension;
    // Restart requests are only counted. Process and callback requests are ignored, because this
    // host never schedules main-thread callbacks.
    host.request_restart = [] (const clap_host_t* h) { ++from (h).restartRequests; };
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t*) {};

    const auto& factory = library.pluginFactory();
    instance = factory.create_plugin (&factory, &host, id.c_str());
    // A plug-in that fails init is destroyed at once, leaving plugin() null for the caller to
    // check.
    if (instance != nullptr && ! instance->init (instance))
    {
        instance->destroy (instance);
        instance = nullptr;
    }
}

ClapHostedPlugin::~ClapHostedPlugin()
{
    if (instance == nullptr)
        return;
    // The editor goes first, then processing is stopped and the plug-in deactivated, and only then
    // is the instance destroyed.
    if (const auto* gui = extension<clap_plugin_gui_t> (CLAP_EXT_GUI))
        gui->destroy (instance);
    deactivate();
    instance->destroy (instance);
}

ClapHostedPlugin& ClapHostedPlugin::from (const clap_host_t* h)
{
    return *static_cast<ClapHostedPlugin*> (h->host_data);
}

const void* ClapHostedPlugin::hostExtension (const clap_host_t*, const char* id)
{
    // These tables are static and shared by every instance; each callback finds its own instance
    // from the host pointer it receives.
    static const clap_host_params_t params {
        [] (const clap_host_t* h, clap_param_rescan_flags flags)
        {
            // Only rescans that include values are counted; other rescan flags are ignored.
            if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                ++from (h).valueRescans;
        },
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t* h) { ++from (h).flushRequests; },
    };
    static const clap_host_latency_t latency { [] (const clap_host_t*) {} };
    static const clap_host_state_t state { [] (const clap_host_t*) {} };
    static const clap_host_posix_fd_support_t fds {
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t)
        {
            // Registering an fd that is already known fails, so the list never holds duplicates.
            auto& known = from (h).descriptors;
            if (std::find (known.begin(), known.end(), fd) != known.end())
                return false;
            known.push_back (fd);
            return true;
        },
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t)
        {
            // A modify request succeeds only for a registered fd; the new flags are not stored.
            auto& known = from (h).descriptors;
            return std::find (known.begin(), known.end(), fd) != known.end();
        },
        [] (const clap_host_t* h, int fd)
        {
            // Unregistering removes the fd so that pumpFor no longer polls it, and fails for an
            // unknown one.
            auto& known = from (h).descriptors;
            const auto found = std::find (known.begin(), known.end(), fd);
            if (found == known.end())
                return false;
            known.erase (found);
            return true;
        },
    };

    const std::pair<const char*, const void*> extensions[] {
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fds },
    };
    // A null id matches nothing, and an unknown id returns nullptr, which a plug-in reads as an
    // extension the host lacks.
    for (const auto& [name, extension] : extensions)
        if (id != nullptr && std::strcmp (id, name) == 0)
            return extension;
    return nullptr;
}

bool ClapHostedPlugin::activate (double rate, uint32_t maxFrames)
{
    // Deactivating first lets a second call re-activate with a new rate or frame limit. The
    // minimum frame count passed is 1.
    deactivate();
    active = instance->activate (instance, rate, 1, maxFrames) && instance->start_processing (instance);
    return active;
}

void ClapHostedPlugin::deactivate()
{
    if (! active)
        return;
    instance->stop_processing (instance);
    instance->deactivate (instance);
    active = false;
}

bool ClapHostedPlugin::process (std::vector<std::vector<float>>& channels, const std::vector<ParameterEvent>& events)
{
    // The copy gives the plug-in separate input memory holding the original signal, while its
    // output overwrites the caller's vectors.
    auto inputChannels = channels;
    std::vector<float*> inputs, outputs;
    for (size_t channel = 0; channel < channels.size(); ++channel)
    {
        inputs.push_back (inputChannels[channel].data());
        outputs.push_back (channels[channel].data());
    }
    // All the channels form one input port and one output port. The frame count comes from the
    // first channel, so every channel must have that length; with no channels it is 0.
    const auto count = static_cast<uint32_t> (channels.size());
    clap_audio_buffer_t input { inputs.data(), nullptr, count, 0, 0 };
    clap_audio_buffer_t output { outputs.data(), nullptr, count, 0, 0 };

    InputEvents in (events);
    OutputEvents out (received);
    clap_process_t process {};
    // A steady time of -1 tells the plug-in that no sample clock is available.
    process.steady_time = -1;
    process.frames_count = channels.empty() ? 0 : static_cast<uint32_t> (channels.front().size());
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = &in.list;
    process.out_events = &out.list;
    // Any status other than an error, such as continue or sleep, counts as success.
    return instance->process (instance, &process) != CLAP_PROCESS_ERROR;
}

void ClapHostedPlugin::flush (const std::vector<ParameterEvent>& events)
{
    InputEvents in (events);
    OutputEvents out (received);
    // Anything the plug-in sends back during the flush is recorded the same way as during
    // process().
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (instance, &in.list, &out.list);
}

std::optional<double> ClapHostedPlugin::parameterValue (clap_id id) const
{
    double value = 0.0;
    // If get_value fails, the caller gets nullopt rather than the 0 that value starts with.
    if (extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (instance, id, &value))
        return value;
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> ClapHostedPlugin::saveState() const
{
    std::vector<uint8_t> bytes;
    clap_ostream_t stream { &bytes, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
    {
        // A part at a time, as a host's file stream may take them.
        const auto taken = std::min<uint64_t> (size, 7);
        auto& destination = *static_cast<std::vector<uint8_t>*> (s->ctx);
        destination.insert (destination.end(), static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + taken);
        return static_cast<int64_t> (taken);
    } };
    if (! extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (instance, &stream))
        return std::nullopt;
    return bytes;
}

bool ClapHostedPlugin::loadState (const std::vector<uint8_t>& bytes)
{
    struct Reading
    {
        const std::vector<uint8_t>& bytes;
        size_t position = 0;
    } reading { bytes };
    clap_istream_t stream { &reading, [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
    {
        auto& r = *static_cast<Reading*> (s->ctx);
        // A read gives at most 5 bytes and gives 0 once everything is consumed; 12 bytes are read
        // as 5, 5, 2 and then 0.
        const auto given = std::min<uint64_t> ({ size, 5, r.bytes.size() - r.position });
        std::memcpy (data, r.bytes.data() + r.position, given);
        r.position += given;
        return static_cast<int64_t> (given);
    } };
    return extension<clap_plugin_state_t> (CLAP_EXT_STATE)->load (instance, &stream);
}

std::vector<ReceivedEvent> ClapHostedPlugin::takeReceived()
{
    // Each event is returned once, and the list starts empty again.
    return std::exchange (received, {});
}

void ClapHostedPlugin::pumpFor (int milliseconds)
{
    // Without the fd extension the loop still polls until the time is up, but it calls nothing.
    const auto* fdSupport = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        std::vector<pollfd> polled;
        for (const auto fd : descriptors)
            polled.push_back ({ fd, POLLIN, 0 });
        // The 5 ms timeout keeps the deadline checked often. A timeout or a poll error goes round
        // again, and with no descriptors poll just waits out the 5 ms.
        if (poll (polled.data(), polled.size(), 5) <= 0 || fdSupport == nullptr)
            continue;
        for (const auto& p : polled)
            if ((p.revents & POLLIN) != 0)
                fdSupport->on_fd (instance, p.fd, CLAP_POSIX_FD_READ);
    }
}
} // namespace kalvo::test
