// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/clap/ClapPlugin.h"

#include "plugin/clap/StateStreams.h"
#include "plugin/state/StateBlock.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/state.h>

#include <cstring>
#include <iterator>

namespace kalvo::clap
{
namespace
{
// Returns null when the host does not offer the extension.
template <typename Extension>
const Extension* hostExtension (const clap_host_t& host, const char* id)
{
    return static_cast<const Extension*> (host.get_extension (&host, id));
}

/** The layouts a host may pick, by id: stereo, as the other formats offer first, and mono. */
struct Layout
{
    const char* name;
    int channels;
    const char* portType;
};
// A layout's position here is its config id: 0 is stereo and 1 is mono.
constexpr Layout layouts[] { { "Stereo", 2, CLAP_PORT_STEREO }, { "Mono", 1, CLAP_PORT_MONO } };

// Finds the layout for the current channel count, or null when none has it.
const Layout* layoutWithChannels (int channels)
{
    for (const auto& layout : layouts)
        if (layout.channels == channels)
            return &layout;
    return nullptr;
}
} // namespace

ClapPlugin::ClapPlugin (const clap_host_t& hostIn, const clap_plugin_descriptor_t& descriptor)
    : host (hostIn)
{
    // The host keeps this pointer, so the descriptor must outlive the instance.
    plugin.desc = &descriptor;
    // Every callback below finds this object through plugin_data.
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return from (p).init(); };
    // Destroy deletes the object, so the handle is not valid afterwards.
    plugin.destroy = [] (const clap_plugin_t* p) { delete &from (p); };
    // Only the maximum frame count matters: it sizes the work buffer, and process() refuses longer
    // blocks.
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) { return from (p).activate (rate, maxFrames); };
    plugin.deactivate = [] (const clap_plugin_t* p) { from (p).deactivate(); };
    // Starting and stopping processing need nothing, so both do no work.
    plugin.start_processing = [] (const clap_plugin_t*) { return true; };
    plugin.stop_processing = [] (const clap_plugin_t*) {};
    plugin.reset = [] (const clap_plugin_t* p) { from (p).processor.reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process)
    {
        // A null process pointer is answered with an error rather than followed.
        return process != nullptr ? from (p).process (*process) : CLAP_PROCESS_ERROR;
    };
    plugin.get_extension = getExtension;
    plugin.on_main_thread = [] (const clap_plugin_t*) {};

    // The listener hears of latency changes (see audioProcessorChanged).
    processor.addListener (this);
}

ClapPlugin::~ClapPlugin()
{
    // The editor goes first, while the processor it shows still exists.
    editorWindow.reset();
    processor.removeListener (this);
    // Detaching removes this host's descriptors from the shared loop while the host is still
    // valid.
    eventLoop->detach (host);
}

ClapPlugin& ClapPlugin::from (const clap_plugin_t* p) noexcept
{
    return *static_cast<ClapPlugin*> (p->plugin_data);
}

bool ClapPlugin::init()
{
    // Either host extension may be null; every use checks it first.
    hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    hostLatency = hostExtension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);
    eventLoop->attach (host);

    // The editor's edits: the host collects them at its next process() or flush().
    parameters.onEditWaiting = [this]
    {
        // The host, asked to flush, collects the waiting edits through flush() when it is not
        // processing.
        if (hostParams != nullptr && hostParams->request_flush != nullptr)
            hostParams->request_flush (&host);
    };
    return true;
}

//==============================================================================
bool ClapPlugin::selectLayout (clap_id layout)
{
    // The layout cannot change while active, because the work buffer was sized for the old channel
    // count; an id past the table is refused.
    if (active || layout >= std::size (layouts))
        return false;

    const auto set = layouts[layout].channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // When the processor refuses the layout, channels keeps its old value.
    if (! processor.setBusesLayout ({ { set }, { set } }))
        return false;
    // process() and the audio port info both read channels.
    channels = layouts[layout].channels;
    return true;
}

bool ClapPlugin::activate (double sampleRate, uint32_t maxFrames)
{
    // The framework sizes blocks as int, so a zero or negative rate, zero frames or a count above
    // the int maximum (e.g. 4294967295) refuses activation.
    if (sampleRate <= 0.0 || maxFrames == 0 || maxFrames > static_cast<uint32_t> (std::numeric_limits<int>::max()))
        return false;

    const auto frames = static_cast<int> (maxFrames);
    processor.setRateAndBufferSizeDetails (sampleRate, frames);
    processor.prepareToPlay (sampleRate, frames);
    // The buffer holds channels × maxFrames samples and is reused for every block.
    workBuffer.setSize (channels, frames);
    // Set last, so process() runs only once preparation is done.
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    // Cleared before resources are released, so a later process() returns an error.
    active = false;
    processor.releaseResources();
}

// A latency that moves while the host plays needs the host to restart the plug-in.
void ClapPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Only an active instance asks for a restart.
    if (details.latencyChanged && active)
        host.request_restart (&host);
}

//==============================================================================
clap_process_status ClapPlugin::process (const clap_process_t& process) noexcept
{
    const auto frames = process.frames_count;
    const auto hasAudio = [this] (const clap_audio_buffer_t* buffers, uint32_t count)
    {
        // The first port must exist, carry 32-bit data and have at least as many channels as the
        // chosen layout.
        return count >= 1 && buffers[0].data32 != nullptr && buffers[0].channel_count >= static_cast<uint32_t> (channels);
    };
    // A zero-frame block needs no audio, so its events still go through the loop below.
    if (! active || frames > static_cast<uint32_t> (workBuffer.getNumSamples())
        || (frames > 0 && (! hasAudio (process.audio_inputs, process.audio_inputs_count) || ! hasAudio (process.audio_outputs, process.audio_outputs_count))))
        return CLAP_PROCESS_ERROR;

    // Because the input is copied out first, a host may give the same buffer as input and output.
    for (int channel = 0; channel < channels; ++channel)
        workBuffer.copyFrom (channel, 0, process.audio_inputs[0].data32[channel], static_cast<int> (frames));

    // Each event applies from its own sample: the block is processed in spans between them.
    const auto& events = *process.in_events;
    const auto eventCount = events.size (&events);
    // next is the index of the next event to apply; start is the first sample of the current span.
    uint32_t next = 0, start = 0;
    do
    {
        for (; next < eventCount; ++next)
        {
            const auto* event = events.get (&events, next);
            // An event at or before start, or at or after frames, is applied now. Example: 256
            // frames, events at 0, 100, 100 and 300: the one at 0 applies, span 0–100 runs, the
            // two at 100 and the one at 300 apply, then span 100–256 runs.
            if (event->time > start && event->time < frames)
                break;
            apply (*event);
        }

        // The span ends at the next event's sample, or at the block's end when no event remains.
        const auto end = next < eventCount ? events.get (&events, next)->time : frames;
        // The do-while runs at least once, so a zero-frame block still has its events applied; its
        // empty span does nothing.
        processSpan (start, end - start);
        start = end;
    } while (start < frames);

    // The editor's edits go out once per block, after every span.
    parameters.sendEditsTo (*process.out_events);

    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::copy (process.audio_outputs[0].data32[channel], workBuffer.getReadPointer (channel), static_cast<int> (frames));
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::processSpan (uint32_t start, uint32_t length) noexcept
{
    if (length == 0)
        return;

    // The span refers to the work buffer's channels from start onward, so processing writes
    // straight into the work buffer.
    juce::AudioBuffer<float> span (workBuffer.getArrayOfWritePointers(), channels, static_cast<int> (start), static_cast<int> (length));
    processor.processBlock (span, noMidi);
}

void ClapPlugin::apply (const clap_event_header_t& event) noexcept
{
    // Events outside the core space are ignored.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;

    if (event.type == CLAP_EVENT_PARAM_VALUE)
    {
        // The header is the event's first member, so the full event starts at its address.
        parameters.applyHostValue (reinterpret_cast<const clap_event_param_value_t&> (event));
    }
    else if (event.type == CLAP_EVENT_PARAM_MOD)
    {
        const auto& modulation = reinterpret_cast<const clap_event_param_mod_t&> (event);
        // Modulation of any id but AMOUNT's is ignored; AMOUNT's goes to the processor rather than
        // the parameter's value.
        if (modulation.param_id == ClapParameters::amountId)
            processor.setAmountModulation (static_cast<float> (modulation.amount));
    }
}

void ClapPlugin::flush (const clap_input_events_t& in, const clap_output_events_t& out) noexcept
{
    // Without audio there are no spans, so every event applies at once.
    for (uint32_t index = 0, count = in.size (&in); index < count; ++index)
        apply (*in.get (&in, index));
    parameters.sendEditsTo (out);
}

//==============================================================================
bool ClapPlugin::saveState (const clap_ostream_t& stream)
{
    // The host's latest values reach the state's tree first, so the saved state holds what plays.
    parameters.tellListenersOfHostValues();
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return writeAll (stream, state);
}

// A stream that is not a state of KALVO's changes nothing, and the host hears so.
bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    const auto state = readAll (stream);
    // The stream is parsed before anything is applied, so a stream that is not a state leaves the
    // processor untouched.
    if (! state.has_value() || parseSavedState (state->getData(), static_cast<int> (state->getSize())) == nullptr)
        return false;

    // Loaded quietly, so the host is not sent the load's changes as edits; the rescan then has it
    // reread every value.
    parameters.changeQuietly ([&] { processor.setStateInformation (state->getData(), static_cast<int> (state->getSize())); });
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

//==============================================================================
bool ClapPlugin::createEditor()
{
    editorWindow = std::make_unique<ClapEditorWindow> (processor);
    if (! editorWindow->hasEditor())
    {
        // A processor with no editor leaves no window behind, and creation fails.
        editorWindow.reset();
        return false;
    }
    // The host may set the scale before the editor exists; the stored scale is applied here.
    editorWindow->setScale (editorScale);
    return true;
}

bool ClapPlugin::setEditorScale (double scale)
{
    // NaN, infinities, zero and negative scales are refused.
    if (! std::isfinite (scale) || scale <= 0.0)
        return false;

    editorScale = scale;
    if (editorWindow != nullptr)
        editorWindow->setScale (scale);
    return true;
}

bool ClapPlugin::getEditorSize (uint32_t& width, uint32_t& height) const
{
    if (editorWindow == nullptr)
        return false;

    const auto size = editorWindow->hostSize();
    width = static_cast<uint32_t> (size.getWidth());
    height = static_cast<uint32_t> (size.getHeight());
    return true;
}

bool ClapPlugin::setEditorParent (const clap_window_t& window)
{
    // Only an X11 parent with a non-zero window id is accepted.
    if (editorWindow == nullptr || std::strcmp (window.api, CLAP_WINDOW_API_X11) != 0 || window.x11 == 0)
        return false;

    editorWindow->attachTo (reinterpret_cast<void*> (window.x11));
    return true;
}

bool ClapPlugin::showEditor (bool shown)
{
    if (editorWindow == nullptr)
        return false;

    editorWindow->setVisible (shown);
    return true;
}

//==============================================================================
const void* ClapPlugin::getExtension (const clap_plugin_t*, const char* extensionId)
{
    // These tables are static and shared by every instance; each callback finds its own instance
    // through the plugin pointer.
    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t*, bool) -> uint32_t { return 1; },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        {
            // The port reports the chosen layout's channel count and type.
            const auto* layout = layoutWithChannels (from (p).channels);
            if (index != 0 || info == nullptr || layout == nullptr)
                return false;

            *info = {};
            info->id = 0;
            // After the struct is zeroed, copying at most size - 1 bytes keeps the name
            // terminated.
            std::strncpy (info->name, isInput ? "Input" : "Output", sizeof (info->name) - 1);
            info->flags = CLAP_AUDIO_PORT_IS_MAIN;
            info->channel_count = static_cast<uint32_t> (layout->channels);
            info->port_type = layout->portType;
            // Pairs each port with port 0 on the other side for in-place processing, which the
            // input copy in process() allows.
            info->in_place_pair = 0;
            return true;
        }
    };

    // The config's index is the id selectLayout receives.
    static const clap_plugin_audio_ports_config_t audioPortsConfig {
        [] (const clap_plugin_t*) { return static_cast<uint32_t> (std::size (layouts)); },
        [] (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config)
        {
            if (index >= std::size (layouts) || config == nullptr)
                return false;

            const auto& layout = layouts[index];
            *config = {};
            config->id = index;
            std::strncpy (config->name, layout.name, sizeof (config->name) - 1);
            config->input_port_count = config->output_port_count = 1;
            config->has_main_input = config->has_main_output = true;
            config->main_input_channel_count = config->main_output_channel_count = static_cast<uint32_t> (layout.channels);
            config->main_input_port_type = config->main_output_port_type = layout.portType;
            return true;
        },
        [] (const clap_plugin_t* p, clap_id id) { return from (p).selectLayout (id); }
    };

    // Null output pointers make a call return false rather than be written through.
    static const clap_plugin_params_t params {
        [] (const clap_plugin_t*) { return ClapParameters::count(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) { return info != nullptr && from (p).parameters.getInfo (index, *info); },
        [] (const clap_plugin_t* p, clap_id id, double* value) { return value != nullptr && from (p).parameters.getValue (id, *value); },
        [] (const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t size) { return from (p).parameters.valueToText (id, value, text, size); },
        [] (const clap_plugin_t* p, clap_id id, const char* text, double* value) { return value != nullptr && from (p).parameters.textToValue (id, text, *value); },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
        {
            if (in != nullptr && out != nullptr)
                from (p).flush (*in, *out);
        }
    };

    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && from (p).saveState (*stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && from (p).loadState (*stream); }
    };

    static const clap_plugin_latency_t latency {
        [] (const clap_plugin_t* p) { return static_cast<uint32_t> (juce::jmax (0, from (p).processor.getLatencySamples())); }
    };

    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t*, const char* api, bool isFloating) { return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating; },
        [] (const clap_plugin_t*, const char** api, bool* isFloating)
        {
            *api = CLAP_WINDOW_API_X11;
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool isFloating)
        {
            return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating && from (p).createEditor();
        },
        [] (const clap_plugin_t* p) { from (p).editorWindow.reset(); },
        [] (const clap_plugin_t* p, double scale) { return from (p).setEditorScale (scale); },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) { return width != nullptr && height != nullptr && from (p).getEditorSize (*width, *height); },
        [] (const clap_plugin_t*) { return false; },
        [] (const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },
        // A fixed size: whatever the host asks, the answer is the editor's own.
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) { return width != nullptr && height != nullptr && from (p).getEditorSize (*width, *height); },
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
        {
            // Only the editor's own size is accepted.
            uint32_t ownWidth = 0, ownHeight = 0;
            return from (p).getEditorSize (ownWidth, ownHeight) && width == ownWidth && height == ownHeight;
        },
        [] (const clap_plugin_t* p, const clap_window_t* window) { return window != nullptr && from (p).setEditorParent (*window); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return from (p).showEditor (true); },
        [] (const clap_plugin_t* p) { return from (p).showEditor (false); }
    };

    static const clap_plugin_posix_fd_support_t fdSupport {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) { from (p).eventLoop->handleReadyDescriptor (fd); }
    };

    if (extensionId == nullptr)
        return nullptr;

    // Extension ids are matched by string content, so a host may pass its own copy of an id.
    const std::pair<const char*, const void*> extensions[] {
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
    };
    for (const auto& [name, extension] : extensions)
        if (std::strcmp (extensionId, name) == 0)
            return extension;
    return nullptr;
}
} // namespace kalvo::clap
