/*
 * Shows a list's current entry between previous and next arrows, and opens the whole list as a
 * popup when the name is clicked. All its data comes from optional callbacks, and any of them may
 * be unset. Its areas are given in the parent's coordinates, so drawing and hit tests shift by the
 * component's own position. Menu IDs are list index plus one, which keeps 0 for a dismissed menu
 * and leaves IDs from firstExtraId up for the owner's extra items.
 */
#include "ui/face/ListPicker.h"

#include "ui/kit/FaceImages.h"
#include "ui/kit/JuceCompat.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"
#include "ui/face/ShowList.h"

namespace zembrik2ui::face {
namespace {

juce::Rectangle<float> grownBy(juce::Rectangle<float> area, float amount)
{
    // A negative amount can shrink the rectangle, so width and height are clamped at zero.
    return {area.getX() - amount, area.getY() - amount, std::max(area.getWidth() + 2.0f * amount, 0.0f),
            std::max(area.getHeight() + 2.0f * amount, 0.0f)};
}

} // namespace

void ListPicker::paint(juce::Graphics& g)
{
    const auto o = getPosition().toFloat();
    // pressedArrow is set by step and cleared on mouse up; while it is set, the pressed arrow's
    // area gets the face image drawn 3 pixels larger.
    if (pressedArrow < 0)
        drawFaceImage(g, 1, grownBy(prevArea, 3.0f), o, 1.0f);
    else if (pressedArrow >= 1)
        drawFaceImage(g, 1, grownBy(nextArea, 3.0f), o, 1.0f);

    const int count = itemCount ? itemCount() : 0;
    if (count < 1)
        return;
    const int index = currentIndex ? juce::jlimit(0, count - 1, currentIndex()) : 0;
    juce::String text = itemName ? itemName(index) : juce::String();
    // A non-empty displayText replaces the item's name.
    if (displayText)
        if (const auto shown = displayText(); shown.isNotEmpty())
            text = shown;

    drawLabel(g, text, nameWeight != 0, fittedNameSize(text), nameSpacing, nameArea.getCentre() - o, 4,
              palette()[0]);
}

float ListPicker::fittedNameSize(const juce::String& text) const
{
    float size = nameSize;
    // Steps down 0.5 at a time until the text fits 4 pixels inside nameArea, stopping at 6. For a
    // 9-point name that fits at 7.5, three steps are taken.
    while (size > 6.0f
           && compat::stringWidth(labelFont(nameWeight != 0, size, nameSpacing), text) > nameArea.getWidth() - 4.0f)
        size -= 0.5f;
    return size;
}

void ListPicker::mouseDown(const juce::MouseEvent& e)
{
    const auto p = e.position + getPosition().toFloat();
    // The arrows are tested first with 2 pixels of slack, so where they overlap nameArea the click
    // steps instead of opening the list.
    if (grownBy(prevArea, 2.0f).contains(p))
        step(-1);
    else if (grownBy(nextArea, 2.0f).contains(p))
        step(1);
    else if (nameArea.contains(p))
        openList();
}

void ListPicker::step(int direction)
{
    // The arrow shows as pressed even when nothing can be chosen.
    pressedArrow = direction;
    const int count = itemCount ? itemCount() : 0;
    if (currentIndex && onChoose && count >= 1) {
        const int c = currentIndex();
        if (c < 0)
            onChoose(direction < 0 ? count - 1 : 0);
        else
            onChoose((c + count + direction) % count);
    }
    repaint();
}

void ListPicker::mouseUp(const juce::MouseEvent&)
{
    pressedArrow = 0;
    repaint();
}

void ListPicker::openList()
{
    const int count = itemCount ? itemCount() : 0;
    if (! currentIndex || ! onChoose || count < 1)
        return;

    showList(listMenu(), *this, listStyle, [picker = juce::Component::SafePointer<ListPicker>(this)](int r) {
        if (picker == nullptr || r < 1)
            return;
        // IDs below firstExtraId map back to list indices; the others go to the owner's extra
        // handler.
        if (r < firstExtraId) {
            if (picker->onChoose)
                picker->onChoose(r - 1);
        } else if (picker->onExtraChosen) {
            picker->onExtraChosen(r);
        }
        // The owner's callback may have deleted the picker.
        if (picker != nullptr)
            picker->repaint();
    });
}

juce::PopupMenu ListPicker::listMenu() const
{
    const int count = itemCount ? itemCount() : 0;
    const int current = currentIndex ? currentIndex() : -1;
    const bool showsOwnText = displayText && displayText().isNotEmpty();
    juce::PopupMenu menu;
    juce::String lastSection;
    for (int i = 0; i < count; ++i) {
        // A header is added whenever the section name differs from the previous item's. Names that
        // return after a gap get a second header, and leading items with an empty name get none.
        if (sectionName)
            if (const auto section = sectionName(i); section != lastSection) {
                lastSection = section;
                menu.addSectionHeader(section);
            }
        juce::PopupMenu::Item item(itemName ? itemName(i) : juce::String(i + 1));
        item.itemID = i + 1;
        // No tick is drawn while displayText shows text of its own, since the current item then is
        // not what the picker displays.
        item.isTicked = i == current && ! showsOwnText;
        if (itemBadge)
            item.shortcutKeyDescription = itemBadge(i);
        menu.addItem(std::move(item));
    }
    if (addExtraItems)
        addExtraItems(menu);
    return menu;
}

} // namespace zembrik2ui::face
