// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EditorCaptures.h"

#include "lookandfeel/Geometry.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace kalvo::test
{
namespace
{
// How long a window may take to reach its size and settle, polled in steps.
constexpr int patienceMs = 5000;
constexpr int stepMs = 100;

/** One colour all over: what a window shows before the editor has drawn into it. */
bool isBlank (const WindowPicture& picture)
{
    return std::all_of (picture.pixels.begin(), picture.pixels.end(), [&] (auto pixel) { return pixel == picture.pixels.front(); });
}
} // namespace

WindowSize windowAt (float scale)
{
    return { (int) std::lround (geometry::windowWidth * scale), (int) std::lround (geometry::windowHeight * scale) };
}

std::string listSizes (const std::vector<WindowSize>& sizes)
{
    std::string text;
    for (const auto& size : sizes)
        text += std::to_string (size.width) + " by " + std::to_string (size.height) + ", ";
    return text;
}

std::optional<WindowPicture> settledPicture (const std::function<void*()>& hostWindow, WindowSize size,
                                             const std::function<void (int)>& pump)
{
    std::optional<WindowPicture> previous;

    for (int waited = 0; waited < patienceMs; waited += stepMs)
    {
        pump (stepMs);

        if (auto* handle = hostWindow())
        {
            auto picture = captureNestedWindow (handle, size);
            const auto blank = picture.has_value() && isBlank (*picture);

            if (picture.has_value() && ! blank && previous.has_value() && picture->pixels == previous->pixels)
                return picture;

            // JUCE's LV2 host sometimes leaves the window it embeds the plug-in's in at 1 by 1
            // (in about one opening in eight here, and more often on a busy machine), which hides
            // the editor; the test sizes it as the host means to.
            if (blank)
                growHostWindowsAround (handle, size);

            previous = std::move (picture);
        }
    }

    return std::nullopt;
}

void keepCapture (const WindowPicture& picture, const std::string& format, const std::string& caseName, int step, float scale)
{
    const auto captures = juce::SystemStats::getEnvironmentVariable ("KALVO_EDITOR_CAPTURES", {});
    if (captures.isEmpty())
        return;

    juce::Image image (juce::Image::RGB, picture.size.width, picture.size.height, false);
    for (int y = 0; y < picture.size.height; ++y)
        for (int x = 0; x < picture.size.width; ++x)
            image.setPixelAt (x, y, juce::Colour (0xff000000u | picture.pixels[(size_t) (y * picture.size.width + x)]));

    const auto file = juce::File (captures).getChildFile (format + "-" + caseName + "-" + std::to_string (step) + "-x"
                                                          + juce::String (scale).toStdString() + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}
} // namespace kalvo::test
