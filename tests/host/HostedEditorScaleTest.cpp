// SPDX-License-Identifier: AGPL-3.0-or-later
// The plug-ins' editors at the scales hosts give them, through JUCE's own hosting: the scale a
// VST3 host sends as the view's content scale and an LV2 host as ui:scaleFactor, when the
// editor opens and while it is open (a window moved to a screen with another scale).
// With KALVO_EDITOR_CAPTURES naming a folder, each settled picture is written there as
// FORMAT-CASE-STEP-xSCALE.png, for tests/scale/test_editor_scale.py to hold against the art.
#include "EditorCaptures.h"
#include "HostedPlugin.h"
#include "NativeWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using kalvo::test::windowAt;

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

    for (size_t step = 0; step < scaleCase.scales.size(); ++step)
    {
        const auto scale = scaleCase.scales[step];
        SCOPED_TRACE (testing::Message() << "step " << step << ", scale " << scale);

        if (step > 0)
            editor->setScaleFactor (scale);

        const auto size = windowAt (scale);
        const auto picture = kalvo::test::settledPicture (
            [&] { return editor->getPeer() != nullptr ? editor->getPeer()->getNativeHandle() : nullptr; }, size,
            [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); });
        ASSERT_TRUE (picture.has_value()) << "no settled window of " << size.width << " by " << size.height << "; there are "
                                          << kalvo::test::listSizes (kalvo::test::nestedWindowSizes (editor->getPeer()->getNativeHandle()));

        // Nothing the plug-in put in the host's window is larger than its editor.
        for (const auto& nested : kalvo::test::nestedWindowSizes (editor->getPeer()->getNativeHandle()))
            EXPECT_TRUE (nested.width <= size.width && nested.height <= size.height)
                << nested.width << " by " << nested.height << " inside an editor of " << size.width << " by " << size.height;

        kalvo::test::keepCapture (*picture, plugin.name, scaleCase.name, (int) step, scale);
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
