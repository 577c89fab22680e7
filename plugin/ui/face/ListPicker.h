// A left arrow, a right arrow and a name field: the arrows step through a list, the name
// opens the whole list. What is listed comes entirely from the owner's callbacks.
#pragma once

#include "ui/face/ListStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2ui::face {

class ListPicker : public juce::Component {
public:
    // Ids of extra items start here; list items take 1..count.
    static constexpr int firstExtraId = 10000;

    std::function<int()> currentIndex;                      // < 0: no current item
    std::function<int()> itemCount;
    std::function<juce::String(int)> itemName;
    std::function<juce::String(int)> sectionName;           // a header where it changes
    std::function<void(int)> onChoose;
    std::function<void(juce::PopupMenu&)> addExtraItems;    // after the list, ids from 10000
    std::function<void(int)> onExtraChosen;
    std::function<juce::String()> displayText;              // replaces the name when not empty
    std::function<juce::String(int)> itemBadge;
    ListStyle listStyle{1, 10.5f, 1.3f, 1, false, 0.0f};
    juce::Rectangle<float> prevArea, nextArea, nameArea;    // on the design grid
    int nameWeight = 1;
    float nameSize = 10.5f;
    float nameSpacing = 1.3f;
    int pressedArrow = 0;                                   // -1 left held, 1 right held

    // Opens the whole list next to the picker; nothing without items or callbacks.
    void openList();

    // The list as openList shows it: a header where the section changes, item i + 1 for item
    // i (ticked when current, unless a loaded preset's name is shown), then the extra items.
    juce::PopupMenu listMenu() const;

    // The size the name field's text is drawn at: the largest of nameSize, nameSize - 0.5, ...
    // that fits the field, and no smaller than the first size not above 6.
    float fittedNameSize(const juce::String& text) const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    void step(int direction);
};

} // namespace zembrik2ui::face
