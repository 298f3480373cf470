// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <X11/Xlib.h>

namespace kalvo::test
{
/** A desktop's window manager creates the protocol atoms that JUCE's windows name but only
    look up; on a bare virtual display they are missing and X refuses the first window. A
    test executable creates them before JUCE (its own or a plug-in's) opens the display, and
    keeps the connection open so the server cannot reset and forget them. Without a display
    it does nothing. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
        if (display == nullptr)
            return;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    Display* display = XOpenDisplay (nullptr);
};
} // namespace kalvo::test
