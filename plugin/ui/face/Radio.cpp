/*
 * Drives a row of clickable cells bound to one parameter. Each cell's rectangles live on the
 * design grid: mouse positions are moved onto the grid by adding the component's position, and
 * face rectangles are drawn with that position as their origin. Painting lights the cell the
 * parameter selects and the one being pressed, then runs the owner's drawSelection. A release over
 * any cell writes that cell's value as one gesture and then calls onChange.
 */
#include "ui/face/Radio.h"

#include "ui/kit/FaceImages.h"
#include "ui/kit/Palette.h"
#include "ui/kit/ParameterGesture.h"

namespace zembrik2ui::face {
namespace {

bool hasArea(juce::Rectangle<float> r)
{
    return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
}

} // namespace

Radio::Radio(juce::RangedAudioParameter& param, std::vector<Cell> radioCells, std::function<int(float)> toIndex,
             std::function<float(int)> toValue)
    : parameter(&param), cells(std::move(radioCells)), valueToIndex(std::move(toIndex)),
      indexToValue(std::move(toValue))
{
    // Without mappings the value is rounded straight to a cell index, so a parameter 0..n-1
    // selects cells 0..n-1.
    if (! valueToIndex)
        valueToIndex = [](float value) { return juce::roundToInt(value); };
    if (! indexToValue)
        indexToValue = [](int index) { return (float) index; };
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void Radio::fitToCells()
{
    // Needs at least one cell. Rectangles without area are skipped; if the first area is empty,
    // the first rectangle with area replaces it.
    auto united = cells.front().area;
    for (const auto& cell : cells)
        for (const auto& r : {cell.area, cell.face})
            if (hasArea(r))
                united = united.isEmpty() ? r : united.getUnion(r);
    // The cells are in editor coordinates, so these bounds put the radio where its cells lie on
    // the face.
    setBounds(united.getSmallestIntegerContainer());
}

int Radio::selectedIndex() const
{
    // The result may be -1 or past the last cell; paint then lights no selected cell.
    return valueToIndex(parameter->convertFrom0to1(parameter->getValue()));
}

int Radio::cellAt(juce::Point<float> p) const
{
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto& a = cells[i].area;
        // Half-open on the right and bottom, so a point on the border of two touching cells
        // belongs only to one; with overlaps the earlier cell wins.
        if (p.x >= a.getX() && p.x < a.getRight() && p.y >= a.getY() && p.y < a.getBottom())
            return (int) i;
    }
    return -1;
}

juce::String Radio::getTooltip()
{
    const int i = cellAt(toGrid(getMouseXYRelative().toFloat()));
    return i >= 0 ? cells[(size_t) i].tip : juce::String();
}

void Radio::paint(juce::Graphics& g)
{
    const auto o = getPosition().toFloat();
    const int index = selectedIndex();
    for (size_t i = 0; i < cells.size(); ++i)
        if (((int) i == index || (int) i == pressedCell) && hasArea(cells[i].face))
            drawFaceImage(g, 1, cells[i].face, o, 1.0f);

    if (drawSelection)
        drawSelection(g, index);

    // The editor dims a radio that has no effect; grey its caps out too.
    if (getAlpha() < 0.99f) {
        g.setColour(palette()[6].withAlpha((juce::uint8) 0x99));
        for (const auto& cell : cells)
            g.fillRoundedRectangle(cell.face - o, 4.0f);
    }
}

void Radio::mouseDown(const juce::MouseEvent& e)
{
    // A press on a disabled radio leaves pressedCell at -1, so nothing lights up.
    if (! isEnabled())
        return;
    pressedCell = cellAt(toGrid(e.position));
    repaint();
}

void Radio::mouseUp(const juce::MouseEvent& e)
{
    // The cell under the release is set, even when it differs from the one pressed.
    const int i = cellAt(toGrid(e.position));
    pressedCell = -1;
    if (i >= 0 && isEnabled()) {
        // The cell's value is in the parameter's own units, so it is normalised to 0..1 before it
        // is sent to the host.
        setParameterWithGesture(*parameter, parameter->convertTo0to1(indexToValue(i)));
        repaint();
        if (onChange)
            onChange();
    }
    // Also needed when the release misses every cell, to clear the pressed highlight.
    repaint();
}

void Radio::mouseExit(const juce::MouseEvent&)
{
    pressedCell = -1;
    repaint();
}

} // namespace zembrik2ui::face
