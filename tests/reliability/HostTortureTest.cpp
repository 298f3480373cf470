// SPDX-License-Identifier: AGPL-3.0-or-later
// What a careless or hostile host does to the built VST3 and LV2, through JUCE's own hosting:
// repeated opening, every common rate and odd block sizes, re-preparing without a release,
// dense automation, parameters and state changed while the audio thread runs, and the editor
// opened and destroyed while it runs.
#include "../host/HostedPlugin.h"
#include "../host/NativeWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
struct HostedFormat
{
    kalvo::test::HostedPlugin plugin;
    // JUCE's VST3 host takes the message manager lock itself to restore state from another
    // thread; its LV2 host must be called on the message thread, concurrently with audio.
    bool restoresOffMessageThread;
    // A VST3 host must not send more samples than it prepared; KALVO's VST3 refuses such a
    // block with silence, while its LV2 processes it.
    bool silencesBlocksLongerThanPrepared;

    friend void PrintTo (const HostedFormat& f, std::ostream* os) { *os << f.plugin.name; }
};

constexpr std::array sampleRates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
constexpr std::array blockSizes { 512, 1, 64, 3, 4096, 2, 1024, 511 };
constexpr int preparedBlockSize = 4096;
constexpr int oversizedBlock = 2 * preparedBlockSize;
constexpr int openings = 6;
constexpr int automationInterval = 32;
constexpr int automationSteps = 300;
constexpr int messageThreadSteps = 200;
constexpr int editorOpenings = 8;
// Enough quick openings for a message posted by one window to arrive after it is gone.
constexpr int quickEditorOpenings = 100;
constexpr int quickEditorOpenMilliseconds = 5;

void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);
}

int countNonFinite (const juce::AudioBuffer<float>& buffer)
{
    int count = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;

    return count;
}

/** Processes a block of noise of the given length and counts the non-finite samples out. */
int processNoise (juce::AudioPluginInstance& instance, int numSamples, juce::Random& random)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    fillWithNoise (buffer, random);
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
    return countNonFinite (buffer);
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

void restoreState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& block)
{
    instance.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** The host's two automatable parameters, "Amount" and "Mode". */
std::pair<juce::AudioProcessorParameter*, juce::AudioProcessorParameter*> amountAndMode (juce::AudioPluginInstance& instance)
{
    return { kalvo::test::findParameter (instance, "Amount"), kalvo::test::findParameter (instance, "Mode") };
}

/** An audio thread that processes blocks of noise through the instance until stopped. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& instance)
        : thread ([this, &instance]
                  {
                      juce::Random noise (3);

                      while (! finished.load())
                          nonFiniteSamples += processNoise (instance, 256, noise);
                  })
    {
    }

    ~AudioThread() { stop(); }

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    /** Stops the thread and answers how many non-finite samples it saw come out. */
    int stop()
    {
        finished = true;

        if (thread.joinable())
            thread.join();

        return nonFiniteSamples.load();
    }

private:
    std::atomic<bool> finished { false };
    std::atomic<int> nonFiniteSamples { 0 };
    std::thread thread;
};

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void setValueAsHost (juce::AudioProcessorParameter& param, float value)
{
    param.beginChangeGesture();
    param.setValueNotifyingHost (value);
    param.endChangeGesture();
}

class HostTortureTest : public testing::TestWithParam<HostedFormat>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& hostFormat)
    {
        const auto description = kalvo::test::describe (hostFormat, GetParam().plugin.bundle);
        return description.has_value() ? kalvo::test::instantiate (hostFormat, *description) : nullptr;
    }

    std::unique_ptr<juce::AudioPluginFormat> format = GetParam().plugin.makeFormat();
    juce::Random random { 7 };
};

TEST_P (HostTortureTest, OpensAndClosesColdAndWarm)
{
    const auto openProcessAndClose = [this] (juce::AudioPluginFormat& from)
    {
        const auto instance = load (from);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 256);
        EXPECT_EQ (processNoise (*instance, 256, random), 0);
        instance->releaseResources();
    };

    // Cold: nothing of the plug-in is loaded and the host itself starts afresh each time.
    for (int i = 0; i < openings; ++i)
        openProcessAndClose (*GetParam().plugin.makeFormat());

    // Warm: another instance keeps the binary loaded.
    const auto resident = load (*format);
    ASSERT_NE (resident, nullptr);

    for (int i = 0; i < openings; ++i)
        openProcessAndClose (*format);
}

TEST_P (HostTortureTest, NoiseAtEveryRateAndBlockSizeGivesFiniteOutput)
{
    const auto instance = load (*format);
    ASSERT_NE (instance, nullptr);
    const auto [amount, mode] = amountAndMode (*instance);
    ASSERT_NE (amount, nullptr);
    setValueAsHost (*amount, 1.0f);
    setValueAsHost (*mode, 1.0f);

    for (const auto rate : sampleRates)
    {
        instance->prepareToPlay (rate, preparedBlockSize);

        for (const auto size : blockSizes)
            EXPECT_EQ (processNoise (*instance, size, random), 0) << rate << " Hz, block " << size;

        instance->releaseResources();
    }
}

TEST_P (HostTortureTest, ABlockLargerThanPreparedIsProcessedOrSilenced)
{
    const auto instance = load (*format);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, preparedBlockSize);
    EXPECT_EQ (processNoise (*instance, 64, random), 0);

    juce::AudioBuffer<float> oversized (2, oversizedBlock);
    fillWithNoise (oversized, random);
    juce::MidiBuffer midi;
    instance->processBlock (oversized, midi);
    EXPECT_EQ (countNonFinite (oversized), 0);

    // At the default, dry amount the noise comes through unless the block is refused.
    const auto level = oversized.getRMSLevel (0, 0, oversizedBlock);

    if (GetParam().silencesBlocksLongerThanPrepared)
        EXPECT_EQ (oversized.getMagnitude (0, oversizedBlock), 0.0f);
    else
        EXPECT_GT (level, 0.1f);

    // Blocks of the promised size are processed as before.
    juce::AudioBuffer<float> after (2, preparedBlockSize);
    fillWithNoise (after, random);
    instance->processBlock (after, midi);
    EXPECT_EQ (countNonFinite (after), 0);
    EXPECT_GT (after.getRMSLevel (0, 0, preparedBlockSize), 0.1f);
}

TEST_P (HostTortureTest, RePreparesAtANewRateWithoutReleasing)
{
    const auto instance = load (*format);
    ASSERT_NE (instance, nullptr);

    for (const auto rate : { 44100.0, 96000.0, 22050.0, 192000.0 })
    {
        instance->prepareToPlay (rate, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        // At the default, dry amount the noise must come through, not be silenced.
        for (int block = 0; block < 4; ++block)
        {
            fillWithNoise (buffer, random);
            instance->processBlock (buffer, midi);
            EXPECT_EQ (countNonFinite (buffer), 0) << rate;
        }

        EXPECT_GT (buffer.getRMSLevel (0, 0, buffer.getNumSamples()), 0.1f) << rate;
    }
}

TEST_P (HostTortureTest, AutomatesBothParametersEvery32Samples)
{
    const auto instance = load (*format);
    ASSERT_NE (instance, nullptr);
    const auto [amount, mode] = amountAndMode (*instance);
    ASSERT_NE (amount, nullptr);
    instance->prepareToPlay (48000.0, 512);

    for (int step = 0; step < automationSteps; ++step)
    {
        setValueAsHost (*amount, static_cast<float> (step % 50) / 49.0f);
        setValueAsHost (*mode, static_cast<float> ((step / 7) % 5) / 4.0f);
        ASSERT_EQ (processNoise (*instance, automationInterval, random), 0) << "step " << step;
    }
}

TEST_P (HostTortureTest, ParametersAndStateChangeWhileTheAudioThreadRuns)
{
    const auto instance = load (*format);
    ASSERT_NE (instance, nullptr);
    const auto [amount, mode] = amountAndMode (*instance);
    ASSERT_NE (amount, nullptr);
    instance->prepareToPlay (44100.0, 256);

    // States as the host would have saved them; LV2 parameters reach the plug-in with a block.
    std::vector<juce::MemoryBlock> states;

    for (const auto& [amountValue, modeValue] : { std::pair { 0.25f, 0.5f }, std::pair { 1.0f, 1.0f }, std::pair { 0.0f, 0.0f } })
    {
        setValueAsHost (*amount, amountValue);
        setValueAsHost (*mode, modeValue);
        processNoise (*instance, 256, random);
        states.push_back (saveState (*instance));
    }

    std::atomic<bool> keepRestoring { true };
    std::atomic<bool> restoresStopped { ! GetParam().restoresOffMessageThread };
    AudioThread audio (*instance);
    std::thread stateRestore;

    if (GetParam().restoresOffMessageThread)
        stateRestore = std::thread ([&]
                                    {
                                        for (size_t i = 0; keepRestoring.load(); ++i)
                                            restoreState (*instance, states[i % states.size()]);

                                        restoresStopped = true;
                                    });

    for (int step = 0; step < messageThreadSteps; ++step)
    {
        setValueAsHost (*amount, static_cast<float> (step % 20) / 19.0f);
        setValueAsHost (*mode, static_cast<float> (step % 5) / 4.0f);
        EXPECT_TRUE (amount->getCurrentValueAsText().isNotEmpty());
        EXPECT_GE (mode->getValue(), 0.0f);

        if (! GetParam().restoresOffMessageThread)
            restoreState (*instance, states[static_cast<size_t> (step) % states.size()]);

        // Serves the message manager lock the other thread may be waiting for.
        runMessageLoop (1);
    }

    EXPECT_EQ (audio.stop(), 0);
    keepRestoring = false;

    // The last restore may still wait for the message manager lock.
    while (! restoresStopped.load())
        runMessageLoop (1);

    if (stateRestore.joinable())
        stateRestore.join();

    for (auto* param : instance->getParameters())
    {
        EXPECT_GE (param->getValue(), 0.0f);
        EXPECT_LE (param->getValue(), 1.0f);
    }

    const auto saved = saveState (*instance);
    restoreState (*instance, saved);
    processNoise (*instance, 256, random);
    EXPECT_EQ (saveState (*instance), saved);
}

TEST_P (HostTortureTest, EditorOpensAndClosesWhileTheAudioThreadRuns)
{
    const auto instance = load (*format);
    ASSERT_NE (instance, nullptr);
    const auto [amount, mode] = amountAndMode (*instance);
    ASSERT_NE (amount, nullptr);
    instance->prepareToPlay (48000.0, 256);

    AudioThread audio (*instance);

    for (int opening = 0; opening < editorOpenings; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The editor's timer and listeners run while the host moves the parameters.
        for (int step = 0; step < 5; ++step)
        {
            setValueAsHost (*amount, static_cast<float> ((opening + step) % 7) / 6.0f);
            setValueAsHost (*mode, static_cast<float> ((opening + step) % 5) / 4.0f);
            runMessageLoop (20);
        }

        EXPECT_EQ (editor->getWidth(), 405);
        EXPECT_EQ (editor->getHeight(), 540);
        ASSERT_NE (editor->getPeer(), nullptr);
        const auto nested = kalvo::test::nestedWindowSizes (editor->getPeer()->getNativeHandle());
        EXPECT_NE (std::find (nested.begin(), nested.end(), kalvo::test::WindowSize { 405, 540 }), nested.end())
            << "the plug-in's own 405x540 window is not inside the host's, opening " << opening;

        // Sometimes the host destroys the editor at once, sometimes after events are served.
        editor.reset();

        if (opening % 2 == 0)
            runMessageLoop (10);
    }

    EXPECT_EQ (audio.stop(), 0);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}

// A host that closes the editor right after its window is configured must not be sent a
// message for the window it just deleted.
TEST_P (HostTortureTest, EditorClosedRightAfterOpeningLeavesNoMessageForTheDeletedWindow)
{
    const auto instance = load (*format);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);

    AudioThread audio (*instance);

    for (int opening = 0; opening < quickEditorOpenings; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoop (quickEditorOpenMilliseconds);
        editor.reset();

        // Serves what the closed window left in the queue.
        if (opening % 2 == 0)
            runMessageLoop (quickEditorOpenMilliseconds / 3);
    }

    runMessageLoop (quickEditorOpenMilliseconds);
    EXPECT_EQ (audio.stop(), 0);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    Formats,
    HostTortureTest,
    testing::Values (HostedFormat { kalvo::test::builtVst3(), true, true },
                     HostedFormat { kalvo::test::builtLv2(), false, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.plugin.name); });
} // namespace
