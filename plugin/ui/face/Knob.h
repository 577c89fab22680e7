// A parameter control on the photographic face. The face images already show the knob
// bodies, drawings and switches; the knob draws only what follows the value (the pointer,
// the value text, a lit switch, a hover outline) and takes the mouse through an invisible
// slider attached to the parameter, so dragging, double-click reset, the value bubble, host
// gestures and automation all behave as JUCE's slider does.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zembrik2ui::face {

class Knob : public juce::Component {
public:
    // The input slider: a right click asks for the parameter menu, and a switch (onClick
    // set) toggles on a click instead of dragging.
    class HostSlider : public juce::Slider {
    public:
        std::function<void(const juce::MouseEvent&)> onRightClick;
        std::function<void()> onClick;

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseMove(const juce::MouseEvent& e) override;

    private:
        // A value bubble just shown inside the editor lets the clicks through to the
        // controls beneath it and shows above them.
        void settleBubble();
    };

    // The slider's look: it draws nothing.
    class Invisible : public juce::LookAndFeel_V4 {
    public:
        void drawRotarySlider(juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
    };

    // The kinds of control.
    static constexpr int circular = 0, large = 1, drawing = 2, onOff = 3;

    // Rotary travel of the pointer, in radians: 7:30 to 4:30 through 12 o'clock.
    static constexpr float startAngle = 1.25f * juce::MathConstants<float>::pi;
    static constexpr float endAngle = 2.75f * juce::MathConstants<float>::pi;

    Knob(juce::AudioProcessorValueTreeState& state, const juce::String& paramID, const juce::String& label);
    ~Knob() override;

    // The pointer's angle for a normalised value (0 lower left, 0.5 up, 1 lower right).
    static float pointerAngle(float value) { return startAngle + (endAngle - startAngle) * value; }

    // The value bubble's text for a value in the parameter's range: the name in capitals,
    // two spaces, the value as the parameter writes it.
    juce::String bubbleText(double value) const;

    // The value text drawn at valuePos: a switch shows OFF, ON or a value between.
    juce::String shownValueText() const;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    // Puts the value bubble inside the editor, in its list layer, once the knob is part of it.
    void parentHierarchyChanged() override;

    Invisible invisibleLook;
    HostSlider slider;
    juce::String label;
    juce::RangedAudioParameter* parameter;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    // Written by the editor's layout, which calls resized() afterwards. Positions are on
    // the design grid (editor coordinates).
    int kind = circular;
    juce::Point<float> centre;
    juce::Point<float> valuePos;    // (0, 0): no value text
    float radius = 12.0f;
    bool dark = false;              // dark pointer (on a light cap)
    int faceKind = 4;               // face image of a switch that is on

private:
    // The pointer (and the grey of a dimmed cap) in the knob's own coordinates.
    void drawPointer(juce::Graphics& g) const;
    void showParameterMenu(const juce::MouseEvent& e);
    void toggleSwitch();
};

} // namespace zembrik2ui::face
