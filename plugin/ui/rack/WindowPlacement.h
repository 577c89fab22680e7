// Where a hosted plug-in's window opens: beside the editor, on the display that shows most of
// the editor, each further window a little lower.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zembrik2ui {

struct DisplayArea {
    juce::Rectangle<int> total; // the whole display, screen pixels
    juce::Rectangle<int> user;  // without task bars and docks
};

// The user area of the display holding the largest part of `editor` (on a tie the later
// display; when none overlaps, the last one); 1440 x 900 at the origin without displays.
juce::Rectangle<int> userAreaFor(juce::Rectangle<int> editor, const std::vector<DisplayArea>& displays);

// The bounds of a window of `windowSize` opened while `openWindows` others are open: right of
// the editor with a 60-pixel gap, else left of it, else at the display's right edge lower by
// the editor's scale times 90; 40 pixels lower per open window, kept from 60 pixels below the
// top of the user area to its bottom.
juce::Rectangle<int> pluginWindowBounds(juce::Rectangle<int> editor, const std::vector<DisplayArea>& displays,
                                        int openWindows, juce::Point<int> windowSize, float scale);

// The desktop's displays as placement sees them.
std::vector<DisplayArea> desktopDisplays();

} // namespace zembrik2ui
