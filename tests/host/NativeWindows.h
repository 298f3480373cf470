// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <vector>

namespace kalvo::test
{
struct WindowSize
{
    int width = 0;
    int height = 0;

    bool operator== (const WindowSize&) const = default;
};

/** The sizes of the X windows nested anywhere below the given native window handle: how a
    host can see that a plug-in really put its own window into the one it was given. */
std::vector<WindowSize> nestedWindowSizes (void* nativeWindowHandle);

/** Clicks the left mouse button at (x, y) in the first window of the given size nested below
    the handle, as the X server reports a user's click to the program that owns that window.
    False when there is no such window. */
bool clickInNestedWindow (void* nativeWindowHandle, WindowSize size, int x, int y);
} // namespace kalvo::test
