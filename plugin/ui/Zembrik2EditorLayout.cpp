/*
 * Lays out and paints the editor on a fixed design grid. resized derives the scale from the width,
 * places every child in grid units through layoutChildren, then scales those children with a
 * transform. paint lays a cached plate image, holding the background and panel pictures, under the
 * glide readout. The plate is rebuilt only when size, pixel scale, theme or FX view change.
 * setFxView, setNight and updateEnablement change the face when the view, the theme or parameter
 * values change.
 */
#include "ui/Zembrik2Editor.h"

#include "ui/EditorRules.h"
#include "ui/FaceImages.h"
#include "ui/FaceLayout.h"
#include "ui/KnobTable.h"
#include "ui/Label.h"
#include "ui/Palette.h"
#include "ui/Settings.h"

namespace zembrik2ui {
namespace {

// Face image kinds the editor paints.
constexpr int plateKind = 0, litPlateKind = 1, knobPanelKind = 2, drawingPanelKind = 3;
constexpr int knobPanelLitKind = 4, drawingPanelLitKind = 5, noteFxPanelKind = 7;

// The distance in pixels a drag must cover to sweep the large knob's whole range.
constexpr int largeKnobDragPixels = 320;

// TopBar areas are float rectangles on the grid, rounded here for child bounds.
juce::Rectangle<int> topBarArea(const char* name)
{
    return TopBar::area(name).toNearestInt();
}

void placeKnob(face::Knob& knob, int kind, juce::Point<float> centre, float radius, bool dark,
               juce::Point<float> valuePos, int faceKind, juce::Rectangle<int> bounds)
{
    knob.kind = kind;
    knob.centre = centre;
    knob.radius = radius;
    knob.dark = dark;
    knob.valuePos = valuePos;
    knob.faceKind = faceKind;
    knob.setBounds(bounds);
    // setBounds calls resized only when the size changes, but kind, centre or radius may have
    // changed inside the same bounds, so it is called explicitly.
    knob.resized();
}

} // namespace

void Zembrik2Editor::resized()
{
    // If the window is twice the grid's width, scale is 2 and each grid unit covers two pixels.
    scale = (float) getWidth() / layout::gridWidth;
    layoutChildren();

    const auto transform = juce::AffineTransform::scale(scale);
    // Children keep grid-unit bounds and this transform scales them; the help overlay, tooltip
    // window and resize corner are left out because they work in the editor's own pixels.
    for (auto* child : getChildren())
        if (child != &helpOverlay && child != &tooltipWindow && child != resizableCorner.get())
            child->setTransform(transform);

    helpOverlay.setBounds(getLocalBounds());
    helpOverlay.scale = scale;
    // The tour steps and the backdrop depend on where the children now sit, so an open help
    // overlay rebuilds both after each resize.
    if (helpOverlay.isVisible()) {
        buildTourSteps();
        snapshotBackdrop();
    }
    // Keeps the overlay above every child without taking the keyboard focus.
    helpOverlay.toFront(false);
}

void Zembrik2Editor::layoutChildren()
{
    screen.setBounds(layout::screen.toNearestInt());
    if (engineView != nullptr)
        engineView->setBounds(layout::screen.toNearestInt());
    // Copies the screen's bounds, so it must come after the screen is placed.
    if (waveBrowser != nullptr)
        waveBrowser->setBounds(screen.getBounds());
    if (glideHelp != nullptr)
        glideHelp->setBounds(layout::glideHelp.toNearestInt());
    for (int i = 0; i < layout::padCount; ++i)
        pads[(size_t) i].setBounds(layout::pad(i).toNearestInt());
    topBar.setBounds(layout::topBar.toNearestInt());
    // The random button and both pickers share the top bar's menu area.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&randomButton, &soundPicker, &progressionPicker})
        c->setBounds(topBarArea("menu"));
    playButton.setBounds(topBarArea("play"));
    dragButton.setBounds(topBarArea("drag"));
    themeButton.setBounds(topBarArea("theme"));
    helpButton.setBounds(topBarArea("help"));
    plusButton.setBounds(layout::plusButton.toNearestInt());
    linkJacks.setBounds(layout::linkJacks.toNearestInt());
    keyDisplay.setBounds(layout::keyDisplay.toNearestInt());
    oneFingerButton.setBounds(layout::oneFingerButton.toNearestInt());
    engineButton.setBounds(layout::engineButton.toNearestInt());
    arpButton.setBounds(layout::arpButton.bounds.toNearestInt());
    arpButton.faceArea = layout::arpButton.face;
    syncButton.setBounds(layout::syncButton.bounds.toNearestInt());
    syncButton.faceArea = layout::syncButton.face;
    soundFxButton.setBounds(layout::soundFxButton.toNearestInt());
    knobsViewButton.setBounds(layout::knobsViewButton.toNearestInt());
    drawingsViewButton.setBounds(layout::drawingsViewButton.toNearestInt());
    noteFxButton.setBounds(layout::noteFxButton.toNearestInt());
    if (keyboard != nullptr) {
        keyboard->setBounds(layout::keyboard.toNearestInt());
        // The key width is set only when it differs.
        if (keyboard->getKeyWidth() != layout::whiteKeyWidth)
            keyboard->setKeyWidth(layout::whiteKeyWidth);
    }
    listLayer.setBounds(juce::Rectangle<float>(layout::gridWidth, layout::gridHeight).toNearestInt());
    layoutKnobs();
}

void Zembrik2Editor::layoutKnobs()
{
    // Every place below indexes into knobs, so nothing is placed until the vector holds knobCount
    // of them.
    if (knobs.size() < knobCount)
        return;

    // Upper knobs are painted against the lit panel image of the current view, drawings or knobs.
    const int upperFace = fxIcons ? drawingPanelLitKind : knobPanelLitKind;
    for (const auto& place : layout::upperKnobs) {
        auto& knob = *knobs[place.index];
        const bool large = place.index == glideKnob;
        if (large)
            knob.slider.setMouseDragSensitivity(largeKnobDragPixels);
        placeKnob(knob, large ? face::Knob::large : face::Knob::circular, place.centre, place.radius, place.dark, {},
                  upperFace, place.bounds.toNearestInt());
    }

    for (size_t i = 0; i < layout::soundKnobs.size(); ++i) {
        const auto& place = layout::soundKnobs[i];
        // The ping-pong slot is always an on/off switch; the other sound knobs are drawings in
        // icon view and circular otherwise.
        const int kind = (int) i == layout::pingPongSlot ? face::Knob::onOff
                         : fxIcons                       ? face::Knob::drawing
                                                         : face::Knob::circular;
        placeKnob(*knobs[place.index], kind, {place.x, layout::panelKnobY}, layout::panelKnobRadius(place.dark),
                  place.dark, {place.x, layout::panelValueY}, upperFace,
                  layout::panelKnobArea(place.x).getSmallestIntegerContainer());
    }

    for (const auto& place : layout::noteKnobs) {
        auto& knob = *knobs[place.index];
        // Note knobs are always circular; one left with another kind is reset and repainted here.
        if (knob.kind != face::Knob::circular) {
            knob.kind = face::Knob::circular;
            knob.resized();
            knob.repaint();
        }
        // Each note knob gets a fixed 45 by 80 box starting 22 units left of its centre; for
        // place.x 100.6, x0 is 78.
        const int x0 = (int) place.x - 22;
        placeKnob(knob, face::Knob::circular, {place.x, layout::panelKnobY}, layout::panelKnobRadius(place.dark),
                  place.dark, {place.x, layout::panelValueY}, noteFxPanelKind,
                  {x0, (int) layout::panelKnobArea(place.x).getY(), 45, 80});
    }
}

void Zembrik2Editor::refreshPlate(juce::Graphics& g)
{
    // The plate is drawn at the paint's physical resolution: an 800 by 500 editor at pixel scale 2
    // gives a 1600 by 1000 image.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const PlateKey key{getWidth(), getHeight(), pixelScale, nightFlag(), fxOpen, fxIcons, fxNoteFx};
    // PlateKey holds everything the plate depends on, so an equal key with a valid image reuses
    // the cached plate.
    if (key == plateKey && plate.isValid())
        return;
    plateKey = key;
    // The image is at least 1 by 1, so a zero-sized editor still gets a valid image; it needs no
    // alpha because fillAll covers it.
    plate = juce::Image(juce::Image::RGB, std::max(1, juce::roundToInt((float) getWidth() * pixelScale)),
                        std::max(1, juce::roundToInt((float) getHeight() * pixelScale)), false);
    juce::Graphics p(plate);
    p.addTransform(juce::AffineTransform::scale(pixelScale));
    p.fillAll(palette()[6]);
    // The second transform maps grid units onto the editor, so the face images below are placed in
    // grid coordinates.
    p.addTransform(juce::AffineTransform::scale(scale));
    const layout::Point gridOrigin;

    drawFaceImage(p, plateKind, {0.0f, 0.0f, layout::gridWidth, layout::gridHeight}, gridOrigin, 1.0f);
    if (fxOpen)
        drawFaceImage(p, fxNoteFx ? noteFxPanelKind : fxIcons ? drawingPanelKind : knobPanelKind, layout::lowerPanel,
                      gridOrigin, 1.0f);

    // The view indicator shows the note-FX image while that panel is closed; in icon view without
    // note FX it shows the lit drawings panel when open and the lit plate when closed.
    if (fxNoteFx && ! fxOpen)
        drawFaceImage(p, noteFxPanelKind, layout::viewIndicator, gridOrigin, 1.0f);
    else if (fxIcons && ! fxNoteFx)
        drawFaceImage(p, fxOpen ? drawingPanelLitKind : litPlateKind, layout::viewIndicator, gridOrigin, 1.0f);
}

void Zembrik2Editor::paint(juce::Graphics& g)
{
    refreshPlate(g);
    g.setOpacity(1.0f);
    // The plate is drawn in editor pixels before the grid transform is added, and its extra
    // resolution is scaled into the local bounds.
    g.drawImage(plate, getLocalBounds().toFloat());
    g.addTransform(juce::AffineTransform::scale(scale));

    // The glide readout is drawn from the parameter's current value on each paint.
    const auto readout = glideReadoutText(processor.parameters.getRawParameterValue("glide")->load());
    drawLabel(g, readout.number, false, 44.0f, 1.0f, layout::glideReadoutNumber, 2, palette()[0]);
    drawLabel(g, readout.unit, true, 10.0f, 1.0f, layout::glideReadoutUnit, 1, palette()[1]);
}

void Zembrik2Editor::setFxView(bool open, bool icons, bool noteFx)
{
    const bool oldIcons = fxIcons;
    fxOpen = open;
    fxIcons = icons;
    fxNoteFx = noteFx;

    // Only the choice between icons and knobs is saved; whether the panel is open and note FX are
    // not.
    if (fxIcons != oldIcons)
        saveSetting(fxViewKey, fxIcons ? fxViewIcons : fxViewKnobs);

    const bool showSound = open && ! noteFx;
    for (const auto& place : layout::soundKnobs) {
        auto& knob = *knobs[place.index];
        // The on/off knob keeps its kind in both views.
        if (knob.kind != face::Knob::onOff) {
            knob.kind = icons ? face::Knob::drawing : face::Knob::circular;
            knob.resized();
            knob.repaint();
        }
        knob.setVisible(showSound);
    }
    for (const auto& place : layout::noteKnobs)
        knobs[place.index]->setVisible(open && noteFx);

    layoutChildren();
    // The keyboard shows only while the FX panel is closed.
    if (keyboard != nullptr)
        keyboard->setVisible(! open);
    repaint();
    refocus();
}

void Zembrik2Editor::setNight(bool night)
{
    topBar.repaint();
    setNightFlag(night);
    // The choice is saved at once, and since the plate key includes the night flag, the next paint
    // rebuilds the plate.
    saveSetting(nightKey, night);
    repaint();
    for (auto* child : getChildren())
        child->repaint();
}

void Zembrik2Editor::updateEnablement()
{
    const auto raw = [this](zembrik2::ParameterId id) {
        return processor.parameters.getRawParameterValue(id.text)->load();
    };

    EnablementInputs in;
    in.hostedSource = raw("source") > 0.5f;
    std::array<HostedLayer, 3> layers;
    for (size_t i = 0; i < layers.size(); ++i) {
        // A missing slot counts as having no instances and not bending.
        const auto& slot = processor.rack.instrumentSlots[i];
        layers[i] = {slot != nullptr && slot->hasInstances(), processor.rack.layerOn[i].load(),
                     slot != nullptr && slot->bends};
    }
    in.hostedGlides = hostedGlidesFlag(in.hostedSource, layers);
    in.wavetableEngine = processor.currentSound().voiceMode == 3;
    in.glide = raw("glide");
    in.arpOn = raw("arpOn") > 0.5f;
    in.vibrato = raw("vibrato");
    // builtinOn is indexed from rackIdChorus, so the chorus sits at 0 and the delay and reverb at
    // their offsets from it.
    in.chorusOn = processor.rack.builtinOn[(size_t) (zembrik2::rackIdChorus - zembrik2::rackIdChorus)].load();
    in.delayOn = processor.rack.builtinOn[(size_t) (zembrik2::rackIdDelay - zembrik2::rackIdChorus)].load();
    in.reverbOn = processor.rack.builtinOn[(size_t) (zembrik2::rackIdReverb - zembrik2::rackIdChorus)].load();
    in.chorus = raw("chorus");
    in.delayMix = raw("delayMix");
    in.space = raw("space");
    in.move = raw("move");
    in.nvDepth = raw("nvDepth");
    in.nlDepth = raw("nlDepth");

    const auto disabled = disabledKnobs(in);
    // jmin keeps the loop inside knobs when it holds fewer than knobCount.
    for (int i = 0; i < juce::jmin(knobs.size(), knobCount); ++i) {
        auto& knob = *knobs[i];
        const bool off = disabled[(size_t) i];
        // A disabled knob is dimmed to 0.3 alpha and stops taking input.
        knob.setAlpha(off ? 0.3f : 1.0f);
        knob.setEnabled(! off);
    }

    const bool arpOn = in.arpOn;
    // The pattern radio and the sync button work only while the arpeggiator is on.
    for (juce::Component* c : std::initializer_list<juce::Component*>{arpPatternRadio.get(), &syncButton}) {
        c->setAlpha(arpOn ? 1.0f : 0.3f);
        c->setEnabled(arpOn);
    }
}

} // namespace zembrik2ui
