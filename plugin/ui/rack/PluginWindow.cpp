/*
 * Frames a hosted editor under the link band, keeps the frame's size in step with the editor
 * through a component listener, and repaints the band's light from a timer. The editor is released
 * into the frame as a plain child and tracked through the hostedEditor safe pointer. This window's
 * destructor deletes the editor if it still exists; the frame itself is the window's owned
 * content.
 */
#include "ui/rack/PluginWindow.h"

#include "ui/rack/LinkLight.h"

#include <algorithm>

namespace zembrik2ui {

PluginWindow::PluginWindow(const juce::String& title, std::unique_ptr<juce::Component> editor, bool isSynth)
    : juce::DocumentWindow(title, juce::Colours::black, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar(true);
    // This is taken before the release below, while the unique pointer still holds the editor.
    hostedEditor = editor.get();

    auto content = std::make_unique<Frame>(isSynth);
    if (editor != nullptr) {
        const int w = editor->getWidth();
        const int h = editor->getHeight();
        editor->setVisible(true);
        editor->setTopLeftPosition(0, bandHeight);
        content->addAndMakeVisible(editor.release());
        content->setSize(w, h + bandHeight);
    }
    frame = content.get();
    setContentOwned(content.release(), true);
    setResizable(false, false);
    setAlwaysOnTop(true);
    if (auto* shown = hostedEditor.getComponent())
        shown->addComponentListener(this);
    // At 50 ms the pulse steps twenty times a second.
    startTimer(50);
}

PluginWindow::~PluginWindow()
{
    stopTimer();
    // Through the safe pointer, an editor already deleted elsewhere is neither removed nor deleted
    // again.
    if (auto* editor = hostedEditor.getComponent()) {
        editor->removeComponentListener(this);
        if (frame != nullptr) {
            frame->removeChildComponent(editor);
            delete editor;
        }
    }
    onClose = nullptr;
}

void PluginWindow::closeButtonPressed()
{
    // Never deletes the window here: the owner does it from a posted call.
    if (onClose)
        onClose();
}

void PluginWindow::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (!wasResized || frame == nullptr)
        return;
    auto* editor = dynamic_cast<juce::AudioProcessorEditor*>(&component);
    if (editor == nullptr || editor != hostedEditor.getComponent())
        return;
    // The window fits itself to its content.
    frame->setSize(component.getWidth(), component.getHeight() + bandHeight);
}

void PluginWindow::timerCallback()
{
    if (frame == nullptr)
        return;
    frame->pulse = linkPulse(juce::Time::getMillisecondCounter());
    if (frame->getWidth() > 0 && frame->getHeight() > 0)
        frame->repaint(0, 0, std::min(frame->getWidth(), 60), std::min(frame->getHeight(), bandHeight));
}

} // namespace zembrik2ui
