/*
 * Paints a chord pad and turns a press into onPress. When lit, meaning pressed or active, it lays
 * face image 1 under itself and drops both texts by 2 units. Only an active pad gets the amber
 * text colour. The text heights are grid heights less the pad's own y, so they are given in the
 * parent's coordinates.
 */
#include "ui/panels/FacePad.h"

#include "ui/kit/FaceImages.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"

namespace zembrik2ui {
namespace {

// Grid heights of the two texts' middles; a lit pad's cap sinks and its texts with it.
constexpr float labelY = 128.0f;
constexpr float chordY = 155.0f;
constexpr float litDrop = 2.0f;

} // namespace

FacePad::FacePad()
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

juce::Colour FacePad::activeTextColour()
{
    return juce::Colour(nightFlag() ? 0xffecac45 : 0xffd08e25);
}

void FacePad::paint(juce::Graphics& g)
{
    const bool lit = active || pressed;
    float d = 0.0f;
    if (lit) {
        drawFaceImage(g, 1, getBounds().toFloat(), getPosition().toFloat(), 1.0f);
        d = litDrop;
    }

    // A pressed pad that is not playing lights its cap but keeps the normal text colour.
    const auto colour = lit && active ? activeTextColour() : palette()[0];
    const float x = (float) getWidth() / 2.0f;
    const float top = (float) getY();
    drawLabel(g, label, false, 30.0f, 1.0f, {x, labelY + d - top}, 4, colour);
    drawLabel(g, chord, false, 12.5f, 1.02f, {x, chordY + d - top}, 4, colour);
}

void FacePad::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

// Releasing outside the pad cancels the press, and onPress is called only when it is set.
void FacePad::mouseUp(const juce::MouseEvent& e)
{
    pressed = false;
    const auto p = e.getPosition();
    if (p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight() && onPress)
        onPress();
    repaint();
}

} // namespace zembrik2ui
