// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

// The main thread runs JUCE's message loop, as a host's does, and the tests run beside it:
// whatever a test hands to the message thread runs among its timers and async callbacks.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;

    int result = 1;
    std::thread tests ([&result]
                       {
                           result = RUN_ALL_TESTS();
                           juce::MessageManager::getInstance()->stopDispatchLoop();
                       });

    juce::MessageManager::getInstance()->runDispatchLoop();
    tests.join();
    return result;
}
