// SPDX-License-Identifier: AGPL-3.0-or-later
#include "NativeWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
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
    Window parent;
    WindowSize size;
    bool viewable;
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
            found.push_back ({ children[i], window, { attributes.width, attributes.height }, attributes.map_state == IsViewable });

        collectNestedWindows (display, children[i], found);
    }
}

using DisplayPtr = std::unique_ptr<Display, decltype (&XCloseDisplay)>;

Window windowOf (void* nativeWindowHandle)
{
    return static_cast<Window> (reinterpret_cast<std::uintptr_t> (nativeWindowHandle));
}

std::vector<NestedWindow> nestedWindows (Display* display, void* nativeWindowHandle)
{
    std::vector<NestedWindow> found;

    if (display != nullptr && nativeWindowHandle != nullptr)
        collectNestedWindows (*display, windowOf (nativeWindowHandle), found);

    return found;
}

/** The innermost of the shown nested windows of the given size: the plug-in's own, inside the
    host's. A window the plug-in no longer shows may linger at the same size. */
const NestedWindow* innermost (const std::vector<NestedWindow>& windows, WindowSize size)
{
    for (auto nested = windows.rbegin(); nested != windows.rend(); ++nested)
        if (nested->size == size && nested->viewable)
            return &*nested;

    return nullptr;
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

std::optional<WindowPicture> captureNestedWindow (void* nativeWindowHandle, WindowSize size)
{
    const DisplayPtr display (XOpenDisplay (nullptr), &XCloseDisplay);
    const auto windows = nestedWindows (display.get(), nativeWindowHandle);
    const auto* window = innermost (windows, size);

    if (window == nullptr)
        return std::nullopt;

    // The screen's pixels where the window lies, as a user sees them; a window's own contents
    // cannot be read while any of its parents clip it.
    const auto root = DefaultRootWindow (display.get());
    int left = 0;
    int top = 0;
    Window child = 0;

    XWindowAttributes screen {};

    // Reading beyond the screen is an X error, which ends the program.
    if (XTranslateCoordinates (display.get(), window->window, root, 0, 0, &left, &top, &child) == 0
        || XGetWindowAttributes (display.get(), root, &screen) == 0
        || left < 0 || top < 0 || left + size.width > screen.width || top + size.height > screen.height)
        return std::nullopt;

    // XDestroyImage and XGetPixel are macros.
    const auto destroyImage = [] (XImage* image) { XDestroyImage (image); };
    const std::unique_ptr<XImage, decltype (destroyImage)> image (
        XGetImage (display.get(), root, left, top, (unsigned int) size.width, (unsigned int) size.height, AllPlanes, ZPixmap),
        destroyImage);

    if (image == nullptr)
        return std::nullopt;

    WindowPicture picture { size, {} };
    picture.pixels.reserve ((size_t) size.width * (size_t) size.height);

    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            picture.pixels.push_back ((std::uint32_t) XGetPixel (image.get(), x, y) & 0xffffffu);

    return picture;
}

bool growHostWindowsAround (void* nativeWindowHandle, WindowSize size)
{
    const DisplayPtr display (XOpenDisplay (nullptr), &XCloseDisplay);
    const auto windows = nestedWindows (display.get(), nativeWindowHandle);
    auto grown = false;

    for (const auto& nested : windows)
        for (const auto& parent : windows)
            if (nested.size == size && parent.window == nested.parent
                && (parent.size.width < size.width || parent.size.height < size.height))
            {
                XResizeWindow (display.get(), parent.window, (unsigned int) size.width, (unsigned int) size.height);
                grown = true;
            }

    XSync (display.get(), False);
    return grown;
}

bool clickInNestedWindow (void* nativeWindowHandle, WindowSize size, int x, int y)
{
    const DisplayPtr display (XOpenDisplay (nullptr), &XCloseDisplay);
    const auto windows = nestedWindows (display.get(), nativeWindowHandle);

    const auto* nested = innermost (windows, size);
    int rootX = 0;
    int rootY = 0;
    Window child = 0;

    if (nested == nullptr
        || XTranslateCoordinates (display.get(), nested->window, DefaultRootWindow (display.get()), x, y, &rootX, &rootY, &child) == 0)
        return false;

    // The pointer really moves there (through the XTEST extension), and the click goes to
    // the plug-in's window, which the host's windows around it would otherwise receive.
    // Sanitizer runtimes preloaded into this host (scripts/test.sh) stay out of xdotool.
    const auto window = std::to_string (nested->window);
    const auto command = "env -u LD_PRELOAD xdotool mousemove --sync " + std::to_string (rootX) + " " + std::to_string (rootY)
                         + " click --window " + window + " 1";
    return std::system (command.c_str()) == 0;
}

bool isMapped (void* nativeWindowHandle)
{
    const DisplayPtr display (XOpenDisplay (nullptr), &XCloseDisplay);
    XWindowAttributes attributes {};
    return display != nullptr
        && XGetWindowAttributes (display.get(), windowOf (nativeWindowHandle), &attributes) != 0
        && attributes.map_state != IsUnmapped;
}
HostWindow::HostWindow (WindowSize size) : display (XOpenDisplay (nullptr))
{
    auto* x = static_cast<Display*> (display);
    if (x == nullptr)
        return;

    // As a host's toolkit does, and as a plug-in's framework leaves to its host: an error on a
    // window that is already gone is logged, not fatal.
    XSetErrorHandler ([] (Display*, XErrorEvent* error)
    {
        std::fprintf (stderr, "X error %d (request %d) on 0x%lx\n", error->error_code, error->request_code, error->resourceid);
        return 0;
    });

    window = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, (unsigned) size.width, (unsigned) size.height, 0, 0, 0);
    XMapWindow (x, window);
    XSync (x, False);
}

HostWindow::~HostWindow()
{
    if (auto* x = static_cast<Display*> (display))
    {
        XDestroyWindow (x, window);
        XCloseDisplay (x);
    }
}
} // namespace kalvo::test
