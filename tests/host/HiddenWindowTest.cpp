// SPDX-License-Identifier: AGPL-3.0-or-later
#include "NativeWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// Long enough for a request to show the window to reach the X server; how long it may take to
// be shown, polled in steps.
constexpr int stepMs = 200;
constexpr int patienceMs = 5000;
} // namespace

// The Standalone's window changes its style while it is built, before it has its content,
// size and place; had the change shown it, a window manager would frame and place it then.
TEST (HiddenWindow, StaysHiddenWhenItsStyleChangesAndIsShownWhenMadeVisible)
{
    juce::DocumentWindow window ("KALVO", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setResizable (true, false);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs);
    EXPECT_FALSE (kalvo::test::isMapped (peer->getNativeHandle()));

    window.setVisible (true);
    for (auto waited = 0; waited < patienceMs && ! kalvo::test::isMapped (peer->getNativeHandle()); waited += stepMs)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs);
    EXPECT_TRUE (kalvo::test::isMapped (peer->getNativeHandle()));
}
