// SPDX-License-Identifier: AGPL-3.0-or-later
// The host tests' view of native windows in the Windows build, through the Win32 API: the
// click the Linux build sends through the X server (NativeWindows.cpp), as window messages.
#include "NativeWindows.h"

#include <windows.h>

namespace kalvo::test
{
namespace
{
WindowSize clientSize (HWND window)
{
    RECT area {};
    GetClientRect (window, &area);
    return { static_cast<int> (area.right - area.left), static_cast<int> (area.bottom - area.top) };
}

/** The first window of the given size anywhere below the parent (EnumChildWindows descends
    into children's children). */
HWND findNestedWindow (HWND parent, WindowSize size)
{
    struct Search
    {
        WindowSize size;
        HWND found = nullptr;
    } search { size };

    EnumChildWindows (
        parent,
        [] (HWND child, LPARAM context) -> BOOL
        {
            auto& s = *reinterpret_cast<Search*> (context);
            if (clientSize (child) != s.size)
                return TRUE;

            s.found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM> (&search));

    return search.found;
}
} // namespace

bool clickInNestedWindow (void* nativeWindowHandle, WindowSize size, int x, int y)
{
    const auto window = findNestedWindow (static_cast<HWND> (nativeWindowHandle), size);

    if (window == nullptr)
        return false;

    const auto where = static_cast<LPARAM> (MAKELPARAM (x, y));
    PostMessageW (window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW (window, WM_LBUTTONUP, 0, where);
    return true;
}
} // namespace kalvo::test
