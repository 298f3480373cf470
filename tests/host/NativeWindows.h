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
} // namespace kalvo::test
