// The strip across the top of the face: play/stop of the progression, its title (which
// opens the main menu), the sound before and after, the drag-out of the progression as a
// MIDI file, the output slider with its meter, the tour and the day/night switch. The face
// image under it carries the buttons' art; the bar draws what changes and handles the mouse.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2ui {

class TopBar : public juce::Component, public juce::TooltipClient {
public:
    // What the bar shows of the processor; the editor's timer fills it.
    struct Shown {
        bool progressionPlaying = false;
        int selectedProgression = -1;
        juce::String progressionTitle;  // title of the selected progression
        juce::String presetName;        // empty when no user preset is loaded
        juce::String factorySoundName;  // name of the factory sound "sound" selects
    };

    // output: the "output" parameter, or null (the slider then shows full scale and
    // ignores the mouse).
    explicit TopBar(juce::RangedAudioParameter* output);

    std::function<void()> onPlay;
    std::function<void()> onMenu;
    std::function<void()> onHelp;
    std::function<void()> onTheme;
    std::function<void(int)> onStep;             // -1 the sound before, +1 the sound after
    std::function<juce::File()> getMidiFile;     // the current progression as a MIDI file
    std::function<bool()> isHelpShowing;

    float meterLevel = 0.0f;    // output meter 0..1
    Shown shown;
    juce::String pressedArea;   // area pressed with the mouse
    juce::String hoverArea;     // area under the mouse
    float dragStartValue = 0.0f;
    bool dragging = false;

    // The named areas in the bar's coordinates ("play", "menu", "prev", "next", "drag",
    // "output", "help", "theme"); any other name gives an empty rectangle.
    static juce::Rectangle<float> area(const juce::String& name);
    // The area under a point; "prev" and "next" win over the "menu" they lie in.
    static juce::String areaAt(juce::Point<float> point);

    // The title and sound texts as the bar prints them.
    static juce::String titleText(const Shown& shown);
    static juce::String soundText(const Shown& shown);

    void paint(juce::Graphics& g) override;
    juce::String getTooltip() override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void paintOutputSlider(juce::Graphics& g);
    void showHostMenu(const juce::MouseEvent& e);

    juce::RangedAudioParameter* output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TopBar)
};

} // namespace zembrik2ui
