// The window of a hosted plug-in: its editor below a black band that says it is linked to
// Zembrik, with a pulsing green light. The editor opens and closes these windows.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zembrik2ui {

class PluginWindow : public juce::DocumentWindow, public juce::ComponentListener, public juce::Timer {
public:
    static constexpr int bandHeight = 30;

    // The window's content: the band on top, the hosted editor below it.
    class Frame : public juce::Component {
    public:
        explicit Frame(bool isSynth);

        bool isSynth;       // framing the hosted instrument, not an effect
        float pulse = 1.0f; // brightness of the link light
        juce::String kind;  // "SYNTH" or "FX"

        void paint(juce::Graphics& g) override;
    };

    // Frames `editor` at its own size under the band: black, always on top, not resizable,
    // the close button only. The window follows the editor's resizes and deletes it when it
    // goes (the plug-in then has no active editor). Not shown until the caller places it.
    PluginWindow(const juce::String& title, std::unique_ptr<juce::Component> editor, bool isSynth);
    ~PluginWindow() override;

    std::function<void()> onClose; // the close button; the window is deleted later by its owner
    juce::Component::SafePointer<juce::Component> hostedEditor;
    Frame* frame = nullptr; // owned as the window's content

    void closeButtonPressed() override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginWindow)
};

} // namespace zembrik2ui
