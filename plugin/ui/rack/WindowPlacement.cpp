/*
 * Picks a hosted window's bounds from the editor's bounds and a list of display areas, which
 * desktopDisplays reads from the desktop.
 */
#include "ui/rack/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace zembrik2ui {

juce::Rectangle<int> userAreaFor(juce::Rectangle<int> editor, const std::vector<DisplayArea>& displays)
{
    if (displays.empty())
        return {0, 0, 1440, 900};
    if (editor.getWidth() <= 0 || editor.getHeight() <= 0)
        editor = {0, 0, 10, 10};

    const DisplayArea* best = nullptr;
    // Because the count starts below zero, the first display is taken even when nothing overlaps.
    int64_t bestArea = -1;
    for (const auto& display : displays) {
        const auto part = display.total.getIntersection(editor);
        const int64_t area = static_cast<int64_t>(part.getWidth()) * part.getHeight();
        if (area >= bestArea) {
            bestArea = area;
            best = &display;
        }
    }
    return best->user;
}

juce::Rectangle<int> pluginWindowBounds(juce::Rectangle<int> editor, const std::vector<DisplayArea>& displays,
                                        int openWindows, juce::Point<int> windowSize, float scale)
{
    const auto user = userAreaFor(editor, displays);
    const int w = windowSize.x, h = windowSize.y;
    int x = 0, step = 40;
    // Example: an editor right edge of 900, a window 600 wide and a display right edge of 1920
    // give 1560, which fits, so x is 960.
    if (editor.getRight() + w + 60 <= user.getRight()) {
        x = editor.getRight() + 60;
    } else if (editor.getX() - w - 60 >= user.getX()) {
        x = editor.getX() - w - 60;
    } else {
        x = std::max(user.getX(), user.getRight() - w);
        // At scale 1.5 the step is 135.
        step = static_cast<int>(std::lround(scale * 90.0f));
    }
    const int top = user.getY() + 60;
    // Example: editor y 100, two windows open and a step of 40 give 220, kept within the user
    // area.
    const int y = juce::jlimit(top, std::max(top, user.getBottom() - h), editor.getY() + 40 * openWindows + step);
    return {x, y, w, h};
}

std::vector<DisplayArea> desktopDisplays()
{
    std::vector<DisplayArea> out;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        out.push_back({display.totalArea, display.userArea});
    return out;
}

} // namespace zembrik2ui
