#include "plugin/PluginEditor.h"

#include "plugin/Parameters.h"

namespace
{
constexpr int editorWidth = 405;
constexpr int editorHeight = 540;

// Layout in a design space 450 units wide (the background art's 1350 pixels at three per unit).
constexpr float designWidth = 450.0f;
constexpr juce::Point<float> dotScaleCentre { 225.08f, 298.44f };
constexpr float dotScaleSide = 312.0f;
constexpr juce::Point<float> knobCentre { 224.909f, 298.28f };
constexpr float knobSide = 251.5296f;
constexpr float lensSide = 198.0f;
constexpr float buttonWidth = 84.6f;
constexpr float buttonHeight = 42.5875f;
// Top-left corners of VOC, PERC, BASS, PAD and EXTRA, by mode index.
constexpr std::array<juce::Point<float>, 5> buttonOrigins { { { 85.9f, 453.2063f },
                                                              { 85.9f, 504.3063f },
                                                              { 279.5f, 453.2063f },
                                                              { 279.5f, 504.3063f },
                                                              { 182.7f, 478.6063f } } };

// The knob: a 260-degree sweep centred on 12 o'clock; a full-range drag is 480 pixels.
constexpr float rotaryStart = juce::MathConstants<float>::pi * 230.0f / 180.0f;
constexpr float rotaryEnd = juce::MathConstants<float>::pi * 490.0f / 180.0f;
constexpr int dragSensitivity = 480;

constexpr int refreshPeriodMs = 50;
constexpr int levelHoldTicks = 10;
constexpr float levelDecayPerTick = 0.85f;
constexpr float sparkRefreshLevel = 0.004f;

const juce::Identifier modeProperty { "mode" };
const juce::Identifier modeNameProperty { "modeName" };

/** The square of a design side around a design centre that keeps its centre closest to the
    design centre in whole pixels; on a tie the smaller side wins. */
juce::Rectangle<int> centredSquare (juce::Point<float> centre, float side, float s)
{
    const auto cx = centre.x * s, cy = centre.y * s;
    const auto designSide = juce::roundToInt (side * s);

    auto bestSide = designSide;
    auto bestError = 1.0e9f;
    for (auto n = juce::jmax (designSide - 1, 1); n <= designSide + 1; ++n)
    {
        const auto h = static_cast<float> (n) * 0.5f;
        const auto error = std::abs (cx - (static_cast<float> (juce::roundToInt (cx - h)) + h))
                           + std::abs (cy - (static_cast<float> (juce::roundToInt (cy - h)) + h));
        if (error < bestError)
        {
            bestError = error;
            bestSide = n;
        }
    }

    const auto h = static_cast<float> (bestSide) * 0.5f;
    return { juce::roundToInt (cx - h), juce::roundToInt (cy - h), bestSide, bestSide };
}
} // namespace

HarloAudioProcessorEditor::HarloAudioProcessorEditor (HarloAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), audioProcessor (processorToEdit)
{
    setLookAndFeel (&lnf);

    amountKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    amountKnob.setVelocityBasedMode (false);
    amountKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amountKnob.setMouseDragSensitivity (dragSensitivity);
    amountKnob.setRotaryParameters (rotaryStart, rotaryEnd, true);

    addAndMakeVisible (dotScale);
    amountKnob.onValueChange = [this] { dotScale.setValue (static_cast<float> (amountKnob.getValue())); };
    addAndMakeVisible (amountKnob);
    amountAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.apvts, kalvo::params::amountId, amountKnob);

    startTimer (refreshPeriodMs);
    dotScale.setValue (static_cast<float> (amountKnob.getValue()));

    const auto buttons = modeButtons();
    for (size_t index = 0; index < buttons.size(); ++index)
    {
        auto* button = buttons[index];
        button->setClickingTogglesState (false);
        button->getProperties().set (modeProperty, static_cast<int> (index));
        button->onClick = [this, index]
        {
            if (modeAttachment != nullptr)
                modeAttachment->setValueAsCompleteGesture (static_cast<float> (index));
        };
        addAndMakeVisible (*button);
    }

    if (auto* mode = audioProcessor.apvts.getParameter (kalvo::params::modeId))
    {
        modeAttachment = std::make_unique<juce::ParameterAttachment> (*mode, [this] (float value) { showMode (value); }, nullptr);
        modeAttachment->sendInitialUpdate();
    }

    setOpaque (true);
    setSize (editorWidth, editorHeight);
}

HarloAudioProcessorEditor::~HarloAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

std::array<juce::TextButton*, 5> HarloAudioProcessorEditor::modeButtons()
{
    return { &vocButton, &percButton, &bassButton, &padButton, &extraButton };
}

void HarloAudioProcessorEditor::showMode (float modeValue)
{
    const auto selected = juce::roundToInt (modeValue);
    const auto buttons = modeButtons();

    for (size_t index = 0; index < buttons.size(); ++index)
        buttons[index]->setToggleState (static_cast<int> (index) == selected, juce::dontSendNotification);

    if (selected < 0 || selected >= static_cast<int> (buttons.size()))
        return;

    amountKnob.getProperties().set (modeNameProperty, buttons[static_cast<size_t> (selected)]->getButtonText());
    amountKnob.repaint();
}

void HarloAudioProcessorEditor::resized()
{
    const auto s = static_cast<float> (getWidth()) / designWidth;

    dotScale.setBounds (centredSquare (dotScaleCentre, dotScaleSide, s));
    amountKnob.setBounds (centredSquare (knobCentre, knobSide, s));

    const auto width = juce::roundToInt (buttonWidth * s);
    const auto height = juce::roundToInt (buttonHeight * s);
    for (auto index : { 0, 2, 4, 1, 3 }) // VOC, BASS, EXTRA, PERC, PAD
    {
        const auto origin = buttonOrigins[static_cast<size_t> (index)];
        modeButtons()[static_cast<size_t> (index)]->setBounds (juce::roundToInt (origin.x * s), juce::roundToInt (origin.y * s), width, height);
    }

    const auto lens = juce::roundToInt (lensSide * s);
    const auto lensBox = lens < -3 ? 0 : lens + 4;
    lensArea = { (amountKnob.getWidth() - lens) / 2 - 2, (amountKnob.getHeight() - lens) / 2 - 2, lensBox, lensBox };
}

void HarloAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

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

    if (const auto& art = kalvo::Art::background(); art.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (art, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
}

void HarloAudioProcessorEditor::timerCallback()
{
    const auto level = audioProcessor.outputLevel.load (std::memory_order_relaxed);

    // Exact comparison on purpose: any new value from the audio thread counts as a change.
    if (! juce::exactlyEqual (level, lastOutputLevel))
    {
        lastOutputLevel = level;
        holdTicks = 0;
        lnf.sparkLevel = level;
    }
    else
    {
        if (holdTicks >= levelHoldTicks)
            lnf.sparkLevel *= levelDecayPerTick;
        ++holdTicks;
    }

    if (dotScale.settleAtMs > 0.0 && juce::Time::getMillisecondCounterHiRes() >= dotScale.settleAtMs)
        dotScale.repaint();

    if (lnf.faceDeferred)
    {
        amountKnob.repaint();
        return;
    }

    if (lnf.sparks.isEmpty() && lnf.sparkLevel <= sparkRefreshLevel)
        return;

    const auto area = (lensArea.getWidth() > 0 && lensArea.getHeight() > 0 ? lensArea : amountKnob.getLocalBounds())
                          .getIntersection (amountKnob.getLocalBounds());
    if (area.getWidth() > 0 && area.getHeight() > 0)
        amountKnob.repaint (area);
}
