#include "ui/face/Knob.h"

#include "ui/kit/FaceImages.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"
#include "ui/kit/ParameterGesture.h"
#include "ui/kit/PartShown.h"
#include "ui/kit/PixelPlacement.h"
#include "ui/face/ShowList.h"

namespace zembrik2ui::face {
namespace {

constexpr int dragPixelsForFullRange = 220;
constexpr int bubbleHoverTimeoutMs = 1600;
constexpr int resetItem = 1;
// The text length JUCE asks a parameter for when it writes the current value.
constexpr int fullTextLength = 1024;

} // namespace

Knob::Knob(juce::AudioProcessorValueTreeState& state, const juce::String& paramID, const juce::String& knobLabel)
    : label(knobLabel), parameter(state.getParameter(paramID))
{
    setName(paramID);

    slider.setLookAndFeel(&invisibleLook);
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters(startAngle, endAngle, true);
    slider.setWantsKeyboardFocus(false);
    slider.setMouseDragSensitivity(dragPixelsForFullRange);
    slider.setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    // The hover outline of a drawing follows the pointer.
    slider.setRepaintsOnMouseActivity(true);
    slider.onValueChange = [this] { repaint(); };
    slider.onRightClick = [this](const juce::MouseEvent& e) { showParameterMenu(e); };
    addAndMakeVisible(slider);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(state, paramID, slider);

    // These replace what the attachment set.
    slider.setDoubleClickReturnValue(true, parameter->convertFrom0to1(parameter->getDefaultValue()),
                                     juce::ModifierKeys::altModifier);
    slider.setPopupDisplayEnabled(true, true, nullptr, bubbleHoverTimeoutMs);
    // The slider asks for the bubble's text before the attachment has passed the new value on
    // to the parameter: the text is made from the value given, not from the parameter.
    slider.textFromValueFunction = [this](double value) { return bubbleText(value); };

    setInterceptsMouseClicks(false, true);
}

Knob::~Knob()
{
    slider.setLookAndFeel(nullptr);
    attachment.reset();
}

juce::String Knob::bubbleText(double value) const
{
    return label.toUpperCase() + "  " + parameter->getText(parameter->convertTo0to1((float) value), fullTextLength);
}

juce::String Knob::shownValueText() const
{
    const float v = parameter->getValue();
    const auto text = kind != onOff || (v > 0.5f && v <= 0.99f) ? parameter->getCurrentValueAsText()
                    : v > 0.99f                                  ? juce::String("ON")
                                                                 : juce::String("OFF");
    return text.replace(" %", "%");
}

void Knob::paint(juce::Graphics& g)
{
    const auto o = getPosition().toFloat();
    const float v = parameter->getValue();

    if (kind == onOff && v > 0.5f)
        drawFaceImage(g, faceKind, {centre.x - 15.0f, centre.y - 16.0f, 30.0f, 36.0f}, o, 1.0f);

    if (! valuePos.isOrigin()) {
        const juce::Colour colour = kind == onOff && v > 0.5f
                                        ? juce::Colour(nightFlag() ? 0xff659ddb : 0xff467fbf)
                                        : palette()[0];
        drawLabel(g, shownValueText(), true, 9.2f, 1.06f, valuePos - o, 4, colour);
    }

    if (kind == drawing && slider.isMouseOverOrDragging()) {
        const auto b = slider.getBounds().toFloat();
        g.setColour(palette()[0].withAlpha((juce::uint8) 0x1a));
        g.drawRoundedRectangle(b.getX() + 1.0f, b.getY() + 1.0f, std::max(b.getWidth() - 2.0f, 0.0f),
                               std::max(b.getHeight() - 2.0f, 0.0f), 6.0f, 1.0f);
    }
}

void Knob::paintOverChildren(juce::Graphics& g)
{
    if (kind != circular && kind != large)
        return;

    // Drawn straight through the editor's scaling, the pointer's antialiased edges come out a
    // few levels apart depending on where the repainted area begins (the rasteriser rounds
    // coordinates measured from that corner), so a repair of part of the face would not match
    // the face around it. The pointer is drawn into an image whose pixels are the screen's,
    // placed the same way whatever is repainted, and copied pixel for pixel.
    const auto placement = placementOf(*this, g);
    juce::Image pixels(juce::Image::ARGB, placement.size.getWidth(), placement.size.getHeight(), true);
    {
        juce::Graphics pg(pixels);
        pg.addTransform(placement.toPicture());
        drawPointer(pg);
    }
    juce::Graphics::ScopedSaveState saved(g);
    g.setOpacity(1.0f);
    drawPictureShown(g, placement, pixels, {}, placement.size);
}

void Knob::drawPointer(juce::Graphics& g) const
{
    const auto c = centre - getPosition().toFloat();
    const float r = radius;
    const float a = pointerAngle(parameter->getValue());
    const juce::Point<float> d(std::sin(a), -std::cos(a));

    if (kind == large) {
        const float R = r - 9.5f;
        const auto p = c + d * (R - 16.0f);
        g.setColour(juce::Colour(0x22000000));
        g.fillEllipse(juce::Rectangle<float>(10.6f, 10.6f).withCentre(p));
        g.setColour(juce::Colour(0x30ffffff));
        g.fillEllipse(juce::Rectangle<float>(9.4f, 9.4f).withCentre(p + juce::Point<float>(0.4f, 0.5f)));
        g.setColour(juce::Colour(0x55444446));
        g.drawEllipse(juce::Rectangle<float>(10.8f, 10.8f).withCentre(p), 0.6f);

        juce::Path pointer;
        pointer.startNewSubPath(c + d * (R - 9.5f));
        pointer.lineTo(c + d * (R - 3.5f));
        const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
        const juce::PathStrokeType::EndCapStyle rounded = juce::PathStrokeType::rounded;
        g.setColour(juce::Colour(0x40000000));
        g.strokePath(pointer, juce::PathStrokeType(3.9f, curved, rounded),
                     juce::AffineTransform::translation(0.3f, 0.6f));
        g.setColour(juce::Colour(0xff4f8fd6));
        g.strokePath(pointer, juce::PathStrokeType(3.7f, curved, rounded));
    } else {
        const auto from = c + d * (0.36f * r);
        const auto to = c + d * (0.8f * r);
        g.setColour(juce::Colour(dark ? 0xff333336 : 0xfff5f5f5));
        g.drawLine({from, to}, 2.2f);
        g.fillEllipse(juce::Rectangle<float>(2.2f, 2.2f).withCentre(from));
        g.fillEllipse(juce::Rectangle<float>(2.2f, 2.2f).withCentre(to));
    }

    // The editor dims a knob that has no effect; grey its cap out too.
    if (getAlpha() < 0.99f) {
        g.setColour(palette()[6].withAlpha((juce::uint8) 0x8c));
        g.fillEllipse(juce::Rectangle<float>(2.0f * r, 2.0f * r).withCentre(c));
    }
}

void Knob::resized()
{
    juce::Rectangle<float> area;
    if (kind == drawing)
        area = {centre.x - 22.0f, centre.y - 17.0f, 44.0f, 34.0f};
    else if (kind == onOff)
        area = {centre.x - 15.0f, centre.y - 15.0f, 30.0f, 32.0f};
    else
        area = {centre.x - radius - 3.0f, centre.y - radius - 3.0f, 2.0f * radius + 6.0f, 2.0f * radius + 6.0f};
    slider.setBounds((area - getPosition().toFloat()).getSmallestIntegerContainer());

    if (kind == onOff) {
        slider.onClick = [this] { toggleSwitch(); };
        slider.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    } else {
        slider.onClick = nullptr;
        slider.setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    }
}

void Knob::parentHierarchyChanged()
{
    // On the desktop the bubble is a window of its own, which a desktop without compositing
    // shows on a black box; inside the editor it is drawn over the face like the lists.
    if (auto* layer = findListLayer(slider))
        slider.setPopupDisplayEnabled(true, true, layer, bubbleHoverTimeoutMs);
}

void Knob::toggleSwitch()
{
    setParameterWithGesture(*parameter, parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    repaint();
}

void Knob::showParameterMenu(const juce::MouseEvent& e)
{
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        if (auto* host = editor->getHostContext())
            if (auto menu = host->getContextMenuForParameter(parameter)) {
                menu->showNativeMenu(editor->getLocalPoint(e.eventComponent, e.getPosition()));
                return;
            }

    juce::PopupMenu menu;
    menu.addItem(resetItem, "Reset to default");
    menu.addSeparator();
    menu.addItem(2, "Automate: move this knob, then in FL Studio", false);
    menu.addItem(3, "Tools > Last tweaked > Create automation clip", false);

    showList(std::move(menu), slider, {1, 10.5f, 1.3f, 1, false, 0.0f},
             [knob = juce::Component::SafePointer<Knob>(this)](int result) {
                 if (knob != nullptr && result == resetItem)
                     setParameterWithGesture(*knob->parameter, knob->parameter->getDefaultValue());
             });
}

void Knob::HostSlider::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightClick)
        onRightClick(e);
    else if (! onClick)
        juce::Slider::mouseDown(e);
    settleBubble();
}

void Knob::HostSlider::mouseEnter(const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter(e);
    settleBubble();
}

void Knob::HostSlider::mouseMove(const juce::MouseEvent& e)
{
    juce::Slider::mouseMove(e);
    settleBubble();
}

void Knob::HostSlider::settleBubble()
{
    auto* bubble = getCurrentPopupDisplay();
    if (bubble == nullptr)
        return;
    bool takesClicks = false, childrenTakeClicks = false;
    bubble->getInterceptsMouseClicks(takesClicks, childrenTakeClicks);
    if (! takesClicks)
        return;
    bubble->setInterceptsMouseClicks(false, false);
    if (auto* layer = bubble->getParentComponent())
        layer->toFront(false);
}

void Knob::HostSlider::mouseUp(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    if (! onClick) {
        juce::Slider::mouseUp(e);
        return;
    }
    const auto p = e.getPosition();
    if (p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight())
        onClick();
}

} // namespace zembrik2ui::face
