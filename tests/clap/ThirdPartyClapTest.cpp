// SPDX-License-Identifier: AGPL-3.0-or-later
// The tests' CLAP host proven on a CLAP plug-in that KALVO's authors did not write: with
// KALVO_THIRD_PARTY_CLAP naming its file (and KALVO_THIRD_PARTY_CLAP_ID one of its plug-ins, else
// the first with a stereo main input and output), the host loads it, reads its parameters and
// texts, plays it at each rate and round-trips its state. Without it, the tests are skipped.
#include "ClapHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using kalvo::test::ClapHostedPlugin;
using kalvo::test::ClapLibrary;

// Read afresh on each call; null when the variable is unset, which SetUp turns into a skip rather
// than a failure.
const char* thirdPartyFile() { return std::getenv ("KALVO_THIRD_PARTY_CLAP"); }

bool isStereoEffect (const ClapHostedPlugin& plugin)
{
    // A plug-in without the audio-ports extension is never taken as a stereo effect.
    const auto* ports = plugin.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    if (ports == nullptr)
        return false;

    // Checks the input side, then the output side; on each, only port 0 is read, and it must
    // report exactly two channels, so a plug-in whose first port is mono or that has no port on a
    // side is rejected at once.
    for (const bool input : { true, false })
    {
        clap_audio_port_info_t info {};
        if (ports->count (plugin.plugin(), input) < 1 || ! ports->get (plugin.plugin(), 0, input, &info) || info.channel_count != 2)
            return false;
    }
    return true;
}

class ThirdPartyClapTest : public testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        if (thirdPartyFile() == nullptr)
            GTEST_SKIP() << "KALVO_THIRD_PARTY_CLAP names no plug-in";

        // Built again for every test and every rate, so each test starts from a freshly created
        // plug-in instance.
        library = std::make_unique<ClapLibrary> (thirdPartyFile());
        ASSERT_TRUE (library->isLoaded()) << library->error();
        const auto ids = library->pluginIds();
        ASSERT_FALSE (ids.empty());

        const auto* wanted = std::getenv ("KALVO_THIRD_PARTY_CLAP_ID");
        // Takes the first id that matches KALVO_THIRD_PARTY_CLAP_ID when it is set, otherwise the
        // first plug-in that is created and passes isStereoEffect.
        for (const auto& id : ids)
        {
            if (wanted != nullptr && id != wanted)
                continue;
            plugin = std::make_unique<ClapHostedPlugin> (*library, id);
            if (plugin->plugin() != nullptr && isStereoEffect (*plugin))
                break;
            // Without this reset, a rejected last candidate would stay in plugin and pass the
            // check below.
            plugin.reset();
        }
        // A fatal assertion in SetUp keeps the test body from running with a null plugin.
        ASSERT_NE (plugin, nullptr) << "no stereo effect among " << ids.size() << " plug-ins";
        std::cout << "third-party plug-in: " << plugin->plugin()->desc->id << " (" << plugin->plugin()->desc->name << ")\n";
    }

    // Declared before plugin, so it is destroyed after it; the plugin was created from this
    // library.
    std::unique_ptr<ClapLibrary> library;
    std::unique_ptr<ClapHostedPlugin> plugin;
};

TEST_P (ThirdPartyClapTest, ParametersReadAndPlaysFiniteAudio)
{
    // A plug-in without the params extension, or with no parameters, fails rather than skips.
    const auto* params = plugin->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    const auto count = params->count (plugin->plugin());
    ASSERT_GT (count, 0u);
    for (uint32_t index = 0; index < count; ++index)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin->plugin(), index, &info)) << index;
        const auto value = plugin->parameterValue (info.id);
        ASSERT_TRUE (value.has_value()) << info.name;
        EXPECT_GE (*value, info.min_value) << info.name;
        EXPECT_LE (*value, info.max_value) << info.name;
        // Any value the plug-in reports must also convert to text within 256 bytes.
        char text[256] {};
        EXPECT_TRUE (params->value_to_text (plugin->plugin(), info.id, *value, text, sizeof (text))) << info.name;
    }

    // The maximum block size of 512 matches the blocks processed below.
    ASSERT_TRUE (plugin->activate (GetParam(), 512));
    double energy = 0.0;
    for (int block = 0; block < 16; ++block)
    {
        std::vector<std::vector<float>> stereo (2, std::vector<float> (512));
        for (size_t i = 0; i < 512; ++i)
            stereo[0][i] = stereo[1][i] = 0.25f * std::sin (0.05f * float (block * 512 + int (i)));
        ASSERT_TRUE (plugin->process (stereo));
        for (const auto& channel : stereo)
            for (const auto sample : channel)
            {
                ASSERT_TRUE (std::isfinite (sample));
                // Energy sums squares over both channels; any non-zero output passes, so only a
                // silent result fails.
                energy += static_cast<double> (sample * sample);
            }
    }
    EXPECT_GT (energy, 0.0) << "silence from a tone";
}

TEST_P (ThirdPartyClapTest, StateRoundTripsItsParameters)
{
    // Saves the untouched, never activated instance and loads that state into a second instance of
    // the same plug-in id.
    const auto saved = plugin->saveState();
    ASSERT_TRUE (saved.has_value());
    ClapHostedPlugin restored (*library, plugin->plugin()->desc->id);
    ASSERT_TRUE (restored.loadState (*saved));

    const auto* params = plugin->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    for (uint32_t index = 0, count = params->count (plugin->plugin()); index < count; ++index)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin->plugin(), index, &info));
        // The optionals are compared as they are, so a value missing on both sides also counts as
        // equal.
        EXPECT_EQ (restored.parameterValue (info.id), plugin->parameterValue (info.id)) << info.name;
    }
}

// Names each instance by its rate as a whole number, such as 44100.
INSTANTIATE_TEST_SUITE_P (Rates, ThirdPartyClapTest, testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param); });
} // namespace
