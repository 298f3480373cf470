// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/PluginProcessor.h"
#include "plugin/clap/ClapEditorWindow.h"
#include "plugin/clap/ClapParameters.h"
#include "plugin/clap/HostEventLoop.h"

#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/plugin.h>
#include <clap/stream.h>

namespace kalvo::clap
{
/** One instance as a CLAP host creates it: the processor behind the plug-in's calls and
    extensions (audio ports and their stereo and mono layouts, parameters, state, latency, the
    X11 editor and the host's poll loop). The host's audio thread reaches the processor without
    a lock. */
class ClapPlugin final : private juce::AudioProcessorListener
{
public:
    ClapPlugin (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor);
    ~ClapPlugin() override;

    const clap_plugin_t* handle() const noexcept { return &plugin; }

private:
    static ClapPlugin& from (const clap_plugin_t* plugin) noexcept;
    static const void* getExtension (const clap_plugin_t* plugin, const char* extensionId);

    bool init();
    bool selectLayout (clap_id layout);
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t& process) noexcept;
    void processSpan (uint32_t start, uint32_t length) noexcept;
    void apply (const clap_event_header_t& event) noexcept;
    void flush (const clap_input_events_t& in, const clap_output_events_t& out) noexcept;

    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

    bool createEditor();
    bool setEditorScale (double scale);
    bool getEditorSize (uint32_t& width, uint32_t& height) const;
    bool setEditorParent (const clap_window_t& window);
    bool showEditor (bool shown);

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    // The framework first, last to go.
    juce::ScopedJuceInitialiser_GUI framework;
    juce::SharedResourcePointer<HostEventLoop> eventLoop;

    const clap_host_t& host;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;

    HarloAudioProcessor processor;
    ClapParameters parameters { processor.apvts };
    std::unique_ptr<ClapEditorWindow> editorWindow;
    double editorScale = 1.0;

    // The host's audio copied in, processed in place in spans between events, copied out.
    juce::AudioBuffer<float> workBuffer;
    juce::MidiBuffer noMidi;
    int channels = 2; // stereo, or mono when the host picks that layout
    bool active = false;

    clap_plugin_t plugin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPlugin)
};
} // namespace kalvo::clap
