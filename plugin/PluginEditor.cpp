// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/PluginEditor.h"

#include "lookandfeel/ComponentProperties.h"
#include "lookandfeel/Dial.h"
#include "lookandfeel/Geometry.h"
#include "plugin/editor/PixelSnap.h"
#include "plugin/editor/SparkDecay.h"
#include "plugin/engine/Modes.h"
#include "plugin/state/NumberText.h"
#include "plugin/state/Parameters.h"

#include <algorithm>
#include <numeric>

namespace
{
namespace geometry = kalvo::geometry;

// The knob: the dial's sweep, as the slider's angles (a full turn added keeps them rising
// from a positive start); a full-range drag is 480 pixels.
constexpr float fullTurnDegrees = 360.0f;
// Radians after adding a full turn: if startDegrees were -135 and sweepDegrees 270, the sweep
// would run from 225 to 495 degrees, about 3.93 to 8.64 radians, both positive and rising.
constexpr float rotaryStart = juce::MathConstants<float>::pi * (fullTurnDegrees + geometry::startDegrees) / 180.0f;
constexpr float rotaryEnd = juce::MathConstants<float>::pi * (fullTurnDegrees + geometry::startDegrees + geometry::sweepDegrees) / 180.0f;
// Over 480 pixels, each pixel of drag moves the normalised value by about 0.0021, close to one
// amountStep.
constexpr int dragSensitivity = 480;

// The lens repaint area reaches this many pixels beyond the lens on every side.
constexpr int lensAreaMargin = 2;

// What a screen reader says the knob does.
constexpr auto amountHelp = "How hard KALVO compresses and saturates: 0% leaves the sound dry, 100% is fully processed.";

juce::Point<float> toPoint (geometry::Vec2 v) { return { v.x, v.y }; }

/** Mode indices in reading order: by row, then from left to right. */
std::array<size_t, kalvo::modes::count> readingOrder()
{
    // Starts from 0, 1, 2 and so on, then sorts by button origin. For example, origins (10,50),
    // (80,50) and (10,20) give the order 2, 0, 1.
    std::array<size_t, kalvo::modes::count> order {};
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::sort (order.begin(), order.end(), [] (size_t a, size_t b)
               {
                   const auto pa = geometry::buttonOrigins[a], pb = geometry::buttonOrigins[b];
                   // Buttons count as one row only if their y values are exactly equal.
                   return pa.y < pb.y || (juce::exactlyEqual (pa.y, pb.y) && pa.x < pb.x);
               });
    return order;
}
} // namespace

HarloAudioProcessorEditor::HarloAudioProcessorEditor (HarloAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), audioProcessor (processorToEdit)
{
    // Set before the children are added, so they draw with it as their parent's look and feel.
    setLookAndFeel (&lnf);

    amountKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Off, so the drag distance maps linearly to the value, whatever the mouse speed.
    amountKnob.setVelocityBasedMode (false);
    amountKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amountKnob.setMouseDragSensitivity (dragSensitivity);
    // True stops the knob at either end instead of letting it wrap round.
    amountKnob.setRotaryParameters (rotaryStart, rotaryEnd, true);

    addAndMakeVisible (dotScale);
    // The ring of dots follows every value change of the knob.
    amountKnob.onValueChange = [this] { dotScale.setValue (static_cast<float> (amountKnob.getValue())); };
    addAndMakeVisible (amountKnob);
    amountAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.apvts, kalvo::params::amountId, amountKnob);

    // Screen readers hear and set the knob's value as the percentage its lens shows.
    if (const auto* amount = audioProcessor.apvts.getParameter (kalvo::params::amountId))
        amountKnob.setTitle (amount->name);
    amountKnob.setTooltip (amountHelp);
    // The percentage comes from the knob's proportion along its range. With the amount's 0 to 1
    // range, a value of 0.42 is a proportion of 0.42.
    amountKnob.textFromValueFunction = [this] (double value)
    { return juce::String (kalvo::dial::percentFor (static_cast<float> (amountKnob.valueToProportionOfLength (value)))) + "%"; };
    // The inverse divides by 100, so "50%" gives 0.5. This holds only while the amount's range is
    // 0 to 1, as createLayout builds it.
    amountKnob.valueFromTextFunction = [] (const juce::String& text) { return kalvo::parseLeadingNumber (text) / 100.0; };

    startTimer (refreshPeriodMs);
    // Sets the dots once from the value the attachment has already given the knob, whether or not
    // that change reached onValueChange.
    dotScale.setValue (static_cast<float> (amountKnob.getValue()));

    const auto buttons = modeButtons();
    for (size_t index = 0; index < buttons.size(); ++index)
    {
        auto* button = buttons[index];
        // Clicks don't toggle the button. Its lit state comes only from showMode, through the
        // parameter, so the buttons always match what the parameter holds.
        button->setClickingTogglesState (false);
        button->setName (kalvo::modes::table[index].label);
        button->setButtonText (kalvo::modes::table[index].label);
        button->setTitle (kalvo::modes::table[index].name);
        // Stores the mode index on the button for code that reads kalvo::properties::mode.
        button->getProperties().set (kalvo::properties::mode, static_cast<int> (index));
        button->onClick = [this, index]
        {
            // The attachment exists only if the parameter was found below. A click sends the plain
            // index as one begin, change and end gesture.
            if (modeAttachment != nullptr)
                modeAttachment->setValueAsCompleteGesture (static_cast<float> (index));
        };
        addAndMakeVisible (*button);
    }

    if (auto* mode = audioProcessor.apvts.getParameter (kalvo::params::modeId))
    {
        // Every later change of the mode reaches showMode. sendInitialUpdate lights the current
        // mode's button at once.
        modeAttachment = std::make_unique<juce::ParameterAttachment> (*mode, [this] (float value) { showMode (value); }, nullptr);
        modeAttachment->sendInitialUpdate();
    }

    // Tab visits the knob, then the buttons in reading order, and stays in the window.
    amountKnob.setExplicitFocusOrder (1);
    const auto order = readingOrder();
    for (size_t position = 0; position < order.size(); ++position)
        buttons[order[position]]->setExplicitFocusOrder (static_cast<int> (position) + 2);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // The dots only repeat the knob's value.
    dotScale.setAccessible (false);
    setTitle (audioProcessor.getName());

    // True because paint always fills the whole area, black first.
    setOpaque (true);
    // The art is laid out for this one size: a window that a window manager or host stretches
    // must not stretch the background away from the knob and plates laid on it.
    setResizeLimits (geometry::windowWidth, geometry::windowHeight, geometry::windowWidth, geometry::windowHeight);
    setSize (geometry::windowWidth, geometry::windowHeight);
}

HarloAudioProcessorEditor::~HarloAudioProcessorEditor()
{
    // Clears the pointer to lnf before the members, lnf among them, are destroyed.
    setLookAndFeel (nullptr);
}

std::array<kalvo::ModeButton*, kalvo::modes::count> HarloAudioProcessorEditor::modeButtons()
{
    // The order matches the mode table and the Mode enum: entry i is mode i.
    return { &vocButton, &percButton, &bassButton, &padButton, &extraButton };
}

void HarloAudioProcessorEditor::showMode (float modeValue)
{
    // Rounds the parameter's plain value, so 2.4 lights the button at index 2. All buttons are
    // updated before the range check, so an out-of-range value lights none and leaves the knob's
    // mode name unchanged.
    const auto selected = juce::roundToInt (modeValue);
    const auto buttons = modeButtons();

    for (size_t index = 0; index < buttons.size(); ++index)
        buttons[index]->setToggleState (static_cast<int> (index) == selected, juce::dontSendNotification);

    if (selected < 0 || selected >= static_cast<int> (buttons.size()))
        return;

    // The knob's look and feel reads the mode label from this property; the repaint shows it.
    amountKnob.getProperties().set (kalvo::properties::modeName, kalvo::modes::table[static_cast<size_t> (selected)].label);
    amountKnob.repaint();
}

void HarloAudioProcessorEditor::resized()
{
    // This is the scale from design units to the window. If designWidth were 810, a 405-pixel-wide
    // window would give 0.5, and a button origin x of 100 would land at 50.
    const auto s = static_cast<float> (getWidth()) / geometry::designWidth;

    dotScale.setBounds (kalvo::pixelSnap::centredSquare (toPoint (geometry::dotScaleCentre), geometry::dotScaleSide, s));
    amountKnob.setBounds (kalvo::pixelSnap::centredSquare (toPoint (geometry::knobCentre), geometry::knobSide, s));

    const auto width = juce::roundToInt (geometry::buttonSize.x * s);
    const auto height = juce::roundToInt (geometry::buttonSize.y * s);
    for (const auto index : readingOrder())
    {
        const auto origin = geometry::buttonOrigins[index];
        modeButtons()[index]->setBounds (juce::roundToInt (origin.x * s), juce::roundToInt (origin.y * s), width, height);
    }

    // lensArea is in the knob's coordinates: the lens is centred in the knob and grown by the
    // margin on every side. For a 200-pixel knob and a 100-pixel lens, it starts at 48 and is 104
    // pixels square. jmax keeps the box from going negative.
    const auto lens = juce::roundToInt (geometry::lensSpan * s);
    const auto lensBox = juce::jmax (0, lens + 2 * lensAreaMargin);
    lensArea = { (amountKnob.getWidth() - lens) / 2 - lensAreaMargin, (amountKnob.getHeight() - lens) / 2 - lensAreaMargin, lensBox, lensBox };
}

void HarloAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    // The cache is in physical pixels. At scale 1.5, a 405 by 540 window needs a 608 by 810 image.
    // The image is rebuilt only when that size changes, then drawn at 1/scale so each image pixel
    // lands on one device pixel.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pw = juce::jmax (1, juce::roundToInt (static_cast<float> (getWidth()) * scale));
    const auto ph = juce::jmax (1, juce::roundToInt (static_cast<float> (getHeight()) * scale));

    if (backgroundCache.isNull() || backgroundCache.getWidth() != pw || backgroundCache.getHeight() != ph)
        backgroundCache = juce::NativeImageType().convert (kalvo::KalvoLookAndFeel::resample (kalvo::Art::background(), pw, ph));

    if (backgroundCache.isValid())
    {
        g.drawImageTransformed (backgroundCache, juce::AffineTransform::scale (1.0f / scale));
        return;
    }

    // When resampling gave no valid image, this stretches the source art over the bounds instead.
    if (const auto& art = kalvo::Art::background(); art.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (art, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
}

void HarloAudioProcessorEditor::timerCallback()
{
    // A relaxed read is enough because only this single value passes between the threads.
    const auto level = audioProcessor.outputLevel.load (std::memory_order_relaxed);

    // lastOutputLevel and holdTicks carry the decay from one tick to the next. lastOutputLevel
    // starts at -1, outside the 0 to 1 range that outputLevel holds.
    lnf.sparkLevel = kalvo::sparkDecay::afterTick (level, lastOutputLevel, holdTicks, lnf.sparkLevel);

    // While settleAtMs is positive and that time has passed, the dots are repainted on each tick.
    if (dotScale.settleAtMs > 0.0 && juce::Time::getMillisecondCounterHiRes() >= dotScale.settleAtMs)
        dotScale.repaint();

    // A deferred face repaints the whole knob, which also covers the lens-only repaint below.
    if (lnf.faceDeferred)
    {
        amountKnob.repaint();
        return;
    }

    // Skips the repaint when sparkDecay::animates, given whether sparks exist and the current
    // level, reports nothing to animate.
    if (! kalvo::sparkDecay::animates (! lnf.sparks.isEmpty(), lnf.sparkLevel))
        return;

    // Before the first resized lensArea is empty, so the whole knob is used instead. The
    // intersection keeps the area inside the knob.
    const auto area = (lensArea.getWidth() > 0 && lensArea.getHeight() > 0 ? lensArea : amountKnob.getLocalBounds())
                          .getIntersection (amountKnob.getLocalBounds());
    if (area.getWidth() > 0 && area.getHeight() > 0)
        amountKnob.repaint (area);
}
