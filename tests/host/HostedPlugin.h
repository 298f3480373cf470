// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace kalvo::test
{
/** One of the built plug-ins as a host finds it: a format and the bundle folder to scan. */
struct HostedPlugin
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    juce::String bundle;
};

HostedPlugin builtVst3();
#if JUCE_PLUGINHOST_LV2 // the Windows build hosts the VST3 alone
HostedPlugin builtLv2();
#endif

/** The one plug-in the bundle holds; a test failure and nothing when it holds another number. */
std::optional<juce::PluginDescription> describe (juce::AudioPluginFormat& format, const juce::String& bundle);

/** An instance as a host creates it at 44.1 kHz and 512 samples; a test failure and null when it cannot. */
std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format, const juce::PluginDescription& description);

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

/** Stereo test audio every band and compressor has work with: a bass tone and a hiss, different
    on each channel. */
juce::AudioBuffer<float> bassToneAndHiss (int samples);
} // namespace kalvo::test
