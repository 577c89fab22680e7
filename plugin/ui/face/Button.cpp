/*
 * A face push button that draws its face image only while lit and calls onClick on a release
 * inside it. mouseDown marks it pressed, mouseDrag follows whether the pointer is still over it,
 * and mouseUp clears the press and clicks only inside an enabled button. paint draws the lit
 * image, then drawFace, then a dimming veil when disabled.
 */
#include "ui/face/Button.h"

#include "ui/kit/FaceImages.h"
#include "ui/kit/Palette.h"

namespace zembrik2ui::face {

Button::Button()
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

bool Button::isLit() const
{
    return (isOn && isOn()) || (showPressed && pressed);
}

void Button::paint(juce::Graphics& g)
{
    const auto o = getPosition().toFloat();
    // faceArea is in the parent's units; subtracting the position gives local coordinates.
    const auto area = faceArea.getWidth() > 0.0f && faceArea.getHeight() > 0.0f ? faceArea : getBounds().toFloat();
    const bool lit = isLit();
    if (lit)
        drawFaceImage(g, faceKind, area, o, 1.0f);
    if (drawFace)
        drawFace(g, lit);
    if (! isEnabled()) {
        g.setColour(palette()[6].withAlpha((juce::uint8) 0x8c));
        g.fillRoundedRectangle(area - o, 4.0f);
    }
}

void Button::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void Button::mouseDrag(const juce::MouseEvent& e)
{
    const bool over = reallyContains(e.getPosition(), false);
    if (over != pressed) {
        pressed = over;
        repaint();
    }
}

void Button::mouseUp(const juce::MouseEvent& e)
{
    pressed = false;
    const auto p = e.getPosition();
    // A release outside the bounds, or on a disabled button, only clears the press.
    if (p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight() && onClick && isEnabled())
        onClick();
    repaint();
}

} // namespace zembrik2ui::face
