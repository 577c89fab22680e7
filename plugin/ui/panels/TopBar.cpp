/*
 * Draws the top bar and turns pointer input into actions. Named rectangles from the face layout
 * are hit-tested by areaAt. The name under a press is kept in pressedArea until release, and the
 * matching callback fires only if the release lands on the same area. The output area drives a
 * host parameter: the press begins a change gesture, a drag moves the value and the release ends
 * it, so mouseDown, mouseDrag and mouseUp must run in that order. The wheel and double-click set
 * the value each through a gesture of their own.
 */
#include "ui/panels/TopBar.h"

#include "ui/kit/FaceImages.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"
#include "ui/kit/ParameterGesture.h"

#include <array>
#include <utility>

namespace zembrik2ui {

namespace {

// The face image kind drawn behind a key while it is lit or pressed.
constexpr int pressedFaceKind = 1;

// The output slider: a normalised value v puts the thumb's centre line at trackLeft + trackWidth * v.
constexpr float trackLeft = layout::outputTrackLeft;
constexpr float trackWidth = layout::outputTrackWidth;
constexpr float trackCentreY = layout::outputTrackCentreY;
constexpr float thumbWidth = 9.0f;
constexpr float thumbHeight = 19.0f;
constexpr float thumbCorner = 3.0f;
constexpr float thumbGrabDistance = 6.0f; // a press this close to the thumb's centre line does not jump
// With Shift held, moving 52 units changes the value by 0.1; without it, trackWidth units span the
// whole range, so the thumb follows the pointer.
constexpr float fineDragUnits = 520.0f;   // units for the whole range while Shift is held
constexpr float wheelStep = 0.25f;
// Pointer distance the drag key must travel before the file drag starts.
constexpr int dragOutThreshold = 5;

constexpr int maxSoundNameLength = 18;    // longer names are cut to 17 characters and "."

const juce::Colour playingRed = palette(false)[2];
const juce::Colour meterRed = palette(false)[2].withAlpha(static_cast<juce::uint8>(0xCC));

float clamp01(float v) { return juce::jlimit(0.0f, 1.0f, v); }

// For example, a value of 0.5 puts the thumb's centre line half a track width right of trackLeft.
float thumbCentreX(float value) { return trackLeft + trackWidth * value; }

} // namespace

TopBar::TopBar(juce::RangedAudioParameter* outputParameter) : output(outputParameter) {}

juce::Rectangle<float> TopBar::area(const juce::String& name)
{
    const auto& a = layout::topBarAreas;
    // Each name points into the layout's areas; an unknown name gets an empty rectangle.
    const std::array<std::pair<const char*, const layout::Rect*>, 8> named{{
        {"play", &a.play}, {"menu", &a.menu}, {"prev", &a.prev}, {"next", &a.next},
        {"drag", &a.drag}, {"output", &a.output}, {"help", &a.help}, {"theme", &a.theme},
    }};
    for (const auto& [n, rect] : named)
        if (name == n)
            return *rect;
    return {};
}

juce::String TopBar::areaAt(juce::Point<float> point)
{
    // "prev" and "next" lie inside "menu", so they are tested first.
    for (const char* name : {"prev", "next", "play", "menu", "drag", "output", "help", "theme"}) {
        const auto r = area(name);
        // The test is half-open, so an empty rectangle never matches and neighbouring areas never
        // share an edge pixel.
        if (point.x >= r.getX() && point.x < r.getRight() && point.y >= r.getY() && point.y < r.getBottom())
            return name;
    }
    return {};
}

juce::String TopBar::titleText(const Shown& s)
{
    // A negative selection means no progression is chosen.
    return s.selectedProgression < 0 ? juce::String("INIT") : s.progressionTitle.toUpperCase();
}

juce::String TopBar::soundText(const Shown& s)
{
    const auto name = (s.presetName.isNotEmpty() ? s.presetName : s.factorySoundName).toUpperCase();
    // A 20-character name becomes its first 17 characters plus ".", 18 in all.
    if (name.length() > maxSoundNameLength)
        return name.substring(0, maxSoundNameLength - 1) + ".";
    return name;
}

void TopBar::paint(juce::Graphics& g)
{
    const auto& colours = palette();
    const auto origin = getPosition().toFloat();
    const bool helpShowing = isHelpShowing && isHelpShowing();

    auto drawPressed = [&](const char* name, float grow) {
        drawFaceImage(g, pressedFaceKind, area(name).expanded(grow) + origin, origin, 1.0f);
    };
    // The play key stays lit for as long as the progression plays, not only while pressed.
    if (pressedArea == "play" || shown.progressionPlaying)
        drawPressed("play", layout::playLitGrow);
    // Pressing prev or next lights the whole menu strip that holds them.
    if (pressedArea == "menu" || pressedArea == "prev" || pressedArea == "next")
        drawPressed("menu", layout::menuLitGrow);
    if (pressedArea == "drag")
        drawPressed("drag", layout::dragLitGrow);
    if (pressedArea == "help" || helpShowing)
        drawPressed("help", layout::helpLitGrow);

    drawLabel(g, JucePlugin_VersionString, true, 9.0f, 1.2f, {134.0f, 24.0f}, 0, colours[1]);

    const auto play = area("play");
    const float px = play.getCentreX() + 0.5f;
    // The triangle moves 0.6 down while its key is lit, together with the lit face.
    const float py = play.getCentreY() + (shown.progressionPlaying || pressedArea == "play" ? 0.6f : 0.0f);
    juce::Path triangle;
    triangle.addTriangle(px - 4.0f, py - 5.5f, px - 4.0f, py + 5.5f, px + 5.5f, py);
    if (shown.progressionPlaying) {
        g.setColour(playingRed);
        g.fillPath(triangle);
    } else {
        g.setColour(colours[0]);
        g.strokePath(triangle, juce::PathStrokeType(1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const auto menu = area("menu");
    drawLabel(g, titleText(shown), false, 15.0f, 1.04f, {menu.getX() + 18.0f, menu.getCentreY() + 0.5f}, 0,
              colours[0]);
    drawLabel(g, soundText(shown), true, 9.0f, 1.2f, {area("prev").getX() - 8.0f, 22.0f}, 2, colours[1]);

    paintOutputSlider(g);
}

void TopBar::paintOutputSlider(juce::Graphics& g)
{
    const auto& colours = palette();
    const bool night = nightFlag();
    // Without a parameter the thumb sits at the right end of the track.
    const float value = output != nullptr ? output->getValue() : 1.0f;
    const float cy = trackCentreY;

    // The meter bar is skipped for near-silent levels and is clamped so it never runs past the
    // track.
    if (meterLevel > 0.001f) {
        g.setColour(meterRed);
        g.fillRoundedRectangle(trackLeft, cy - 1.4f, trackWidth * clamp01(meterLevel), 2.8f, 1.4f);
    }

    const float tx = thumbCentreX(value) - 0.5f * thumbWidth;
    const float ty = cy - 0.5f * thumbHeight;
    // The thumb's shadow is darker in night mode.
    g.setColour(juce::Colours::black.withAlpha(juce::uint8(night ? 0x73 : 0x38)));
    g.fillRoundedRectangle(tx + 0.6f, ty + 1.6f, thumbWidth, thumbHeight, thumbCorner);

    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(night ? 0xFF5A5A5Au : 0xFFFBFAF7u), ty,
                                                     juce::Colour(night ? 0xFF3A3A3Au : 0xFFDEDBD4u), ty + thumbHeight));
    g.fillRoundedRectangle(tx, ty, thumbWidth, thumbHeight, thumbCorner);

    g.setColour(colours[0].withAlpha(juce::uint8(0x2E)));
    g.drawRoundedRectangle(tx, ty, thumbWidth, thumbHeight, thumbCorner, 0.6f);
    g.setColour(colours[1]);
    g.drawLine(tx + 4.5f, ty + 5.0f, tx + 4.5f, ty + 14.0f, 1.0f);

    // The value text shows only while the pointer is over the slider or the thumb is being
    // dragged.
    if (output != nullptr && (hoverArea == "output" || dragging))
        drawLabel(g, output->getCurrentValueAsText(), true, 7.0f, 1.2f, {area("output").getCentreX(), cy + 13.5f}, 4,
                  colours[1]);
}

juce::String TopBar::getTooltip()
{
    if (hoverArea == "play")
        return shown.progressionPlaying ? "STOP the progression" : "PLAY the progression, with its own glide and move";
    if (hoverArea == "prev" || hoverArea == "next")
        return "The sound before / after";
    if (hoverArea == "menu")
        return "The progressions of the videos, the sounds and your presets";
    if (hoverArea == "drag")
        return "Drag it onto a track of your DAW: the progression lands there as a MIDI clip";
    if (hoverArea == "output")
        return "OUTPUT: the volume of Zembrik (double-click: 0 dB)";
    if (hoverArea == "help")
        return "QUICK START: a tour of Zembrik";
    if (hoverArea == "theme")
        return "DAY / NIGHT";
    return {};
}

void TopBar::mouseMove(const juce::MouseEvent& e)
{
    const auto name = areaAt(e.position);
    setMouseCursor(name == "output" ? juce::MouseCursor::LeftRightResizeCursor
                   : name.isNotEmpty() ? juce::MouseCursor::PointingHandCursor
                                       : juce::MouseCursor::NormalCursor);
    // A repaint happens only when the hovered area changes, which updates the value label.
    if (name != hoverArea) {
        hoverArea = name;
        repaint();
    }
}

void TopBar::mouseExit(const juce::MouseEvent&)
{
    hoverArea.clear();
    repaint();
}

void TopBar::mouseDown(const juce::MouseEvent& e)
{
    pressedArea = areaAt(e.position);
    dragging = false;
    if (pressedArea == "output" && output != nullptr) {
        // The right button opens the host's menu instead. Clearing pressedArea keeps mouseUp from
        // ending a gesture that never began.
        if (e.mods.isRightButtonDown()) {
            pressedArea.clear();
            showHostMenu(e);
            return;
        }
        output->beginChangeGesture();
        // A press within 6 units of the thumb grabs it where it is; a press further away first
        // jumps the value to the pointer.
        if (std::abs(e.position.x - thumbCentreX(output->getValue())) > thumbGrabDistance)
            output->setValueNotifyingHost(clamp01((e.position.x - trackLeft) / trackWidth));
        // The drag is measured from the value after any jump.
        dragStartValue = output->getValue();
    }
    repaint();
}

void TopBar::showHostMenu(const juce::MouseEvent& e)
{
    // The host context belongs to the editor, and the menu point is converted into the editor's
    // coordinates.
    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor == nullptr)
        return;
    if (auto* context = editor->getHostContext())
        if (auto menu = context->getContextMenuForParameter(output))
            menu->showNativeMenu(editor->getLocalPoint(this, e.position).roundToInt());
}

void TopBar::mouseDrag(const juce::MouseEvent& e)
{
    if (pressedArea == "drag") {
        if (e.getDistanceFromDragStart() < dragOutThreshold || !getMidiFile)
            return;
        // Clearing pressedArea stops later drag events from starting a second drag-out and keeps
        // mouseUp from firing an action.
        pressedArea.clear(); // one drag-out per press
        const juce::File file = getMidiFile();
        // An empty path or a file that does not exist starts no drag.
        if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
            juce::DragAndDropContainer::performExternalDragDropOfFiles({file.getFullPathName()}, false, this);
        return;
    }
    if (pressedArea == "output" && output != nullptr) {
        dragging = true;
        const float unitsForRange = e.mods.isShiftDown() ? fineDragUnits : trackWidth;
        // The value is recomputed from the start value and the total distance on each event, not
        // added up step by step.
        output->setValueNotifyingHost(clamp01(dragStartValue + float(e.getDistanceFromDragStartX()) / unitsForRange));
        repaint();
    }
}

void TopBar::mouseUp(const juce::MouseEvent& e)
{
    const juce::String name = pressedArea;
    // Cleared before the callbacks run, so the repaint shows the key unpressed whatever they do.
    pressedArea.clear();

    if (name == "output") {
        if (output != nullptr)
            output->endChangeGesture();
        dragging = false;
        repaint();
        return;
    }

    // Releasing outside the pressed area cancels the action.
    if (name.isNotEmpty() && areaAt(e.position) == name) {
        auto call = [](const std::function<void()>& f) {
            if (f)
                f();
        };
        if (name == "play")
            call(onPlay);
        else if ((name == "prev" || name == "next") && onStep)
            onStep(name == "prev" ? -1 : 1);
        else if (name == "menu")
            call(onMenu);
        else if (name == "help")
            call(onHelp);
        else if (name == "theme")
            call(onTheme);
    }
    repaint();
}

void TopBar::mouseDoubleClick(const juce::MouseEvent& e)
{
    // Resets the output to the parameter's default value.
    if (areaAt(e.position) == "output" && output != nullptr)
        setParameterWithGesture(*output, output->getDefaultValue());
}

void TopBar::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (areaAt(e.position) != "output" || output == nullptr)
        return;
    const float delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    // A wheel delta of 0.4 raises the value by 0.1; reversed wheels are flipped so that up always
    // raises it.
    setParameterWithGesture(*output, clamp01(output->getValue() + wheelStep * delta));
    repaint();
}

} // namespace zembrik2ui
