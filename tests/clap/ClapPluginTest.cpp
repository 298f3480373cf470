// SPDX-License-Identifier: AGPL-3.0-or-later
// The built KALVO.clap in the tests' own CLAP host: its factory and descriptor, parameters and
// texts, audio against kalvo-render at each rate, events at their samples, modulation, state,
// the editor's edits, and its editor in the host's X11 window, served by the host's poll loop.
#include "ClapHost.h"
#include "host/EditorCaptures.h"
#include "host/HostedPlugin.h"
#include "host/RenderReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
using kalvo::test::ClapHostedPlugin;
using kalvo::test::ClapLibrary;
using kalvo::test::ParameterEvent;

// These match the ids the plug-in reports, which are the parameters' indices as the parameter test
// checks.
constexpr clap_id amountId = 0;
constexpr clap_id modeId = 1;
constexpr const char* kalvoId = "audio.kalvo.kalvo";
// This is the largest sample difference allowed against a reference render.
constexpr float tolerance = 1.0e-6f;

std::string builtClap()
{
    // The environment variable overrides the path compiled in; an unset or empty variable falls
    // back to it.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("KALVO_CLAP_BINARY", {});
    return (fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (KALVO_CLAP_BINARY)).toStdString();
}

/** The library, loaded once for every test, as a host keeps it. */
const ClapLibrary& library()
{
    // The local static is loaded on the first call and kept until the program exits, so every test
    // shares one initialised entry.
    static const ClapLibrary loaded (builtClap());
    return loaded;
}

class ClapPluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT inside SetUp stops the test, and the loader's message is printed with the
        // failure.
        ASSERT_TRUE (library().isLoaded()) << library().error();
        // Each test gets a fresh instance with default parameters.
        kalvo = std::make_unique<ClapHostedPlugin> (library(), kalvoId);
        ASSERT_NE (kalvo->plugin(), nullptr);
    }

    /** Plays the signal (its channels) through an instance in blocks of the given length. */
    static juce::AudioBuffer<float> play (ClapHostedPlugin& instance, const juce::AudioBuffer<float>& signal, int blockLength,
                                          std::vector<ParameterEvent> firstEvents = {})
    {
        // Processing cuts the signal into blocks of blockLength; 12000 samples at 512 make 23 full
        // blocks and one of 224.
        juce::AudioBuffer<float> played (signal.getNumChannels(), signal.getNumSamples());
        for (int start = 0; start < signal.getNumSamples(); start += blockLength)
        {
            const auto length = std::min (blockLength, signal.getNumSamples() - start);
            std::vector<std::vector<float>> block;
            for (int channel = 0; channel < signal.getNumChannels(); ++channel)
                block.emplace_back (signal.getReadPointer (channel, start), signal.getReadPointer (channel, start) + length);
            // The events go only to the first block, and every block's process result is checked.
            EXPECT_TRUE (instance.process (block, start == 0 ? firstEvents : std::vector<ParameterEvent> {}));
            for (int channel = 0; channel < signal.getNumChannels(); ++channel)
                played.copyFrom (channel, start, block[(size_t) channel].data(), length);
        }
        return played;
    }

    static float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // This is the largest absolute difference over a's channels and samples, so b needs at
        // least as many of each.
        float largest = 0.0f;
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
        return largest;
    }

    std::unique_ptr<ClapHostedPlugin> kalvo;
};

TEST_F (ClapPluginTest, FactoryHoldsKalvoAlone)
{
    // The factory must list exactly one plug-in, with this id.
    EXPECT_EQ (library().pluginIds(), std::vector<std::string> { kalvoId });

    const auto& factory = library().pluginFactory();
    const auto* descriptor = factory.get_plugin_descriptor (&factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->name, "KALVO");
    EXPECT_STREQ (descriptor->vendor, "KALVO Audio");
    EXPECT_STREQ (descriptor->version, KALVO_VERSION);

    std::set<std::string> features;
    // The feature list ends with a null entry; the outer null check covers a descriptor that has
    // no list at all.
    for (auto* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.insert (*feature);
    EXPECT_EQ (features, (std::set<std::string> { "audio-effect", "compressor", "distortion", "stereo", "mono" }));

    clap_host_t host {};
    host.clap_version = CLAP_VERSION_INIT;
    // An unknown id must give no instance. The host passed only has its version set.
    EXPECT_EQ (factory.create_plugin (&factory, &host, "audio.kalvo.other"), nullptr);
}

TEST_F (ClapPluginTest, ParametersAreAmountAndModeInPlainValues)
{
    const auto* params = kalvo->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    // ASSERT stops here so the loop below never asks for more infos than exist.
    ASSERT_EQ (params->count (kalvo->plugin()), 2u);

    struct Expected
    {
        const char* name;
        double min, max, defaultValue;
        uint32_t flags;
    };
    // The expected values are plain values, compared exactly, and each parameter's id must equal
    // its index.
    const Expected expected[] {
        { "Amount", 0.0, 1.0, 0.0, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE },
        { "Mode", 0.0, 4.0, 0.0, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM },
    };
    for (uint32_t index = 0; index < 2; ++index)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (kalvo->plugin(), index, &info));
        EXPECT_EQ (info.id, index);
        EXPECT_STREQ (info.name, expected[index].name);
        EXPECT_EQ (info.min_value, expected[index].min);
        EXPECT_EQ (info.max_value, expected[index].max);
        EXPECT_EQ (info.default_value, expected[index].defaultValue);
        EXPECT_EQ (info.flags, expected[index].flags);
        // A fresh instance must report each default as its current value.
        EXPECT_EQ (kalvo->parameterValue (info.id), expected[index].defaultValue);
    }
    clap_param_info_t beyond {};
    // Index 2 is one past the count and must be refused.
    EXPECT_FALSE (params->get_info (kalvo->plugin(), 2, &beyond));
}

TEST_F (ClapPluginTest, TextsAreTheOtherFormatsAndReadBack)
{
    const auto* params = kalvo->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    // Each name sits at the index of its plain mode value, so 3 is "Pad".
    const char* modes[] { "Vocal", "Perc", "Bass", "Pad", "Extra" };
    for (int mode = 0; mode < 5; ++mode)
    {
        char text[64] {};
        ASSERT_TRUE (params->value_to_text (kalvo->plugin(), modeId, mode, text, sizeof (text)));
        EXPECT_STREQ (text, modes[mode]);
        double value = -1.0;
        ASSERT_TRUE (params->text_to_value (kalvo->plugin(), modeId, modes[mode], &value));
        EXPECT_EQ (value, mode);
    }

    char amountText[64] {};
    // The amount's text only needs to read back within 1e-6 of 0.62; the text itself is printed if
    // it does not.
    ASSERT_TRUE (params->value_to_text (kalvo->plugin(), amountId, 0.62, amountText, sizeof (amountText)));
    double amount = -1.0;
    ASSERT_TRUE (params->text_to_value (kalvo->plugin(), amountId, amountText, &amount));
    EXPECT_NEAR (amount, 0.62, 1.0e-6) << amountText;

    struct Refused
    {
        clap_id id;
        const char* text;
    };
    // These must be refused: a mode name that does not exist, empty text, a word for amount, and
    // an id no parameter has.
    for (const auto& [id, text] : { Refused { modeId, "Loud" }, Refused { modeId, "" }, Refused { amountId, "much" }, Refused { 7, "0.5" } })
    {
        double value = -1.0;
        EXPECT_FALSE (params->text_to_value (kalvo->plugin(), id, text, &value)) << text;
    }
}

struct RateCase
{
    double rate;
    // This switches how amount 0.62 and mode 3 reach the plug-in before the comparison.
    bool setWhileInactive; // through the parameters' flush before activation, or as events in the first block
};

class ClapAudioTest : public ClapPluginTest, public testing::WithParamInterface<RateCase>
{
};

TEST_P (ClapAudioTest, PlaysAsKalvoRenderFromTheFirstSample)
{
    const auto [rate, setWhileInactive] = GetParam();
    // Mode 3 is "Pad", the name the reference render below is given.
    const std::vector<ParameterEvent> settings { { 0, amountId, 0.62 }, { 0, modeId, 3 } };
    if (setWhileInactive)
        kalvo->flush (settings);
    // The frame limit matches the 512-sample blocks that play() sends.
    ASSERT_TRUE (kalvo->activate (rate, 512));

    const auto* latency = kalvo->extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    // The latency must be 49 samples at every rate tested.
    EXPECT_EQ (latency->get (kalvo->plugin()), 49u);

    // The signal is a quarter of a second: 11025 samples at 44100 Hz, played as 21 blocks of 512
    // and one of 273.
    const auto signal = kalvo::test::bassToneAndHiss (static_cast<int> (rate / 4));
    // When the settings were not flushed, they arrive as events at sample 0 of the first block, so
    // both paths must match the reference from the first sample.
    const auto played = play (*kalvo, signal, 512, setWhileInactive ? std::vector<ParameterEvent> {} : settings);
    const auto expected = kalvo::test::renderReference (signal, rate, "Pad", 0.62f);
    ASSERT_EQ (expected.getNumSamples(), signal.getNumSamples());
    EXPECT_LE (largestDifference (played, expected), tolerance);
}

// The cases are named from rate and path, such as "44100_events" and "48000_flushed".
INSTANTIATE_TEST_SUITE_P (Rates, ClapAudioTest,
                          testing::Values (RateCase { 44100.0, false }, RateCase { 48000.0, true }, RateCase { 96000.0, false }),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param.rate) + (testInfo.param.setWhileInactive ? "_flushed" : "_events"); });

TEST_F (ClapPluginTest, OffersStereoAndAMonoLayoutThatPlaysAsStereoOfOneChannel)
{
    const auto* configs = kalvo->extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* ports = kalvo->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (configs, nullptr);
    ASSERT_NE (ports, nullptr);
    // Two configurations, with the mono one at index 1.
    ASSERT_EQ (configs->count (kalvo->plugin()), 2u);

    const auto channelsOfPort = [&] (bool input)
    {
        clap_audio_port_info_t info {};
        EXPECT_TRUE (ports->get (kalvo->plugin(), 0, input, &info));
        return std::pair { info.channel_count, std::string (info.port_type) };
    };
    // Before any selection, the main input port is stereo.
    EXPECT_EQ (channelsOfPort (true), std::pair (2u, std::string ("stereo")));

    clap_audio_ports_config_t mono {};
    ASSERT_TRUE (configs->get (kalvo->plugin(), 1, &mono));
    EXPECT_EQ (mono.main_input_channel_count, 1u);
    EXPECT_EQ (mono.main_output_channel_count, 1u);
    // A layout is selected by its id, here before activation.
    ASSERT_TRUE (configs->select (kalvo->plugin(), mono.id));
    EXPECT_EQ (channelsOfPort (true), std::pair (1u, std::string ("mono")));
    EXPECT_EQ (channelsOfPort (false), std::pair (1u, std::string ("mono")));

    // Mono plays what stereo plays of the same sound on both channels.
    const auto stereoSignal = kalvo::test::bassToneAndHiss (8192);
    juce::AudioBuffer<float> monoSignal (1, 8192), doubled (2, 8192);
    // The mono signal is the left channel; the doubled signal carries that same channel on both
    // sides.
    monoSignal.copyFrom (0, 0, stereoSignal, 0, 0, 8192);
    doubled.copyFrom (0, 0, stereoSignal, 0, 0, 8192);
    doubled.copyFrom (1, 0, stereoSignal, 0, 0, 8192);
    const std::vector<ParameterEvent> settings { { 0, amountId, 0.7 }, { 0, modeId, 2 } };
    ASSERT_TRUE (kalvo->activate (44100.0, 512));
    // Once the instance is active, selecting a layout must be refused.
    EXPECT_FALSE (configs->select (kalvo->plugin(), 0)) << "a layout picked while active";
    const auto playedMono = play (*kalvo, monoSignal, 512, settings);

    // A second instance is left at the default stereo layout.
    ClapHostedPlugin stereo (library(), kalvoId);
    ASSERT_TRUE (stereo.activate (44100.0, 512));
    const auto playedStereo = play (stereo, doubled, 512, settings);
    juce::AudioBuffer<float> left (1, 8192);
    left.copyFrom (0, 0, playedStereo, 0, 0, 8192);
    EXPECT_LE (largestDifference (playedMono, left), tolerance);
    // The output must not be near silence; otherwise the comparison above would pass trivially.
    EXPECT_GT (playedMono.getMagnitude (0, 8192), 0.01f);
}

TEST_F (ClapPluginTest, EventsApplyAtTheirSample)
{
    // The events fall inside one 1024-sample block.
    constexpr uint32_t at = 300;
    constexpr int length = 1024;
    const auto signal = kalvo::test::bassToneAndHiss (length);
    const std::vector<ParameterEvent> change { { at, amountId, 0.8 }, { at, modeId, 4 } };

    ASSERT_TRUE (kalvo->activate (44100.0, length));
    const auto oneBlock = play (*kalvo, signal, length, change);

    // The same, with the block cut where the events are.
    ClapHostedPlugin cut (library(), kalvoId);
    ASSERT_TRUE (cut.activate (44100.0, length));
    // The head holds 300 samples and the tail 724.
    juce::AudioBuffer<float> head (2, (int) at), tail (2, length - (int) at);
    for (int channel = 0; channel < 2; ++channel)
    {
        head.copyFrom (channel, 0, signal, channel, 0, (int) at);
        tail.copyFrom (channel, 0, signal, channel, (int) at, length - (int) at);
    }
    // The head plays as a single 300-sample block with no events. The tail plays as one 724-sample
    // block with the same events moved to sample 0.
    const auto playedHead = play (cut, head, (int) at);
    auto shifted = change;
    for (auto& event : shifted)
        event.time = 0;
    const auto playedTail = play (cut, tail, length, shifted);

    ClapHostedPlugin unchanged (library(), kalvoId);
    ASSERT_TRUE (unchanged.activate (44100.0, length));
    const auto neverChanged = play (unchanged, signal, length);

    juce::AudioBuffer<float> joined (2, length);
    for (int channel = 0; channel < 2; ++channel)
    {
        joined.copyFrom (channel, 0, playedHead, channel, 0, (int) at);
        joined.copyFrom (channel, (int) at, playedTail, channel, 0, length - (int) at);
    }
    // Exact equality shows that events inside a block take effect at their sample, as if the block
    // had been cut there.
    EXPECT_EQ (largestDifference (oneBlock, joined), 0.0f);
    // The events must audibly change the output; otherwise the equality above would prove nothing.
    EXPECT_GT (largestDifference (oneBlock, neverChanged), 0.01f);
    EXPECT_EQ (kalvo->parameterValue (modeId), 4.0);
}

TEST_F (ClapPluginTest, ModulationMovesWhatPlaysNotTheValue)
{
    constexpr int length = 4096;
    // 8192 samples are split into two halves of 4096.
    const auto signal = kalvo::test::bassToneAndHiss (2 * length);
    juce::AudioBuffer<float> first (2, length), second (2, length);
    for (int channel = 0; channel < 2; ++channel)
    {
        first.copyFrom (channel, 0, signal, channel, 0, length);
        second.copyFrom (channel, 0, signal, channel, length, length);
    }

    // Amount 0.25 modulated by +0.25, then the modulation ended...
    ASSERT_TRUE (kalvo->activate (44100.0, length));
    // The value event sets 0.25 and the modulation adds 0.25 on top of it.
    const auto modulated = play (*kalvo, first, length, { { 0, amountId, 0.25 }, { 0, amountId, 0.25, true } });
    // Modulation must leave the reported value at 0.25.
    EXPECT_EQ (kalvo->parameterValue (amountId), 0.25);
    // The state is saved while the modulation is still active.
    const auto saved = kalvo->saveState();
    // A modulation amount of 0 ends the offset for the second half.
    const auto ended = play (*kalvo, second, length, { { 0, amountId, 0.0, true } });

    // ...plays as 0.5, then 0.25, set as values.
    ClapHostedPlugin set (library(), kalvoId);
    ASSERT_TRUE (set.activate (44100.0, length));
    // The same instance plays both halves, so it carries state across them as kalvo does, and the
    // comparisons can be exact.
    EXPECT_EQ (largestDifference (modulated, play (set, first, length, { { 0, amountId, 0.5 } })), 0.0f);
    EXPECT_EQ (largestDifference (ended, play (set, second, length, { { 0, amountId, 0.25 } })), 0.0f);

    // The saved state holds the value, not the modulation.
    ASSERT_TRUE (saved.has_value());
    ClapHostedPlugin restored (library(), kalvoId);
    ASSERT_TRUE (restored.loadState (*saved));
    // The restored value is 0.25, not the 0.5 that was playing when the state was saved.
    EXPECT_EQ (restored.parameterValue (amountId), 0.25);
}

TEST_F (ClapPluginTest, StateRoundTripsAndKalvoRenderTakesIt)
{
    // The values are set through a flush on an instance that was never activated.
    kalvo->flush ({ { 0, amountId, 0.62 }, { 0, modeId, 3 } });
    const auto saved = kalvo->saveState();
    ASSERT_TRUE (saved.has_value());
    // The block every format saves: the framework's binary header, then the parameters' XML.
    ASSERT_GT (saved->size(), 8u);
    // The first four bytes are compared to the header's fixed opening.
    EXPECT_EQ (std::string (saved->begin(), saved->begin() + 4), "VC2!");

    ClapHostedPlugin restored (library(), kalvoId);
    // The count is taken before loading, to show that loading asks the host to rescan values.
    const auto rescansBefore = restored.valueRescans;
    ASSERT_TRUE (restored.loadState (*saved));
    EXPECT_NEAR (restored.parameterValue (amountId).value_or (-1.0), 0.62, 1.0e-6);
    EXPECT_EQ (restored.parameterValue (modeId), 3.0);
    EXPECT_GT (restored.valueRescans, rescansBefore);
    // Saving the loaded state again must give identical bytes.
    EXPECT_EQ (restored.saveState(), saved);

    // kalvo-render plays the saved state as the CLAP plays it.
    const juce::TemporaryFile stateFile (".state");
    // The saved bytes go to a temporary file that the reference render reads through --state.
    ASSERT_TRUE (stateFile.getFile().replaceWithData (saved->data(), saved->size()));
    ASSERT_TRUE (restored.activate (48000.0, 512));
    const auto signal = kalvo::test::bassToneAndHiss (12000);
    const auto played = play (restored, signal, 512);
    // No mode or amount is passed here; the reference takes them from the state file alone.
    const auto expected = kalvo::test::renderReference (signal, 48000.0, { "--state", stateFile.getFile().getFullPathName() });
    ASSERT_EQ (expected.getNumSamples(), signal.getNumSamples());
    EXPECT_LE (largestDifference (played, expected), tolerance);
}

TEST_F (ClapPluginTest, RefusesWhatIsNotItsStateAndKeepsItsValues)
{
    kalvo->flush ({ { 0, amountId, 0.4 }, { 0, modeId, 2 } });
    const auto saved = kalvo->saveState();
    ASSERT_TRUE (saved.has_value());

    // The refused inputs are: nothing, five bytes of text, the first 12 bytes of a real state, and
    // 1048577 bytes, one more than 1 << 20.
    const std::pair<const char*, std::vector<uint8_t>> refused[] {
        { "empty", {} },
        { "text", { 'h', 'e', 'l', 'l', 'o' } },
        { "truncated", std::vector<uint8_t> (saved->begin(), saved->begin() + 12) },
        { "too large", std::vector<uint8_t> ((1 << 20) + 1, 'x') },
    };
    for (const auto& [name, bytes] : refused)
    {
        // Each refusal must leave amount at 0.4 and mode at 2 from the flush above.
        EXPECT_FALSE (kalvo->loadState (bytes)) << name;
        EXPECT_NEAR (kalvo->parameterValue (amountId).value_or (-1.0), 0.4, 1.0e-6) << name;
        EXPECT_EQ (kalvo->parameterValue (modeId), 2.0) << name;
    }
}

//==============================================================================
using kalvo::test::HostWindow;

/** The host's window as CLAP names it. */
clap_window_t clapWindow (const HostWindow& window)
{
    // The X11 window id goes in the x11 member of CLAP's window union.
    return { CLAP_WINDOW_API_X11, { .x11 = window.id() } };
}

class ClapEditorTest : public ClapPluginTest, public testing::WithParamInterface<float>
{
protected:
    // Each step of the chain runs only if the previous one succeeded. The scale is set before the
    // parent and the show.
    bool open (const HostWindow& window, double scale)
    {
        gui = kalvo->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        const auto parent = clapWindow (window);
        return gui != nullptr && gui->is_api_supported (kalvo->plugin(), CLAP_WINDOW_API_X11, false)
               && gui->create (kalvo->plugin(), CLAP_WINDOW_API_X11, false) && gui->set_scale (kalvo->plugin(), scale)
               && gui->set_parent (kalvo->plugin(), &parent) && gui->show (kalvo->plugin());
    }

    const clap_plugin_gui_t* gui = nullptr;
};

TEST_P (ClapEditorTest, IsTheArtAtTheHostsScaleInTheHostsWindow)
{
    const auto scale = GetParam();
    // The host window is made at the size the editor is expected to report at this scale.
    const auto size = kalvo::test::windowAt (scale);
    HostWindow window (size);
    ASSERT_NE (window.handle(), nullptr);
    ASSERT_TRUE (open (window, static_cast<double> (scale)));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (kalvo->plugin(), &width, &height));
    EXPECT_EQ (width, (uint32_t) size.width);
    EXPECT_EQ (height, (uint32_t) size.height);
    EXPECT_FALSE (gui->can_resize (kalvo->plugin()));
    // The editor has a fixed size, so a resize request must fail.
    EXPECT_FALSE (gui->set_size (kalvo->plugin(), width + 10, height));

    // Only the host's own loop serves the editor: nothing drawn means nothing was served.
    EXPECT_FALSE (kalvo->registeredDescriptors().empty());
    // The picture is taken while only pumpFor serves the editor.
    const auto picture = kalvo::test::settledPicture ([&] { return window.handle(); }, size, [&] (int ms) { kalvo->pumpFor (ms); });
    // If nothing settles, the failure lists the sizes of the windows nested in the host window.
    ASSERT_TRUE (picture.has_value()) << kalvo::test::listSizes (kalvo::test::nestedWindowSizes (window.handle()));
    // The dot in the scale becomes an underscore in the capture's name.
    kalvo::test::keepCapture (*picture, "CLAP", "opened_at_" + juce::String (scale).replace (".", "_").toStdString(), 0, scale);
    gui->destroy (kalvo->plugin());
}

// The cases are named "x1" and "x2".
INSTANTIATE_TEST_SUITE_P (Scales, ClapEditorTest, testing::Values (1.0f, 2.0f),
                          [] (const auto& testInfo) { return "x" + std::to_string ((int) testInfo.param); });

TEST_F (ClapPluginTest, EditorEditsReachTheHostInsideGestures)
{
    const auto size = kalvo::test::windowAt (1.0f);
    HostWindow window (size);
    const auto* gui = kalvo->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    const auto parent = clapWindow (window);
    ASSERT_TRUE (gui->create (kalvo->plugin(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->set_parent (kalvo->plugin(), &parent));
    ASSERT_TRUE (gui->show (kalvo->plugin()));
    ASSERT_TRUE (kalvo::test::settledPicture ([&] { return window.handle(); }, size, [&] (int ms) { kalvo->pumpFor (ms); }).has_value());

    // A click on PAD, served by the host's loop; the host collects the edit with a flush.
    constexpr int padX = 290, padY = 473;
    std::vector<kalvo::test::ReceivedEvent> received;
    // The click is tried up to three times. After each click the host pumps and flushes in 50 ms
    // steps for up to a second, stopping as soon as anything arrives.
    for (int attempt = 0; attempt < 3 && received.empty(); ++attempt)
    {
        ASSERT_TRUE (kalvo::test::clickInNestedWindow (window.handle(), size, padX, padY));
        for (int waited = 0; waited < 1000 && received.empty(); waited += 50)
        {
            kalvo->pumpFor (50);
            kalvo->flush();
            received = kalvo->takeReceived();
        }
    }

    // A single edit must come as exactly three events: a gesture begin, the value 3 ("Pad"), and a
    // gesture end.
    ASSERT_EQ (received.size(), 3u);
    EXPECT_EQ (received[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (received[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ (received[1].value, 3.0);
    EXPECT_EQ (received[2].type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const auto& event : received)
        EXPECT_EQ (event.parameter, modeId);
    // The plug-in must have asked the host for the flush that collected the edit.
    EXPECT_GT (kalvo->flushRequests, 0);
    EXPECT_EQ (kalvo->parameterValue (modeId), 3.0);
    gui->destroy (kalvo->plugin());
}

TEST_F (ClapPluginTest, EditorOpenedAndClosedAgainLeavesNothingBehind)
{
    const auto size = kalvo::test::windowAt (1.0f);
    HostWindow window (size);
    const auto* gui = kalvo->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    const auto parent = clapWindow (window);
    // The list is copied, because registeredDescriptors returns a reference to the live list.
    const auto descriptorsBefore = kalvo->registeredDescriptors();

    // Eight open-and-close cycles. After each destroy and a 50 ms pump, no nested window may
    // remain.
    for (int opening = 0; opening < 8; ++opening)
    {
        ASSERT_TRUE (gui->create (kalvo->plugin(), CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE (gui->set_parent (kalvo->plugin(), &parent));
        ASSERT_TRUE (gui->show (kalvo->plugin()));
        kalvo->pumpFor (100);
        EXPECT_FALSE (kalvo::test::nestedWindowSizes (window.handle()).empty());
        gui->destroy (kalvo->plugin());
        kalvo->pumpFor (50);
        EXPECT_TRUE (kalvo::test::nestedWindowSizes (window.handle()).empty()) << "opening " << opening;
    }
    // Every descriptor the editor registered must have been unregistered by the end.
    EXPECT_EQ (kalvo->registeredDescriptors(), descriptorsBefore);
}
} // namespace
