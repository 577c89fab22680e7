// The look of every popup list of the face: a rounded card with a soft shadow, dotted
// separators, a red dot on the ticked item, optional item numbers and right-hand badges.
#pragma once

#include "ui/face/ListStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zembrik2ui::face {

class ListLook : public juce::LookAndFeel_V4 {
public:
    explicit ListLook(const ListStyle& style);

    void drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                            const juce::PopupMenu::Options&) override;
    void drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                      const juce::PopupMenu::Item& item,
                                      const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeaderWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                               const juce::String& sectionName,
                                               const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrowWithOptions(juce::Graphics& g, int width, int height, bool isScrollUpArrow,
                                             const juce::PopupMenu::Options&) override;
    void getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                              int& idealWidth, int& idealHeight,
                                              const juce::PopupMenu::Options&) override;
    int getMenuWindowFlags() override { return 0; }
    int getPopupMenuBorderSizeWithOptions(const juce::PopupMenu::Options&) override { return 24; }
    void drawPopupMenuColumnSeparatorWithOptions(juce::Graphics& g, const juce::Rectangle<int>& bounds,
                                                 const juce::PopupMenu::Options&) override;
    int getPopupMenuColumnSeparatorWidthWithOptions(const juce::PopupMenu::Options&) override { return 1; }
    void drawResizableFrame(juce::Graphics&, int, int, const juce::BorderSize<int>&) override {}

    // Size of an ordinary item or a separator as the list lays it out.
    juce::Point<int> itemSize(const juce::String& text, bool isSeparator) const;

    // Size of a section header: its text in brackets plus a margin, 30 high.
    static juce::Point<int> sectionHeaderSize(const juce::String& text);

    // JUCE 7 asks for a section header's size as for an item (with no standard height) and
    // then grows it by half its height and a quarter of its width. This gives the size to
    // answer so that the grown size is the header's own (at most one pixel wider, where the
    // integer growth cannot land exactly).
    static juce::Point<int> sizeBeforeHeaderGrowth(juce::Point<int> headerSize);

    const ListStyle style;
};

} // namespace zembrik2ui::face
