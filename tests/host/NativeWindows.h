// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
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

/** What the X server shows of a window: one 0xRRGGBB value per pixel, row by row. */
struct WindowPicture
{
    WindowSize size;
    std::vector<std::uint32_t> pixels;
};

/** The picture of the innermost window of the given size nested below the handle, as the
    screen shows it; nothing when there is no such window or it is not all on the screen. */
std::optional<WindowPicture> captureNestedWindow (void* nativeWindowHandle, WindowSize size);

/** Gives each window nested below the handle that is smaller than a window of the given size
    inside it that size, as its host means to; true when one was smaller. */
bool growHostWindowsAround (void* nativeWindowHandle, WindowSize size);

/** Whether the X server maps the window: shown, or waiting for a window manager to frame and
    place it. */
bool isMapped (void* nativeWindowHandle);

/** Clicks the left mouse button at (x, y) in the first window of the given size nested below
    the handle, as the X server reports a user's click to the program that owns that window.
    False when there is no such window. */
bool clickInNestedWindow (void* nativeWindowHandle, WindowSize size, int x, int y);
/** A mapped top-level X window of a host's own, which a plug-in puts its editor into, as a
    host that is no JUCE application gives one; destroyed with this object. */
class HostWindow
{
public:
    explicit HostWindow (WindowSize size);
    ~HostWindow();
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    /** Null when there is no display. */
    void* handle() const noexcept { return reinterpret_cast<void*> (window); }
    unsigned long id() const noexcept { return window; }

private:
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace kalvo::test
