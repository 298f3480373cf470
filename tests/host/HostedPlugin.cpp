// SPDX-License-Identifier: AGPL-3.0-or-later
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace kalvo::test
{
namespace
{
/** The binary the build made, unless the environment names another, such as an installed copy. */
juce::File pluginBinary (const char* variable, const char* built)
{
    // An unset or empty variable falls back to the path the build compiled in.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (variable, {});
    return juce::File (fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (built));
}
} // namespace

// The build passes the plug-in binaries; hosts are handed the bundle folders.
HostedPlugin builtVst3()
{
    // The VST3 binary lies three folders inside its bundle, so three parent steps reach the bundle
    // folder the format expects.
    const auto binary = pluginBinary ("KALVO_VST3_BINARY", KALVO_VST3_BINARY);
    return { "VST3",
             [] { return std::make_unique<juce::VST3PluginFormat>(); },
             binary.getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName() };
}

#if JUCE_PLUGINHOST_LV2
HostedPlugin builtLv2()
{
    // The LV2 binary sits directly in its bundle folder, one parent up.
    const auto binary = pluginBinary ("KALVO_LV2_BINARY", KALVO_LV2_BINARY);
    return { "LV2",
             [] { return std::make_unique<juce::LV2PluginFormat>(); },
             binary.getParentDirectory().getFullPathName() };
}
#endif

std::optional<juce::PluginDescription> describe (juce::AudioPluginFormat& format, const juce::String& bundle)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    // Zero or several types both fail the test here and yield nothing, so callers never pick among
    // candidates.
    EXPECT_EQ (types.size(), 1) << bundle;

    if (types.size() != 1)
        return std::nullopt;

    // Copied out because the owned array deletes its descriptions when it goes out of scope.
    return *types[0];
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format, const juce::PluginDescription& description)
{
    juce::String error;
    // These rate and block settings only create the instance; tests call prepareToPlay with their
    // own afterwards.
    auto instance = format.createInstanceFromDescription (description, 44100.0, 512, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // Exact match on names up to 100 characters; the first match wins, and nullptr is returned
    // when none matches.
    for (auto* param : instance.getParameters())
        if (param->getName (100) == name)
            return param;

    return nullptr;
}

juce::AudioBuffer<float> bassToneAndHiss (int samples)
{
    juce::AudioBuffer<float> signal (2, samples);
    // The fixed seed gives the same hiss on every call and run.
    juce::Random random (7);
    // Channel 1's sine is offset by one radian; the hiss spans ±0.025, so samples stay within
    // ±0.625.
    for (int i = 0; i < samples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            signal.setSample (channel, i, 0.6f * std::sin (0.008f * static_cast<float> (i) + static_cast<float> (channel)) + 0.05f * (random.nextFloat() - 0.5f));
    return signal;
}
} // namespace kalvo::test
