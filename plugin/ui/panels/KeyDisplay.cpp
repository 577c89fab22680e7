#include "ui/panels/KeyDisplay.h"

#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"
#include "ui/face/ShowList.h"

namespace zembrik2ui {
namespace {

// Grid places: the key name's middle, where the crown starts, and the crown's split line
// (above it turns up, from it down).
constexpr float nameX = 910.0f;
constexpr float nameY = 209.0f;
constexpr float crownLeft = 943.0f;
constexpr float crownSplitY = 209.0f;

constexpr float dragStep = 14.0f;    // grid units of vertical drag per key step
constexpr float wheelStep = 0.12f;   // wheel movement per key step

} // namespace

const juce::StringArray& KeyDisplay::keyNames()
{
    static const juce::StringArray names{"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    return names;
}

juce::PopupMenu KeyDisplay::keyList(const juce::String& current)
{
    juce::PopupMenu menu;
    for (int i = 0; i < keyNames().size(); ++i)
        menu.addItem(i + 1, keyNames()[i], true, keyNames()[i] == current);
    return menu;
}

void KeyDisplay::openKeys()
{
    face::showList(keyList(keyName ? keyName() : juce::String()), *this, {0, 16.0f, 1.0f, 4, false, 0.0f},
                   [display = juce::Component::SafePointer<KeyDisplay>(this)](int r) {
                       if (display != nullptr && r > 0 && display->onPick)
                           display->onPick(r - 1);
                   });
}

void KeyDisplay::paint(juce::Graphics& g)
{
    if (keyName)
        drawLabel(g, keyName(), false, 26.0f, 1.0f, juce::Point<float>(nameX, nameY) - getPosition().toFloat(), 4,
                  palette()[3]);
}

void KeyDisplay::mouseDown(const juce::MouseEvent& e)
{
    lastY = e.position.y;
    dragAcc = 0.0f;
    if ((float) getX() + e.position.x >= crownLeft) {
        if (onTurn)
            onTurn((float) getY() + e.position.y < crownSplitY ? 1 : -1);
        return;
    }
    openKeys();
}

void KeyDisplay::mouseDrag(const juce::MouseEvent& e)
{
    const float y = e.position.y;
    dragAcc += lastY - y;
    lastY = y;
    while (dragAcc > dragStep) {
        dragAcc -= dragStep;
        turn(1);
    }
    while (dragAcc < -dragStep) {
        dragAcc += dragStep;
        turn(-1);
    }
}

void KeyDisplay::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Not passed on to the parent; the remainder carries over to the next movement.
    wheelAcc += wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    while (wheelAcc > wheelStep) {
        wheelAcc -= wheelStep;
        turn(1);
    }
    while (wheelAcc < -wheelStep) {
        wheelAcc += wheelStep;
        turn(-1);
    }
}

void KeyDisplay::turn(int steps)
{
    if (onTurn)
        onTurn(steps);
}

} // namespace zembrik2ui
