// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/editor/PixelGridHolder.h"

#include <cmath>

namespace
{
// A corner this far past a pixel's edge is as near the next one.
constexpr float halfPixel = 0.5f;
} // namespace

namespace kalvo
{
PixelGridHolder::PixelGridHolder (juce::AudioProcessor& processorToEdit, std::unique_ptr<juce::AudioProcessorEditor> editorToHold)
    : AudioProcessorEditor (processorToEdit), ComponentMovementWatcher (this), editor (std::move (editorToHold))
{
    addAndMakeVisible (*editor);
    setConstrainer (editor->getConstrainer());
    setSize (editor->getWidth(), editor->getHeight());
}

PixelGridHolder::~PixelGridHolder()
{
    watchPeer (nullptr);
}

void PixelGridHolder::resized()
{
    editor->setSize (getWidth(), getHeight());
}

std::unique_ptr<juce::AccessibilityHandler> PixelGridHolder::createAccessibilityHandler()
{
    // Screen readers meet the editor itself, not a frame around it.
    return createIgnoredAccessibilityHandler (*this);
}

void PixelGridHolder::componentMovedOrResized (bool, bool) { snapToPixelGrid(); }
void PixelGridHolder::componentVisibilityChanged() { snapToPixelGrid(); }
void PixelGridHolder::nativeScaleFactorChanged (double) { snapToPixelGrid(); }

void PixelGridHolder::componentPeerChanged()
{
    watchPeer (getPeer());
    snapToPixelGrid();
}

void PixelGridHolder::watchPeer (juce::ComponentPeer* peer)
{
    // A peer already destroyed with its window is no longer one of the desktop's.
    if (juce::ComponentPeer::isValidPeer (watchedPeer))
        watchedPeer->removeScaleFactorListener (this);

    watchedPeer = peer;

    if (watchedPeer != nullptr)
        watchedPeer->addScaleFactorListener (this);
}

void PixelGridHolder::snapToPixelGrid()
{
    auto* peer = getPeer();

    if (peer == nullptr)
        return;

    auto& window = peer->getComponent();
    const auto scale = static_cast<float> (peer->getPlatformScaleFactor()) * window.getDesktopScaleFactor();
    const auto corner = window.getLocalPoint (this, juce::Point<float>()) * scale;
    // The nearest pixel, a half up and to the left: the frame below and to the right would
    // cover a whole row or column of the editor moved the other way.
    const auto onGrid = [] (float coordinate) { return std::ceil (coordinate - halfPixel); };
    const auto remainder = (juce::Point<float> { onGrid (corner.x), onGrid (corner.y) } - corner) / scale;
    editor->setTransform (juce::AffineTransform::translation (remainder));
}
} // namespace kalvo
