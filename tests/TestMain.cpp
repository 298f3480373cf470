// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if JUCE_LINUX
 // Last: X11's macros must not reach JUCE's headers.
 #include "WindowManagerAtoms.h"
#endif

// The test thread doubles as JUCE's message thread, as it is in a host.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
#if JUCE_LINUX
    const kalvo::test::WindowManagerAtoms atoms;
#endif
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
