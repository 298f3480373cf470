#include "NativeWindows.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

namespace kalvo::test
{
namespace
{
void collectNestedSizes (Display& display, Window window, std::vector<WindowSize>& sizes)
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
            sizes.push_back ({ attributes.width, attributes.height });

        collectNestedSizes (display, children[i], sizes);
    }
}
} // namespace

std::vector<WindowSize> nestedWindowSizes (void* nativeWindowHandle)
{
    std::vector<WindowSize> sizes;
    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);

    if (display != nullptr && nativeWindowHandle != nullptr)
        collectNestedSizes (*display, static_cast<Window> (reinterpret_cast<std::uintptr_t> (nativeWindowHandle)), sizes);

    return sizes;
}
} // namespace kalvo::test
