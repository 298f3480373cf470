// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kalvo::clap
{
/** The editor inside the window a host gives it: the editor at the host's scale, in a
    container of whole pixels that the host's window holds. */
class ClapEditorWindow final : public juce::Component
{
public:
    explicit ClapEditorWindow (juce::AudioProcessor& processor);
    ~ClapEditorWindow() override;

    bool hasEditor() const noexcept { return editor != nullptr; }

    /** The host's scale; the container follows it. */
    void setScale (double scale);

    /** The size the host's window must have, in its pixels. */
    juce::Rectangle<int> hostSize() const;

    /** Puts the container into the host's native window. */
    void attachTo (void* nativeParent);

    void paint (juce::Graphics& g) override;

private:
    void fitToEditor();

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapEditorWindow)
};
} // namespace kalvo::clap
