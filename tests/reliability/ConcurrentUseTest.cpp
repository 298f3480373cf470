// SPDX-License-Identifier: AGPL-3.0-or-later
// One processor driven by the three kinds of thread a host brings at once: the audio thread
// processing, the message thread changing and reading parameters and switching the host's
// bypass, and a host thread restoring saved state. The build in build/tsan runs this under ThreadSanitizer.
#include "plugin/state/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using kalvo::params::amountId;
using kalvo::params::modeId;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int messageThreadSteps = 300;

/** Runs a function on the message thread, among its timers, and waits for it. */
template <typename Function>
void onMessageThread (Function&& function)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&]
                                     {
                                         function();
                                         done.signal();
                                     });
    done.wait();
}

juce::MemoryBlock stateBlock (const char* amount, const char* mode)
{
    const auto xml = juce::parseXML (juce::String ("<Parameters><PARAM id=\"AMOUNT\" value=\"") + amount
                                     + "\"/><PARAM id=\"MODE\" value=\"" + mode + "\"/></Parameters>");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

TEST (ConcurrentUseTest, AudioMessageAndStateThreadsShareOneProcessor)
{
    // A host builds and destroys the processor on its message thread.
    std::unique_ptr<HarloAudioProcessor> processor;
    onMessageThread ([&] { processor = std::make_unique<HarloAudioProcessor>(); });
    processor->prepareToPlay (sampleRate, blockSize);

    auto* amount = processor->apvts.getParameter (amountId);
    auto* mode = processor->apvts.getParameter (modeId);
    std::atomic<bool> finished { false };
    std::atomic<int> nonFiniteSamples { 0 };
    // The host's bypass switch: a wrapper keeps it and picks the processor's call by it.
    std::atomic<bool> hostBypass { false };

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, blockSize);
                           juce::MidiBuffer midi;
                           juce::Random noise (1);

                           while (! finished.load())
                           {
                               for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                                   for (int i = 0; i < blockSize; ++i)
                                       buffer.setSample (ch, i, 2.0f * noise.nextFloat() - 1.0f);

                               if (hostBypass.load())
                                   processor->processBlockBypassed (buffer, midi);
                               else
                                   processor->processBlock (buffer, midi);

                               for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                                   for (int i = 0; i < blockSize; ++i)
                                       if (! std::isfinite (buffer.getSample (ch, i)))
                                           ++nonFiniteSamples;
                           }
                       });

    std::thread stateRestore ([&]
                              {
                                  const std::array blocks { stateBlock ("0.25", "2.0"), stateBlock ("0.9", "4.0"), stateBlock ("0.0", "0.0") };

                                  for (size_t i = 0; ! finished.load(); ++i)
                                  {
                                      const auto& block = blocks[i % blocks.size()];
                                      processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
                                      saveState (*processor);
                                  }
                              });

    // The editor is open throughout: its refresh timer reads the level and repaints.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    onMessageThread ([&] { editor.reset (processor->createEditor()); });

    for (int step = 0; step < messageThreadSteps; ++step)
    {
        onMessageThread ([&]
                         {
                             amount->beginChangeGesture();
                             amount->setValueNotifyingHost (static_cast<float> (step % 100) / 99.0f);
                             amount->endChangeGesture();
                             mode->setValueNotifyingHost (static_cast<float> (step % 5) / 4.0f);
                             hostBypass = step % 3 == 0;

                             if (step % 25 == 0)
                             {
                                 juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
                                 juce::Graphics g (image);
                                 editor->paintEntireComponent (g, true);
                             }

                             EXPECT_TRUE (std::isfinite (processor->outputLevel.load (std::memory_order_relaxed)));
                             EXPECT_TRUE (amount->getCurrentValueAsText().isNotEmpty());
                             EXPECT_TRUE (mode->getCurrentValueAsText().isNotEmpty());
                         });

        // Lets the parameter tree's timer flush values to the tree between steps.
        juce::Thread::sleep (2);
    }

    finished = true;
    audio.join();
    stateRestore.join();
    onMessageThread ([&] { editor.reset(); });

    EXPECT_EQ (nonFiniteSamples.load(), 0);

    for (auto* param : processor->getParameters())
    {
        EXPECT_TRUE (std::isfinite (param->getValue()));
        EXPECT_GE (param->getValue(), 0.0f);
        EXPECT_LE (param->getValue(), 1.0f);
    }

    const auto saved = saveState (*processor);
    processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (saveState (*processor), saved);

    onMessageThread ([&] { processor.reset(); });
}
} // namespace
