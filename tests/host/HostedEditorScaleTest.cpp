// SPDX-License-Identifier: AGPL-3.0-or-later
// The plug-ins' editors at the scales hosts give them, through JUCE's own hosting: the scale a
// VST3 host sends as the view's content scale and an LV2 host as ui:scaleFactor, when the
// editor opens and while it is open (a window moved to a screen with another scale).
// With KALVO_EDITOR_CAPTURES naming a folder, each settled picture is written there as
// FORMAT-CASE-STEP-xSCALE.png, for tests/scale/test_editor_scale.py to hold against the art.
#include "HostedPlugin.h"
#include "lookandfeel/Geometry.h"
#include "NativeWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using kalvo::geometry::windowHeight;
using kalvo::geometry::windowWidth;
// How long a window may take to reach its size and settle, polled in steps; a picture is
// settled once two in a row are the same, and not blank.
constexpr int patienceMs = 5000;
constexpr int stepMs = 100;

struct ScaleCase
{
    const char* name;
    // The scales the host gives in turn, the first before the editor opens.
    std::vector<float> scales;
};

struct EditorScaleCase
{
    kalvo::test::HostedPlugin plugin;
    ScaleCase scaleCase;

    friend void PrintTo (const EditorScaleCase& c, std::ostream* os) { *os << c.plugin.name << " " << c.scaleCase.name; }
};

/** The window a scale gives: the editor's size times the scale, to the nearest whole pixel, as
    the editor's own cached layers are. */
kalvo::test::WindowSize windowAt (float scale)
{
    return { (int) std::lround (windowWidth * scale), (int) std::lround (windowHeight * scale) };
}

std::string listSizes (const std::vector<kalvo::test::WindowSize>& sizes)
{
    std::string text;

    for (const auto& size : sizes)
        text += std::to_string (size.width) + " by " + std::to_string (size.height) + ", ";

    return text;
}

/** One colour all over: what a window shows before the editor has drawn into it. */
bool isBlank (const kalvo::test::WindowPicture& picture)
{
    return std::all_of (picture.pixels.begin(), picture.pixels.end(), [&] (auto pixel) { return pixel == picture.pixels.front(); });
}

/** Pumps the message loop until the editor's window is the size and shows a settled picture. */
std::optional<kalvo::test::WindowPicture> settledPicture (juce::AudioProcessorEditor& editor, kalvo::test::WindowSize size)
{
    std::optional<kalvo::test::WindowPicture> previous;

    for (int waited = 0; waited < patienceMs; waited += stepMs)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs);

        if (auto* peer = editor.getPeer())
        {
            auto picture = kalvo::test::captureNestedWindow (peer->getNativeHandle(), size);

            const auto blank = picture.has_value() && isBlank (*picture);

            if (picture.has_value() && ! blank && previous.has_value() && picture->pixels == previous->pixels)
                return picture;

            // JUCE's LV2 host sometimes leaves the window it embeds the plug-in's in at 1 by 1
            // (in about one opening in eight here, and more often on a busy machine), which hides
            // the editor; the test sizes it as the host means to.
            if (blank)
                kalvo::test::growHostWindowsAround (peer->getNativeHandle(), size);

            previous = std::move (picture);
        }
    }

    return std::nullopt;
}

void writePicture (const kalvo::test::WindowPicture& picture, const juce::File& file)
{
    juce::Image image (juce::Image::RGB, picture.size.width, picture.size.height, false);

    for (int y = 0; y < picture.size.height; ++y)
        for (int x = 0; x < picture.size.width; ++x)
            image.setPixelAt (x, y, juce::Colour (0xff000000u | picture.pixels[(size_t) (y * picture.size.width + x)]));

    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

class HostedEditorScaleTest : public testing::TestWithParam<EditorScaleCase>
{
};

TEST_P (HostedEditorScaleTest, EditorWindowIsTheEditorAtTheHostsScale)
{
    const auto& [plugin, scaleCase] = GetParam();
    auto format = plugin.makeFormat();
    const auto description = kalvo::test::describe (*format, plugin.bundle);
    ASSERT_TRUE (description.has_value());
    const auto instance = kalvo::test::instantiate (*format, *description);
    ASSERT_NE (instance, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setScaleFactor (scaleCase.scales.front());
    editor->addToDesktop (0);
    editor->setVisible (true);

    const auto captures = juce::SystemStats::getEnvironmentVariable ("KALVO_EDITOR_CAPTURES", {});

    for (size_t step = 0; step < scaleCase.scales.size(); ++step)
    {
        const auto scale = scaleCase.scales[step];
        SCOPED_TRACE (testing::Message() << "step " << step << ", scale " << scale);

        if (step > 0)
            editor->setScaleFactor (scale);

        const auto size = windowAt (scale);
        const auto picture = settledPicture (*editor, size);
        ASSERT_TRUE (picture.has_value()) << "no settled window of " << size.width << " by " << size.height << "; there are "
                                          << listSizes (kalvo::test::nestedWindowSizes (editor->getPeer()->getNativeHandle()));

        // Nothing the plug-in put in the host's window is larger than its editor.
        for (const auto& nested : kalvo::test::nestedWindowSizes (editor->getPeer()->getNativeHandle()))
            EXPECT_TRUE (nested.width <= size.width && nested.height <= size.height)
                << nested.width << " by " << nested.height << " inside an editor of " << size.width << " by " << size.height;

        if (captures.isNotEmpty())
            writePicture (*picture, juce::File (captures).getChildFile (juce::String (plugin.name) + "-" + scaleCase.name + "-"
                                                                       + juce::String ((int) step) + "-x" + juce::String (scale) + ".png"));
    }

    editor.reset();
}

const ScaleCase scaleCases[] = {
    { "opened_at_1", { 1.0f } },
    { "opened_at_1_25", { 1.25f } },
    { "opened_at_1_5", { 1.5f } },
    { "opened_at_2", { 2.0f } },
    // A window moved between screens while open, through every scale and back.
    { "rescaled_while_open", { 1.0f, 1.5f, 2.0f, 1.25f, 1.0f } },
};

std::vector<EditorScaleCase> allCases()
{
    std::vector<EditorScaleCase> cases;

    for (const auto& plugin : { kalvo::test::builtVst3(), kalvo::test::builtLv2() })
        for (const auto& scaleCase : scaleCases)
            cases.push_back ({ plugin, scaleCase });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (
    Hosts,
    HostedEditorScaleTest,
    testing::ValuesIn (allCases()),
    [] (const auto& testInfo) { return std::string (testInfo.param.plugin.name) + "_" + testInfo.param.scaleCase.name; });
} // namespace
