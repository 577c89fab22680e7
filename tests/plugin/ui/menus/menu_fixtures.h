// Helpers of the menu tests: a built juce::PopupMenu read back line by line, and a processor
// in a home folder of its own, so that its presets are the test's.
#pragma once

#include "processor/Zembrik2Processor.h"
#include "plugin/wavetables/wavetable_fixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace menu_test {

struct MenuLine {
    int id = 0;
    juce::String text;
    bool header = false;
    bool separator = false;
    bool ticked = false;
    bool enabled = true;
    bool hasImage = false;
    const juce::PopupMenu* subMenu = nullptr;
};

// The menu's own lines in order (submenus are one line each, reachable through subMenu while
// the menu lives).
inline std::vector<MenuLine> linesOf(const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();) {
        const auto& item = it.getItem();
        MenuLine line;
        line.id = item.itemID;
        line.text = item.text;
        line.header = item.isSectionHeader;
        line.separator = item.isSeparator;
        line.ticked = item.isTicked;
        line.enabled = item.isEnabled;
        line.hasImage = item.image != nullptr;
        line.subMenu = item.subMenu.get();
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<MenuLine> headersOf(const std::vector<MenuLine>& lines)
{
    std::vector<MenuLine> headers;
    for (const auto& line : lines)
        if (line.header)
            headers.push_back(line);
    return headers;
}

inline const MenuLine* lineWithId(const std::vector<MenuLine>& lines, int id)
{
    for (const auto& line : lines)
        if (! line.header && ! line.separator && line.subMenu == nullptr && line.id == id)
            return &line;
    return nullptr;
}

// The ids of the ticked items.
inline std::vector<int> tickedIds(const std::vector<MenuLine>& lines)
{
    std::vector<int> ids;
    for (const auto& line : lines)
        if (line.ticked)
            ids.push_back(line.id);
    return ids;
}

inline juce::File presetsIn(const zembrik::test::TempHome& home)
{
    return home.file().getChildFile("Music/Zembrik/Presets");
}

inline void setPlainValue(zembrik2::Zembrik2Processor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter(id);
    ASSERT_NE(p, nullptr) << id;
    p->setValueNotifyingHost(p->convertTo0to1(value));
}

inline float plainValue(zembrik2::Zembrik2Processor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

} // namespace menu_test
