// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EngineTestHelpers.h"
#include "lookandfeel/ComponentProperties.h"
#include "lookandfeel/Geometry.h"
#include "plugin/PluginEditor.h"

#include <gtest/gtest.h>

// Exposes the editor's child controls, lens rectangle, look-and-feel, background cache and timer
// callback by reference. It holds the editor by reference, so it must not outlive the editor it
// was built on.
struct HarloAudioProcessorEditorTestAccess
{
    explicit HarloAudioProcessorEditorTestAccess (HarloAudioProcessorEditor& e) : editor (e) {}

    kalvo::DotScale& dotScale() { return editor.dotScale; }
    juce::Slider& knob() { return editor.amountKnob; }
    // The index is a position in the editor's mode button list: 0 to 4 stand for VOC, PERC, BASS,
    // PAD and EXTRA, and the layout test checks that each button's mode property matches its
    // position.
    juce::TextButton& button (int index) { return *editor.modeButtons()[static_cast<size_t> (index)]; }
    juce::Rectangle<int> lensArea() const { return editor.lensArea; }
    kalvo::KalvoLookAndFeel& lnf() { return editor.lnf; }
    const juce::Image& backgroundCache() const { return editor.backgroundCache; }
    // Calls the timer callback directly, so each call is exactly one timer step, however much real
    // time passes; the level tests count these steps.
    void tick() { editor.timerCallback(); }

    HarloAudioProcessorEditor& editor;
};

namespace
{
using kalvo::params::amountId;
using kalvo::params::modeId;
using namespace kalvo::test;
using Access = HarloAudioProcessorEditorTestAccess;

// The processor returns a raw editor pointer, and wrapping it gives the test sole ownership. The
// editor is then destroyed when the pointer is reset or leaves scope, and the lifetime test uses
// this to choose when that happens.
std::unique_ptr<HarloAudioProcessorEditor> openEditor (HarloAudioProcessor& processor)
{
    return std::unique_ptr<HarloAudioProcessorEditor> (dynamic_cast<HarloAudioProcessorEditor*> (processor.createEditor()));
}

// Paints into a fresh, cleared image whose pixel size is the component size times the scale, with
// a matching transform, as a high-density screen would draw it. At scale 2 a 405 by 540 editor
// gives an 810 by 1080 image, and the paint test expects the background cache to follow that size.
juce::Image paintAtScale (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (component.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (component.getHeight()) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

/** Counts the gestures and value changes a parameter reports to the host. */
struct ParameterListener final : juce::AudioProcessorParameter::Listener
{
    // The parameter index and the new value are ignored; these tests only count how many
    // notifications arrive.
    void parameterValueChanged (int, float) override { ++changes; }
    // Only gesture starts are counted, so one begin and end pair adds one.
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }
    int changes = 0, gestures = 0;
};

// Pins every child's rectangle at the default window size. EXTRA sits at y 431, halfway between
// the rows at 408 and 454, and between the two button columns at x 77 and 252.
TEST (EditorLayoutTest, BoundsAtTheFixedSize)
{
    HarloAudioProcessor processor;
    const auto editor = openEditor (processor);
    Access access (*editor);

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, kalvo::geometry::windowWidth, kalvo::geometry::windowHeight));
    EXPECT_EQ (access.dotScale().getBounds(), juce::Rectangle<int> (62, 128, 281, 281));
    EXPECT_EQ (access.knob().getBounds(), juce::Rectangle<int> (90, 156, 225, 225));

    const std::array<juce::Rectangle<int>, 5> buttons { { { 77, 408, 76, 38 }, { 77, 454, 76, 38 }, { 252, 408, 76, 38 }, { 252, 454, 76, 38 }, { 164, 431, 76, 38 } } };
    const juce::StringArray texts { "VOC", "PERC", "BASS", "PAD", "EXTRA" };
    for (int index = 0; index < 5; ++index)
    {
        // The button's text is streamed into the failure message, so a wrong rectangle names the
        // button it belongs to.
        EXPECT_EQ (access.button (index).getBounds(), buttons[static_cast<size_t> (index)]) << texts[index];
        EXPECT_EQ (access.button (index).getButtonText(), texts[index]);
        // Button i must carry mode i as a property, so the position in the list and the mode value
        // agree.
        EXPECT_EQ (static_cast<int> (access.button (index).getProperties()[kalvo::properties::mode]), index);
    }

    EXPECT_EQ (access.lensArea(), juce::Rectangle<int> (21, 21, 182, 182));
    // An opaque editor paints every one of its pixels itself, so nothing behind it needs painting.
    EXPECT_TRUE (editor->isOpaque());
    // Front to back: the buttons (EXTRA first), the knob, the dots.
    EXPECT_EQ (editor->getChildComponent (0), &access.dotScale());
    EXPECT_EQ (editor->getChildComponent (1), &access.knob());
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), &access.button (4));
}

// The window is widened to 450 but made 700 tall, well over the 600 that would keep the 405 by 540
// proportions. The children grow with the width alone, for example the dot scale from 281 to 311
// pixels, and ignore the extra height.
TEST (EditorLayoutTest, LayoutFollowsTheWidthOnly)
{
    HarloAudioProcessor processor;
    const auto editor = openEditor (processor);
    Access access (*editor);
    editor->setSize (450, 700);

    EXPECT_EQ (access.dotScale().getBounds(), juce::Rectangle<int> (70, 143, 311, 311));
    EXPECT_EQ (access.knob().getBounds(), juce::Rectangle<int> (99, 172, 252, 252));
    EXPECT_EQ (access.button (0).getBounds(), juce::Rectangle<int> (86, 453, 85, 43));
}

// The angles, the drag sensitivity and the range are pinned exactly, so any change to how the knob
// handles shows up here. stopAtEnd keeps a drag from wrapping past either end, and a double-click
// returns the knob to 0.
TEST (EditorKnobTest, KnobIsSetUpForTheAmount)
{
    HarloAudioProcessor processor;
    const auto editor = openEditor (processor);
    auto& knob = Access (*editor).knob();

    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE (knob.getVelocityBasedMode());
    EXPECT_EQ (knob.getMouseDragSensitivity(), 480);
    EXPECT_NEAR (knob.getRotaryParameters().startAngleRadians, 4.0142574f, 1.0e-6f);
    EXPECT_NEAR (knob.getRotaryParameters().endAngleRadians, 8.5521135f, 1.0e-6f);
    EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 1.0);
    EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
    EXPECT_EQ (knob.getDoubleClickReturnValue(), 0.0);
}

// The second setRaw runs after the editor exists and is checked at once with no tick in between,
// so parameter changes reach the knob synchronously; the last step checks the opposite path, from
// knob to parameter.
TEST (EditorKnobTest, AmountReachesTheKnobAndTheDots)
{
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 0.5f);
    const auto editor = openEditor (processor);
    Access access (*editor);
    EXPECT_EQ (access.knob().getValue(), 0.5);

    setRaw (processor, amountId, 0.25f);
    EXPECT_EQ (access.knob().getValue(), 0.25);

    access.knob().setValue (0.0, juce::sendNotificationSync); // as a double-click does
    EXPECT_EQ (processor.apvts.getRawParameterValue (amountId)->load(), 0.0f);
}

// Raw mode 3 is the fourth button, PAD; only that button may be toggled on, and the knob's mode
// name property must read PAD.
TEST (EditorModeTest, OpeningShowsTheCurrentMode)
{
    HarloAudioProcessor processor;
    setRaw (processor, modeId, 3.0f);
    const auto editor = openEditor (processor);
    Access access (*editor);

    for (int index = 0; index < 5; ++index)
        EXPECT_EQ (access.button (index).getToggleState(), index == 3);
    EXPECT_EQ (access.knob().getProperties()[kalvo::properties::modeName].toString(), "PAD");
}

// onClick is called directly, without a mouse event. The first click on BASS must make exactly one
// gesture and one value change, and a second click on the already selected button must make
// neither.
TEST (EditorModeTest, ClickSetsTheModeInOneGestureAndTheSelectedButtonDoesNothing)
{
    HarloAudioProcessor processor;
    const auto editor = openEditor (processor);
    Access access (*editor);
    auto* mode = processor.apvts.getParameter (modeId);
    ParameterListener listener;
    mode->addListener (&listener);

    access.button (2).onClick();
    EXPECT_EQ (processor.apvts.getRawParameterValue (modeId)->load(), 2.0f);
    EXPECT_EQ (listener.gestures, 1);
    EXPECT_EQ (listener.changes, 1);
    EXPECT_TRUE (access.button (2).getToggleState());
    EXPECT_FALSE (access.button (0).getToggleState());
    EXPECT_EQ (access.knob().getProperties()[kalvo::properties::modeName].toString(), "BASS");

    access.button (2).onClick();
    EXPECT_EQ (listener.gestures, 1);
    EXPECT_EQ (listener.changes, 1);
    mode->removeListener (&listener);

    // A click never flips the toggle state by itself; the state follows the mode parameter, which
    // is why clicking the selected button cannot switch it off.
    EXPECT_FALSE (access.button (2).getClickingTogglesState());
}

TEST (EditorModeTest, HostChangesReachTheButtons)
{
    HarloAudioProcessor processor;
    const auto editor = openEditor (processor);
    Access access (*editor);

    // A change made from the processor side selects EXTRA alone and updates the knob's mode name,
    // with no click involved.
    setRaw (processor, modeId, 4.0f);
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ (access.button (index).getToggleState(), index == 4);
    EXPECT_EQ (access.knob().getProperties()[kalvo::properties::modeName].toString(), "EXTRA");

    processor.setStateInformation (nullptr, 0); // refused: nothing changes
    EXPECT_TRUE (access.button (4).getToggleState());
}

// Tick 1 takes up the new level 0.5, and the next ten ticks see it unchanged and hold it there.
TEST (EditorTimerTest, LevelIsHeldTenTicksThenDecays)
{
    HarloAudioProcessor processor;
    const auto editor = openEditor (processor);
    Access access (*editor);
    auto& lnf = access.lnf();

    processor.outputLevel = 0.5f;
    access.tick();
    EXPECT_EQ (lnf.sparkLevel, 0.5f);

    for (int unchanged = 1; unchanged <= 10; ++unchanged)
    {
        access.tick();
        EXPECT_EQ (lnf.sparkLevel, 0.5f) << unchanged;
    }

    // The eleventh unchanged tick is the first to decay, multiplying the held level by 0.85.
    access.tick();
    EXPECT_FLOAT_EQ (lnf.sparkLevel, 0.5f * 0.85f);

    // These 29 ticks bring the total to 30 decays. 0.5 × 0.85^30 ≈ 0.0038 lies under 0.004 and
    // above 0.5 × 0.85^31 ≈ 0.0032, so the two bounds pin exactly 30 steps and rule out a faster
    // drop to zero.
    for (int unchanged = 12; unchanged <= 40; ++unchanged)
        access.tick();
    EXPECT_LE (lnf.sparkLevel, 0.004f);
    EXPECT_GT (lnf.sparkLevel, 0.5f * std::pow (0.85f, 31.0f));
}

// The level alternates between 0.30 and 0.31, so no tick ever sees an unchanged value, and the
// shown level must equal the processor's value on every tick.
TEST (EditorTimerTest, ChangingLevelNeverDecays)
{
    HarloAudioProcessor processor;
    const auto editor = openEditor (processor);
    Access access (*editor);

    for (int tick = 0; tick < 30; ++tick)
    {
        processor.outputLevel = 0.3f + 0.01f * static_cast<float> (tick % 2);
        access.tick();
        EXPECT_EQ (access.lnf().sparkLevel, processor.outputLevel.load());
    }
}

// Scales 1, then 2, then 1 again check that the cache is rebuilt both when the physical size grows
// and when it shrinks back.
TEST (EditorPaintTest, BackgroundCacheMatchesThePhysicalSize)
{
    HarloAudioProcessor processor;
    const auto editor = openEditor (processor);
    Access access (*editor);

    for (const auto scale : { 1, 2, 1 })
    {
        const auto image = paintAtScale (*editor, static_cast<float> (scale));
        EXPECT_EQ (access.backgroundCache().getWidth(), kalvo::geometry::windowWidth * scale);
        EXPECT_EQ (access.backgroundCache().getHeight(), kalvo::geometry::windowHeight * scale);

        // The art covers the window: no black corner where leather belongs.
        const auto corner = image.getPixelAt (image.getWidth() / 20, image.getHeight() / 2);
        // At scale 1 the sample is taken at (20, 270): 405 / 20 in integers, and half of 540. A
        // brightness above 0 means something other than pure black was painted there.
        EXPECT_GT (corner.getBrightness(), 0.0f);
    }
}

// Each of twenty rounds opens an editor, processes a block, paints at scale 1 or 2 in turn, ticks,
// and destroys the editor before the next block. Audio must therefore keep working whether or not
// an editor exists.
TEST (EditorLifetimeTest, OpenAndCloseAroundProcessing)
{
    HarloAudioProcessor processor;
    prepare (processor, 48000.0, 256);
    auto block = noise (2, 256, 0.8f);
    juce::MidiBuffer midi;

    for (int round = 0; round < 20; ++round)
    {
        auto editor = openEditor (processor);
        processor.processBlock (block, midi);
        paintAtScale (*editor, round % 2 == 0 ? 1.0f : 2.0f);
        Access (*editor).tick();
        editor.reset();
        processor.processBlock (block, midi);
    }

    // An editor that outlives the processor's last block, and two instances at once.
    HarloAudioProcessor other;
    auto first = openEditor (processor);
    auto second = openEditor (other);
    // Processing resources are released while the first editor is still open, and painting
    // afterwards must still work.
    processor.releaseResources();
    paintAtScale (*first, 1.0f);
    paintAtScale (*second, 2.0f);
    // Each editor has its own look-and-feel, so two open instances never share drawing state such
    // as the spark level.
    EXPECT_NE (&Access (*first).lnf(), &Access (*second).lnf());
    first.reset();
    second.reset();
    // The noise block has been processed in place 40 times and must still hold only finite
    // samples.
    EXPECT_TRUE (allFinite (block));
}

//==============================================================================
// What screen readers and the keyboard reach, through JUCE's accessibility handlers.

/** The handler JUCE gives a screen reader for a component once it is in a window. */
std::unique_ptr<juce::AccessibilityHandler> handlerOf (juce::Component& component)
{
    // Each call builds a new handler owned by the caller, so every check reads the component's
    // current title, role and state.
    return component.createAccessibilityHandler();
}

/** The editor in a window of its own, as a host shows it: keys go to the focused control. */
struct ShownEditor
{
    // addToDesktop with no style flags gives the editor a native peer, which press needs in order
    // to deliver keys.
    explicit ShownEditor (HarloAudioProcessor& processor) : editor (openEditor (processor))
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // Tests that need a native window skip themselves when the DISPLAY variable is empty or unset.
    static bool displayAvailable() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

    // The destructor body runs before the editor member is destroyed, so the peer is removed while
    // the editor still exists.
    ~ShownEditor() { editor->removeFromDesktop(); }

    // Sends the key through the peer, as a real keystroke arrives, so it reaches whichever child
    // has focus; true means some component used the key.
    bool press (const juce::KeyPress& key) { return editor->getPeer()->handleKeyPress (key); }

    std::unique_ptr<HarloAudioProcessorEditor> editor;
};

TEST (EditorAccessibilityTest, EditorAndKnobAreNamed)
{
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 0.62f);
    const auto editor = openEditor (processor);
    Access access (*editor);

    // The editor as a whole is announced under the plugin's name.
    EXPECT_EQ (handlerOf (*editor)->getTitle(), "KALVO");

    const auto knob = handlerOf (access.knob());
    EXPECT_EQ (knob->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (knob->getTitle(), "Amount");
    EXPECT_TRUE (knob->getHelp().isNotEmpty());
    ASSERT_NE (knob->getValueInterface(), nullptr);
    // The value reads as a whole percentage of the 0 to 1 amount, not as the parameter's
    // three-decimal text.
    EXPECT_EQ (knob->getValueInterface()->getCurrentValueAsString(), "62%");

    // The dots only repeat the knob's value: screen readers skip them.
    EXPECT_FALSE (access.dotScale().isAccessible());
}

TEST (EditorAccessibilityTest, KnobValueReadsAndSetsThePercentageInTheLens)
{
    HarloAudioProcessor processor;
    const auto editor = openEditor (processor);
    const auto knob = handlerOf (Access (*editor).knob());
    auto& value = *knob->getValueInterface();

    // The cases on either side of 0.375 show rounding to the nearest percent: 0.374 gives 37% and
    // 0.376 gives 38%.
    const struct { float amount; const char* text; } cases[] = { { 0.0f, "0%" }, { 0.374f, "37%" }, { 0.376f, "38%" }, { 1.0f, "100%" } };
    for (const auto& c : cases)
    {
        setRaw (processor, amountId, c.amount);
        EXPECT_EQ (value.getCurrentValueAsString(), c.text) << c.amount;
    }

    value.setValueAsString ("40%");
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (amountId)->load(), 0.4f);
    // A value past the top, here 250, is clamped to 1.0.
    value.setValueAsString ("250");
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (amountId)->load(), 1.0f);
}

// The accessible titles are the full mode names, while the buttons show short labels such as VOC.
// Each button is a checkable radio button, and only the one matching the mode is checked; this is
// checked again after the mode switches from 0 to 3.
TEST (EditorAccessibilityTest, ModeButtonsAreExclusiveChoicesWithTheModesFullNames)
{
    HarloAudioProcessor processor;
    const auto editor = openEditor (processor);
    Access access (*editor);
    const juce::StringArray titles { "Vocal", "Perc", "Bass", "Pad", "Extra" };

    // Checked follows the mode, also when the host changes it.
    for (const auto selected : { 0, 3 })
    {
        setRaw (processor, modeId, static_cast<float> (selected));

        for (int index = 0; index < titles.size(); ++index)
        {
            const auto button = handlerOf (access.button (index));
            EXPECT_EQ (button->getTitle(), titles[index]);
            EXPECT_EQ (button->getRole(), juce::AccessibilityRole::radioButton);
            EXPECT_TRUE (button->getCurrentState().isCheckable());
            EXPECT_EQ (button->getCurrentState().isChecked(), index == selected) << titles[index];
        }
    }
}

// Each action type gets a fresh processor and editor starting at mode 0, so invoking it on Perc
// must reach mode 1 in one gesture, and a second invoke on the checked button must add no change.
TEST (EditorAccessibilityTest, PressAndToggleSelectAModeLikeAClick)
{
    for (const auto action : { juce::AccessibilityActionType::press, juce::AccessibilityActionType::toggle })
    {
        HarloAudioProcessor processor;
        const auto editor = openEditor (processor);
        Access access (*editor);
        ParameterListener listener;
        processor.apvts.getParameter (modeId)->addListener (&listener);
        const auto perc = handlerOf (access.button (1));

        EXPECT_TRUE (perc->getActions().invoke (action));
        EXPECT_EQ (processor.apvts.getRawParameterValue (modeId)->load(), 1.0f);
        EXPECT_EQ (listener.gestures, 1);
        EXPECT_TRUE (perc->getCurrentState().isChecked());
        EXPECT_FALSE (handlerOf (access.button (0))->getCurrentState().isChecked());

        // Pressing the selected mode again changes nothing, as a click does.
        perc->getActions().invoke (action);
        EXPECT_EQ (listener.changes, 1);
        processor.apvts.getParameter (modeId)->removeListener (&listener);
    }
}

TEST (EditorKeyboardTest, TabVisitsTheKnobThenTheButtonsInReadingOrder)
{
    if (! ShownEditor::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    HarloAudioProcessor processor;
    ShownEditor shown (processor);
    Access access (*shown.editor);

    // VOC and BASS in the top row, EXTRA between the rows, PERC and PAD below.
    const std::vector<juce::Component*> order { &access.knob(), &access.button (0), &access.button (2), &access.button (4),
                                                &access.button (1), &access.button (3) };

    access.knob().grabKeyboardFocus();
    ASSERT_TRUE (access.knob().hasKeyboardFocus (false));

    // Six presses visit the five buttons and then wrap back to the knob, which step % order.size()
    // gives as index 0 at step 6.
    for (size_t step = 1; step <= order.size(); ++step)
    {
        EXPECT_TRUE (shown.press (juce::KeyPress (juce::KeyPress::tabKey)));
        EXPECT_TRUE (order[step % order.size()]->hasKeyboardFocus (false)) << "after Tab " << step;
    }

    // From the knob, where the loop ended, Shift-Tab wraps backwards to the last stop, PAD.
    EXPECT_TRUE (shown.press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (order.back()->hasKeyboardFocus (false));
}

TEST (EditorKeyboardTest, ArrowsAndPageKeysMoveTheKnobInOneGestureEach)
{
    if (! ShownEditor::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    HarloAudioProcessor processor;
    setRaw (processor, amountId, 0.5f);
    ShownEditor shown (processor);
    Access access (*shown.editor);
    access.knob().grabKeyboardFocus();

    auto* amount = processor.apvts.getParameter (amountId);
    ParameterListener listener;
    amount->addListener (&listener);

    // Arrow keys move the amount by 0.01 and page keys by 0.1, with up and right raising it and
    // down and left lowering it. Each row starts from the previous row's result, so the sequence
    // ends at 0.4.
    const struct { int key; float amount; } cases[] = {
        { juce::KeyPress::upKey, 0.51f },       { juce::KeyPress::rightKey, 0.52f }, { juce::KeyPress::downKey, 0.51f },
        { juce::KeyPress::leftKey, 0.5f },      { juce::KeyPress::pageUpKey, 0.6f }, { juce::KeyPress::pageDownKey, 0.5f },
        { juce::KeyPress::pageDownKey, 0.4f },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (shown.press (juce::KeyPress (c.key)));
        EXPECT_NEAR (processor.apvts.getRawParameterValue (amountId)->load(), c.amount, 1.0e-6f) << c.key;
    }

    // Seven key presses must give seven gestures, one per key, rather than one long gesture.
    EXPECT_EQ (listener.gestures, static_cast<int> (std::size (cases)));
    amount->removeListener (&listener);

    // Held against the end of the range, the knob stays there.
    setRaw (processor, amountId, 0.95f);
    // 0.95 plus a page step of 0.1 would pass 1.0, so the value stops at the top instead.
    shown.press (juce::KeyPress (juce::KeyPress::pageUpKey));
    EXPECT_EQ (processor.apvts.getRawParameterValue (amountId)->load(), 1.0f);
}

TEST (EditorKeyboardTest, SpaceAndReturnPressTheFocusedButton)
{
    if (! ShownEditor::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    for (const auto key : { juce::KeyPress::spaceKey, juce::KeyPress::returnKey })
    {
        HarloAudioProcessor processor;
        ShownEditor shown (processor);
        Access access (*shown.editor);

        // EXTRA is mode 4, and each key starts from a fresh processor at mode 0, so selecting
        // EXTRA through focus and a key press is a visible change.
        access.button (4).grabKeyboardFocus();
        EXPECT_TRUE (shown.press (juce::KeyPress (key)));
        EXPECT_EQ (processor.apvts.getRawParameterValue (modeId)->load(), 4.0f) << key;
        EXPECT_TRUE (access.button (4).getToggleState());
    }
}
} // namespace
