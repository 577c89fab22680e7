/*
 * Press, drag and release decide between handing the file to another application and revealing it.
 * A move of dragThreshold from the press starts at most one external drag. A release inside the
 * button without a drag reveals the file. Both go through fileToOffer, which calls getFile each
 * time.
 */
#include "ui/panels/DragMidiButton.h"

#include "ui/kit/FaceImages.h"

#include <cmath>

namespace zembrik2ui {

void DragMidiButton::paint(juce::Graphics& g)
{
    // At rest the icon is part of the face image.
    if (pressed)
        drawFaceImage(g, 1, getBounds().toFloat(), getPosition().toFloat(), 1.0f);
}

void DragMidiButton::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void DragMidiButton::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void DragMidiButton::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    dragged = false;
    repaint();
}

void DragMidiButton::mouseDrag(const juce::MouseEvent& e)
{
    if (dragged || ! getFile)
        return;
    // Rounded to whole units, so a move of 3.6 counts as 4 and starts the drag.
    const float distance = std::nearbyint(e.position.getDistanceFrom(e.mouseDownPosition));
    if (distance < dragThreshold)
        return;

    // One attempt per press, also when there is nothing to drag.
    dragged = true;
    if (const auto file = fileToOffer(); file != juce::File())
        juce::DragAndDropContainer::performExternalDragDropOfFiles({file.getFullPathName()}, false, this);
}

void DragMidiButton::mouseUp(const juce::MouseEvent& e)
{
    pressed = false;
    repaint();
    if (dragged || ! getFile)
        return;
    const auto p = e.getPosition();
    // A release outside the bounds reveals nothing.
    if (p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight())
        if (const auto file = fileToOffer(); file != juce::File())
            file.revealToUser();
}

juce::File DragMidiButton::fileToOffer() const
{
    const auto file = getFile();
    return file.existsAsFile() ? file : juce::File();
}

} // namespace zembrik2ui
