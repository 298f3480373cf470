#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The test thread doubles as JUCE's message thread, as it is in a host.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
