// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/clap/ClapEditorWindow.h"

namespace kalvo::clap
{
ClapEditorWindow::ClapEditorWindow (juce::AudioProcessor& processorToEdit)
    : processor (processorToEdit),
      editor (processor.createEditorIfNeeded())
{
    if (editor == nullptr)
        return;

    setOpaque (true);
    addAndMakeVisible (*editor);
    fitToEditor();
}

ClapEditorWindow::~ClapEditorWindow()
{
    // Lets the processor drop its pointer to the editor before the member that holds it is
    // destroyed.
    if (editor != nullptr)
        processor.editorBeingDeleted (editor.get());
}

void ClapEditorWindow::setScale (double scale)
{
    if (editor == nullptr)
        return;

    editor->setScaleFactor (static_cast<float> (scale));
    fitToEditor();
}

// To the nearest whole pixel, as the editor sizes what it draws.
void ClapEditorWindow::fitToEditor()
{
    // Maps the editor's bounds through its scale factor into this window. At scale 1.5, a 405 by
    // 540 editor becomes 608 by 810.
    const auto bounds = getLocalArea (editor.get(), editor->getLocalBounds().toFloat()).toNearestInt();
    setSize (bounds.getWidth(), bounds.getHeight());
}

juce::Rectangle<int> ClapEditorWindow::hostSize() const
{
    // The host gets physical pixels: the local size times the platform scale, or times 1 while the
    // window has no peer.
    const auto desktopScale = getPeer() != nullptr ? getPeer()->getPlatformScaleFactor() : 1.0;
    return getLocalBounds().toDouble().withSize (getWidth() * desktopScale, getHeight() * desktopScale).toNearestInt();
}

void ClapEditorWindow::attachTo (void* nativeParent)
{
    // Stays hidden while it moves from any earlier native parent to the new one, then is shown.
    setVisible (false);
    removeFromDesktop();
    addToDesktop (0, nativeParent);
    setVisible (true);
}

void ClapEditorWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
} // namespace kalvo::clap
