// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kalvo
{
/** Holds an editor with its top left corner on a whole physical pixel. The Standalone's title
    bar, frame and banner are whole logical pixels, which at 1.25 or 1.5 end between physical
    ones, where the editor's cached art would be resampled. The editor is moved by the
    remainder, under half a pixel, whenever its place in the window or the scale changes. */
class PixelGridHolder final : public juce::AudioProcessorEditor,
                              private juce::ComponentMovementWatcher,
                              private juce::ComponentPeer::ScaleFactorListener
{
public:
    PixelGridHolder (juce::AudioProcessor& processorToEdit, std::unique_ptr<juce::AudioProcessorEditor> editorToHold);
    ~PixelGridHolder() override;

    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    void nativeScaleFactorChanged (double newScaleFactor) override;

    void watchPeer (juce::ComponentPeer* peer);
    void snapToPixelGrid();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::ComponentPeer* watchedPeer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PixelGridHolder)
};
} // namespace kalvo
