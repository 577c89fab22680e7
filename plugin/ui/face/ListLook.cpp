/*
 * Draws and sizes the face's popup menus for JUCE. It paints a rounded card set 16 pixels inside
 * the menu window, items with a marker, optional numbers and a badge, bracketed section headers
 * with a dotted rule, scroll chevrons and dotted column separators. Each colour is chosen at draw
 * time between a day and a night value by nightFlag(). The item heights it reports
 * (listItemHeight(style), listSeparatorHeight, listSectionHeaderHeight) are the same ones
 * splitIntoColumns sums, so column balancing matches the drawn layout.
 */
#include "ui/face/ListLook.h"

#include "ui/kit/JuceCompat.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"

#include <cmath>

namespace zembrik2ui::face {
namespace {

struct ListColours {
    juce::Colour grey, text, highlightedText, disabledText, accent;
};

// Both sets are built on the first call, so their accent colours are copied from palette() once;
// every later call only picks a set.
const ListColours& listColours()
{
    static const ListColours day{juce::Colour(0xff959598), juce::Colour(0xff4b4b4e), juce::Colour(0xff1b1b1d),
                                 juce::Colour(0xb2959598), palette(false)[2]};
    static const ListColours dark{juce::Colour(0xff8f8c87), juce::Colour(0xffe9e6e0), juce::Colour(0xffffffff),
                                  juce::Colour(0xb28f8c87), palette(true)[2]};
    return nightFlag() ? dark : day;
}

juce::Colour night(juce::uint32 day, juce::uint32 dark)
{
    return juce::Colour(nightFlag() ? dark : day);
}

void dot(juce::Graphics& g, float x, float y)
{
    g.fillRect(x, y, 1.0f, 1.0f);
}

// Uses the same font settings as the header label, so the dotted rule starts just after the drawn
// text and sectionHeaderSize reserves matching room.
float headerTextWidth(const juce::String& text)
{
    return compat::stringWidth(labelFont(true, 8.5f, 1.9f), text);
}

} // namespace

ListLook::ListLook(const ListStyle& listStyle)
    : style(listStyle)
{
    // Only the card shows: the menu window itself stays transparent.
    setColour(juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
}

void ListLook::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                  const juce::PopupMenu::Options&)
{
    // The card is inset 16 on every side, which leaves room for the larger shadow (radius 12 plus
    // a 4-pixel drop). A window narrower or shorter than 32 gives a zero-sized card.
    const float cw = (float) std::max(width - 32, 0);
    const float ch = (float) std::max(height - 32, 0);

    juce::Path card;
    card.addRoundedRectangle(16.0f, 16.0f, cw, ch, 11.0f);
    juce::DropShadow(night(0x33000000, 0x8c000000), 12, {0, 4}).drawForPath(g, card);
    juce::DropShadow(night(0x1a000000, 0x66000000), 2, {0, 1}).drawForPath(g, card);

    g.setGradientFill(juce::ColourGradient(night(0xfff7f7f8, 0xff2d2d2e), 0.0f, 16.0f,
                                           night(0xffebebec, 0xff232324), 0.0f, 16.0f + ch, false));
    g.fillPath(card);

    {
        // The clip keeps only the top 13 rows of the inner outline, so the light edge shows along
        // the top and its corners; restoring the state keeps the outer outline unclipped.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(16, 16, juce::roundToInt(cw), 13);
        g.setColour(night(0xe6ffffff, 0x14ffffff));
        g.drawRoundedRectangle(17.0f, 17.0f, std::max(cw - 2.0f, 0.0f), std::max(ch - 2.0f, 0.0f), 10.0f, 1.0f);
    }

    g.setColour(night(0x1f000000, 0x1affffff));
    // The half-pixel offset puts the 1-pixel stroke on pixel centres so it stays sharp.
    g.drawRoundedRectangle(16.5f, 16.5f, std::max(cw - 1.0f, 0.0f), std::max(ch - 1.0f, 0.0f), 11.0f, 1.0f);
}

void ListLook::drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                            const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&)
{
    const auto& look = listColours();
    const float x = (float) area.getX(), y = (float) area.getY();
    const float w = (float) area.getWidth(), h = (float) area.getHeight();
    const float left = x + 24.0f;
    const float span = std::max(w - 48.0f, 0.0f);
    const float cy = y + h / 2.0f;
    // A disabled item is never drawn highlighted, even under the pointer.
    const bool hl = isHighlighted && item.isEnabled;

    // A separator is a row of single-pixel dots, 4 pixels apart, across the item span at its
    // vertical centre.
    if (item.isSeparator) {
        g.setColour(look.grey.withAlpha((juce::uint8) 0x80));
        for (float px = left; px < left + span; px += 4.0f)
            dot(g, px, cy - 0.5f);
        return;
    }

    if (hl) {
        g.setColour(night(0x123a3632, 0x12ffffff));
        g.fillRoundedRectangle(x + 20.0f, y + 2.0f, std::max(w - 40.0f, 0.0f), std::max(h - 4.0f, 0.0f), 7.0f);
        g.setColour(night(0x143a3632, 0x40000000));
        g.drawRoundedRectangle(x + 20.5f, y + 2.5f, std::max(w - 41.0f, 0.0f), std::max(h - 5.0f, 0.0f), 7.0f, 1.0f);
    }

    const float tx = left + 5.0f;
    // A ticked item gets a radial glow 16 wide fading out at radius 8, a 6-pixel accent dot and a
    // small light spot above and left of centre; otherwise the item's image, or a faint 4-pixel
    // dot.
    if (item.isTicked) {
        const juce::Colour accent = look.accent;
        g.setGradientFill(juce::ColourGradient(accent.withAlpha((juce::uint8) 0x73), tx, cy,
                                               accent.withAlpha((juce::uint8) 0x00), tx + 8.0f, cy, true));
        g.fillEllipse(tx - 8.0f, cy - 8.0f, 16.0f, 16.0f);
        g.setColour(accent);
        g.fillEllipse(tx - 3.0f, cy - 3.0f, 6.0f, 6.0f);
        g.setColour(juce::Colour(0x99ffffff));
        g.fillEllipse(tx - 0.8f - 1.0f, cy - 0.8f - 1.0f, 2.0f, 2.0f);
    } else if (item.image != nullptr) {
        item.image->drawWithin(g, {tx - 4.5f, cy - 4.5f, 9.0f, 9.0f}, juce::RectanglePlacement::centred,
                               hl ? 1.0f : 0.75f);
    } else {
        g.setColour(look.grey.withAlpha((juce::uint8) (hl ? 0x73 : 0x38)));
        g.fillEllipse(tx - 2.0f, cy - 2.0f, 4.0f, 4.0f);
    }

    float textX = left + 16.0f;
    // Only IDs 1 to 9999 are numbered, padded to two digits (7 becomes "07"). The text then moves
    // 24 further right, which is why itemSize reserves a 40 margin rather than 16.
    if (style.numbered && item.itemID >= 1 && item.itemID <= 9999) {
        zembrik2ui::drawLabel(g, juce::String(item.itemID).paddedLeft('0', 2), true, 8.0f, 1.3f, {textX, cy}, 0, look.grey);
        textX += 24.0f;
    }

    // Colour precedence: disabled, then ticked, then highlighted, then normal.
    const juce::Colour textColour = ! item.isEnabled ? look.disabledText
                                  : item.isTicked    ? look.accent
                                  : hl               ? look.highlightedText
                                                     : look.text;
    zembrik2ui::drawLabel(g, item.text, style.weight != 0, style.size, style.spacing, {textX, cy}, 0, textColour);

    // The shortcut text serves as the badge, placed at the right end of the span; itemSize
    // reserves badgeWidth plus 18 for it.
    if (item.shortcutKeyDescription.isNotEmpty())
        zembrik2ui::drawLabel(g, item.shortcutKeyDescription, true, 7.5f, 1.4f, {left + span, cy}, 2,
                  hl ? night(0xcc4b4b4e, 0xcce9e6e0) : look.grey);
}

void ListLook::drawPopupMenuSectionHeaderWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName,
                                                     const juce::PopupMenu::Options&)
{
    const auto& look = listColours();
    const juce::String text = "( " + sectionName.toUpperCase() + " )";
    const float ax = (float) area.getX();
    // The header text sits 10 pixels above the bottom of its area, and the dots continue from 6
    // pixels past the text to the right edge.
    const float by = (float) (area.getY() + area.getHeight() - 10);
    zembrik2ui::drawLabel(g, text, true, 8.5f, 1.9f, {ax, by}, 0, look.grey);

    g.setColour(look.grey.withAlpha((juce::uint8) 0x8c));
    for (float px = ax + headerTextWidth(text) + 6.0f; px < ax + (float) area.getWidth(); px += 4.0f)
        dot(g, px, by - 0.5f);
}

juce::Font ListLook::getPopupMenuFont()
{
    return labelFont(style.weight != 0, style.size, style.spacing);
}

void ListLook::drawPopupMenuUpDownArrowWithOptions(juce::Graphics& g, int width, int height, bool isScrollUpArrow,
                                                   const juce::PopupMenu::Options&)
{
    const float cx = (float) width / 2.0f, cy = (float) height / 2.0f;
    // The sign flips the chevron: for the up arrow the tip is 2.5 above centre and the ends 2.5
    // below, and the shape is 10 wide.
    const float tip = isScrollUpArrow ? -2.5f : 2.5f;
    juce::Path chevron;
    chevron.startNewSubPath(cx - 5.0f, cy - tip);
    chevron.lineTo(cx, cy + tip);
    chevron.lineTo(cx + 5.0f, cy - tip);
    g.setColour(listColours().grey);
    g.strokePath(chevron, juce::PathStrokeType(1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ListLook::getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth, int& idealHeight,
                                                    const juce::PopupMenu::Options&)
{
    // JUCE asks for a section header's size with no standard item height.
    const auto size = (standardMenuItemHeight < 0 && ! isSeparator)
                          ? sizeBeforeHeaderGrowth(sectionHeaderSize(text))
                          : itemSize(text, isSeparator);
    idealWidth = size.x;
    idealHeight = size.y;
}

juce::Point<int> ListLook::itemSize(const juce::String& text, bool isSeparator) const
{
    // A separator asks for only a token width of 40; wider items set the column width.
    if (isSeparator)
        return {40, (int) listSeparatorHeight};

    const float textWidth = compat::stringWidth(labelFont(style.weight != 0, style.size, style.spacing), text);
    const float margin = style.numbered ? 40.0f : 16.0f;
    const float badge = style.badgeWidth > 0.0f ? style.badgeWidth + 18.0f : 0.0f;
    // For example, text 50.2 wide, not numbered and without a badge: ceil(50.2 + 16) = 67, plus 4
    // gives 71.
    return {(int) std::ceil(textWidth + margin + badge) + 4, (int) listItemHeight(style)};
}

juce::Point<int> ListLook::sectionHeaderSize(const juce::String& text)
{
    return {(int) std::ceil(headerTextWidth("( " + text + " )") + 40.0f), (int) listSectionHeaderHeight};
}

juce::Point<int> ListLook::sizeBeforeHeaderGrowth(juce::Point<int> headerSize)
{
    // These start below the target and step up until the growth reaches it. A header 99 wide
    // starts at 79, and 79 + 19 = 98 is short, so the result is 80 (grown to 100). A height of 30
    // gives 20, since 20 + 10 = 30.
    int w = headerSize.x * 4 / 5;
    while (w + w / 4 < headerSize.x)
        ++w;
    int h = headerSize.y * 2 / 3;
    while (h + h / 2 < headerSize.y)
        ++h;
    return {w, h};
}

void ListLook::drawPopupMenuColumnSeparatorWithOptions(juce::Graphics& g, const juce::Rectangle<int>& bounds,
                                                       const juce::PopupMenu::Options&)
{
    g.setColour(listColours().grey.withAlpha((juce::uint8) 0x73));
    // The dots run down the middle of the 1-pixel separator, 4 apart, stopping 6 short of the top
    // and bottom.
    const float x = (float) (bounds.getX() + bounds.getWidth() / 2) - 0.5f;
    for (int y = bounds.getY() + 6; y < bounds.getBottom() - 6; y += 4)
        dot(g, x, (float) y);
}

} // namespace zembrik2ui::face
