// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "NativeWindows.h"

#include <functional>
#include <optional>
#include <string>

namespace kalvo::test
{
/** The window a scale gives: the editor's size times the scale, to the nearest whole pixel, as
    the editor's own cached layers are. */
WindowSize windowAt (float scale);

std::string listSizes (const std::vector<WindowSize>& sizes);

/** Runs the host's loop (pump, for the milliseconds it is given) until the editor's window,
    below the native handle the host holds, is the size and shows a settled picture: two in a
    row the same, and not blank. Nothing when it does not within a few seconds. */
std::optional<WindowPicture> settledPicture (const std::function<void*()>& hostWindow, WindowSize size,
                                             const std::function<void (int)>& pump);

/** With KALVO_EDITOR_CAPTURES naming a folder, writes the picture there as
    FORMAT-CASE-STEP-xSCALE.png, for tests/scale/test_editor_scale.py to hold against the art. */
void keepCapture (const WindowPicture& picture, const std::string& format, const std::string& caseName, int step, float scale);
} // namespace kalvo::test
