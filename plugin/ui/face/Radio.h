// A row of cells bound to one parameter: the selected cell (the parameter's value mapped to
// a cell index) and the cell under a pressed mouse button light up with their piece of the
// lit face. A release over a cell sets the parameter as one host gesture.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zembrik2ui::face {

class Radio : public juce::Component, public juce::TooltipClient {
public:
    // One cell; rectangles on the design grid (editor coordinates).
    struct Cell {
        juce::Rectangle<float> area;   // takes the mouse
        juce::Rectangle<float> face;   // lit when selected or pressed; empty lights nothing
        juce::String tip;
    };

    // Empty mappings default to rounding the value to the nearest index and back.
    Radio(juce::RangedAudioParameter& parameter, std::vector<Cell> cells,
          std::function<int(float)> valueToIndex = {}, std::function<float(int)> indexToValue = {});

    // Bounds around every cell's area and face; the editor calls it once after making the radio.
    void fitToCells();

    // The cell the parameter's value selects.
    int selectedIndex() const;
    // The first cell whose area holds the grid point, or -1.
    int cellAt(juce::Point<float> gridPoint) const;

    juce::String getTooltip() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

    std::function<void(juce::Graphics&, int)> drawSelection;   // extra drawing for the selected index
    std::function<void()> onChange;                            // after the user changed the value
    juce::RangedAudioParameter* parameter;
    std::vector<Cell> cells;
    std::function<int(float)> valueToIndex;     // value in the parameter's range -> cell
    std::function<float(int)> indexToValue;     // cell -> value in the parameter's range
    int pressedCell = -1;

private:
    juce::Point<float> toGrid(juce::Point<float> local) const { return local + getPosition().toFloat(); }
};

} // namespace zembrik2ui::face
