// SPDX-License-Identifier: AGPL-3.0-or-later
#include "NativeWindows.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace kalvo::test
{
namespace
{
struct NestedWindow
{
    Window window;
    WindowSize size;
};

void collectNestedWindows (Display& display, Window window, std::vector<NestedWindow>& found)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    if (XQueryTree (&display, window, &root, &parent, &children, &numChildren) == 0)
        return;

    const std::unique_ptr<Window, decltype (&XFree)> ownedChildren (children, &XFree);

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (&display, children[i], &attributes) != 0)
            found.push_back ({ children[i], { attributes.width, attributes.height } });

        collectNestedWindows (display, children[i], found);
    }
}

using DisplayPtr = std::unique_ptr<Display, decltype (&XCloseDisplay)>;

std::vector<NestedWindow> nestedWindows (Display* display, void* nativeWindowHandle)
{
    std::vector<NestedWindow> found;

    if (display != nullptr && nativeWindowHandle != nullptr)
        collectNestedWindows (*display, static_cast<Window> (reinterpret_cast<std::uintptr_t> (nativeWindowHandle)), found);

    return found;
}

} // namespace

std::vector<WindowSize> nestedWindowSizes (void* nativeWindowHandle)
{
    const DisplayPtr display (XOpenDisplay (nullptr), &XCloseDisplay);
    std::vector<WindowSize> sizes;

    for (const auto& nested : nestedWindows (display.get(), nativeWindowHandle))
        sizes.push_back (nested.size);

    return sizes;
}

bool clickInNestedWindow (void* nativeWindowHandle, WindowSize size, int x, int y)
{
    const DisplayPtr display (XOpenDisplay (nullptr), &XCloseDisplay);
    const auto windows = nestedWindows (display.get(), nativeWindowHandle);

    // The innermost window of the size is the plug-in's own; the ones around it are the host's.
    for (auto nested = windows.rbegin(); nested != windows.rend(); ++nested)
    {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;

        if (nested->size != size
            || XTranslateCoordinates (display.get(), nested->window, DefaultRootWindow (display.get()), x, y, &rootX, &rootY, &child) == 0)
            continue;

        // The pointer really moves there (through the XTEST extension), and the click goes to
        // the plug-in's window, which the host's windows around it would otherwise receive.
        // Sanitizer runtimes preloaded into this host (scripts/test.sh) stay out of xdotool.
        const auto window = std::to_string (nested->window);
        const auto command = "env -u LD_PRELOAD xdotool mousemove --sync " + std::to_string (rootX) + " " + std::to_string (rootY)
                             + " click --window " + window + " 1";
        return std::system (command.c_str()) == 0;
    }

    return false;
}
} // namespace kalvo::test
