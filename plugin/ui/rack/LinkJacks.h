// The face's list of hosted effects as small green jacks; clicking a jack shows or hides
// that plug-in's window. The editor supplies the jacks and handles the clicks.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zembrik2ui {

class LinkJacks : public juce::Component, public juce::TooltipClient {
public:
    struct Jack {
        int key = -1; // slot key of the hosted plug-in
        juce::String name;
        bool isSynth = false;
        bool windowOpen = false;
    };

    std::function<std::vector<Jack>()> getJacks;
    std::function<void(int)> onJackClicked; // the jack's key
    float pulse = 1.0f;                     // brightness of the lights, set by the editor's timer

    // The key of the jack at a point (only its height counts), -1 for none.
    int jackAt(juce::Point<float> point) const;
    // What the tooltip says for a point: the jack there and what a click does; empty for none.
    juce::String tooltipAt(juce::Point<float> point) const;

    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    juce::String getTooltip() override;

private:
    // Jacks share the height in rows of at most 16 units, centred vertically.
    struct Rows {
        float height = 0.0f;
        float top = 0.0f;
    };
    Rows rowsFor(size_t count) const;
    // The row of `count` jacks at a point, -1 for none.
    int rowAt(juce::Point<float> point, size_t count) const;
    std::vector<Jack> jacks() const;
};

} // namespace zembrik2ui
