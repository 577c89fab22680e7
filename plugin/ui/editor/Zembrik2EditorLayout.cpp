/*
 * Lays out and paints the editor's face, and keeps the lower panel's view, the day or night theme
 * and the greyed controls in step with the settings. resized derives one scale from the window
 * width over the grid width, places every child in grid units through layoutChildren and
 * layoutKnobs, then gives each child the same scale transform; the help overlay, the tooltip
 * window and the resize corner stay in editor pixels. paint draws a cached plate that refreshPlate
 * rebuilds only when its PlateKey changes, then the glide readout over it. setFxView and setNight
 * change the view state or theme, then relay out and repaint; updateEnablement reads the
 * processor's parameter values and rack atomics to grey knobs.
 */
#include "ui/editor/Zembrik2Editor.h"

#include "ui/editor/EditorRules.h"
#include "ui/kit/FaceImages.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/KnobTable.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PartShown.h"
#include "ui/kit/Settings.h"

namespace zembrik2ui {
namespace {

// Pixels of mouse drag for the glide knob's full range, set on its slider by layoutKnobs.
constexpr int largeKnobDragPixels = 320;

// Named top-bar areas are rounded to whole grid units; the three menu widgets share the "menu"
// area.
juce::Rectangle<int> topBarArea(const char* name)
{
    return TopBar::area(name).toNearestInt();
}

// resized is called explicitly because JUCE's setBounds calls it only when the size changes, and
// the new face fields must take effect even when the bounds stay the same.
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
    knob.resized();
}

} // namespace

void Zembrik2Editor::resized()
{
    // Only the width sets the scale: a 1470-pixel-wide window gives 1470 / 980 = 1.5, and that
    // factor is applied to both axes.
    viewState.scale = (float) getWidth() / layout::gridWidth;
    layoutChildren();

    const auto transform = juce::AffineTransform::scale(viewState.scale);
    // The overlay instead gets the full local bounds and the scale as a field, so it draws in
    // editor pixels over the scaled face.
    for (auto* child : getChildren())
        if (child != &faceWidgets.helpOverlay && child != &faceWidgets.tooltipWindow && child != resizableCorner.get())
            child->setTransform(transform);

    faceWidgets.helpOverlay.setBounds(getLocalBounds());
    faceWidgets.helpOverlay.scale = viewState.scale;
    // The tour's anchors and its blurred backdrop both depend on the window size, so an open tour
    // has both rebuilt for the new size.
    if (faceWidgets.helpOverlay.isVisible()) {
        buildTourSteps();
        snapshotBackdrop();
    }
    // Keeps the overlay above every child without taking the keyboard focus.
    faceWidgets.helpOverlay.toFront(false);
}

void Zembrik2Editor::layoutChildren()
{
    faceWidgets.screen.setBounds(layout::screen.toNearestInt());
    if (faceWidgets.engineView != nullptr)
        faceWidgets.engineView->setBounds(layout::screen.toNearestInt());
    // The wave browser copies the screen's rounded bounds so it covers the screen exactly.
    if (faceWidgets.waveBrowser != nullptr)
        faceWidgets.waveBrowser->setBounds(faceWidgets.screen.getBounds());
    if (faceWidgets.glideHelp != nullptr)
        faceWidgets.glideHelp->setBounds(layout::glideHelp.toNearestInt());
    for (int i = 0; i < layout::padCount; ++i)
        faceWidgets.pads[(size_t) i].setBounds(layout::pad(i).toNearestInt());
    faceWidgets.topBar.setBounds(layout::topBar.toNearestInt());
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &faceWidgets.randomButton, &faceWidgets.soundPicker, &faceWidgets.progressionPicker})
        c->setBounds(topBarArea("menu"));
    faceWidgets.playButton.setBounds(topBarArea("play"));
    faceWidgets.dragButton.setBounds(topBarArea("drag"));
    faceWidgets.themeButton.setBounds(topBarArea("theme"));
    faceWidgets.helpButton.setBounds(topBarArea("help"));
    faceWidgets.plusButton.setBounds(layout::plusButton.toNearestInt());
    faceWidgets.linkJacks.setBounds(layout::linkJacks.toNearestInt());
    faceWidgets.keyDisplay.setBounds(layout::keyDisplay.toNearestInt());
    faceWidgets.oneFingerButton.setBounds(layout::oneFingerButton.toNearestInt());
    faceWidgets.engineButton.setBounds(layout::engineButton.toNearestInt());
    faceWidgets.arpButton.setBounds(layout::arpButton.bounds.toNearestInt());
    faceWidgets.arpButton.faceArea = layout::arpButton.face;
    faceWidgets.syncButton.setBounds(layout::syncButton.bounds.toNearestInt());
    faceWidgets.syncButton.faceArea = layout::syncButton.face;
    faceWidgets.soundFxButton.setBounds(layout::soundFxButton.toNearestInt());
    faceWidgets.knobsViewButton.setBounds(layout::knobsViewButton.toNearestInt());
    faceWidgets.drawingsViewButton.setBounds(layout::drawingsViewButton.toNearestInt());
    faceWidgets.noteFxButton.setBounds(layout::noteFxButton.toNearestInt());
    if (faceWidgets.keyboard != nullptr) {
        faceWidgets.keyboard->setBounds(layout::keyboard.toNearestInt());
        // The key width is in grid units like the bounds, because the child transform scales the
        // whole keyboard.
        if (faceWidgets.keyboard->getKeyWidth() != layout::whiteKeyWidth)
            faceWidgets.keyboard->setKeyWidth(layout::whiteKeyWidth);
    }
    // The list layer spans the whole design grid.
    faceWidgets.listLayer.setBounds(juce::Rectangle<float>(layout::gridWidth, layout::gridHeight).toNearestInt());
    layoutKnobs();
}

void Zembrik2Editor::layoutKnobs()
{
    // Returns until buildKnobs has filled every knob, since the loops below index knobs by their
    // fixed indices.
    if (faceWidgets.knobs.size() < knobCount)
        return;

    // The upper knobs take their lit face from the drawing panel or the knob panel, depending on
    // the view.
    const int upperFace = viewState.fxIcons ? drawingPanelLitKind : knobPanelLitKind;
    for (const auto& place : layout::upperKnobs) {
        auto& knob = *faceWidgets.knobs[place.index];
        const bool large = place.index == glideKnob;
        if (large)
            knob.slider.setMouseDragSensitivity(largeKnobDragPixels);
        placeKnob(knob, large ? face::Knob::large : face::Knob::circular, place.centre, place.radius, place.dark, {},
                  upperFace, place.bounds.toNearestInt());
    }

    for (size_t i = 0; i < layout::soundKnobs.size(); ++i) {
        const auto& place = layout::soundKnobs[i];
        // The ping-pong slot is always an on-off switch; the other sound knobs are drawings or
        // circles, depending on the view.
        const int kind = (int) i == layout::pingPongSlot ? face::Knob::onOff
                         : viewState.fxIcons                       ? face::Knob::drawing
                                                         : face::Knob::circular;
        placeKnob(*faceWidgets.knobs[place.index], kind, {place.x, layout::panelKnobY},
                  layout::panelKnobRadius(place.dark), place.dark, {place.x, layout::panelValueY}, upperFace,
                  layout::panelKnobArea(place.x).getSmallestIntegerContainer());
    }

    for (const auto& place : layout::noteKnobs) {
        auto& knob = *faceWidgets.knobs[place.index];
        if (knob.kind != face::Knob::circular) {
            knob.kind = face::Knob::circular;
            knob.resized();
            knob.repaint();
        }
        // Note knobs get a fixed 45 by 80 box starting 22 units left of their centre: a knob at x
        // = 300 spans 278 to 323.
        const int x0 = (int) place.x - 22;
        placeKnob(knob, face::Knob::circular, {place.x, layout::panelKnobY}, layout::panelKnobRadius(place.dark),
                  place.dark, {place.x, layout::panelValueY}, noteFxPanelKind,
                  {x0, (int) layout::panelKnobArea(place.x).getY(), 45, 80});
    }
}

void Zembrik2Editor::refreshPlate(const PixelPlacement& placement)
{
    const PlateKey key{placement,        viewState.scale,   nightFlag(),
                       viewState.fxOpen, viewState.fxIcons, viewState.fxNoteFx};
    // The first call always draws, because the plate starts invalid; after that, the plate is
    // redrawn only on a change of placement, scale, theme or view.
    if (key == plateKey && plate.isValid())
        return;
    plateKey = key;
    // RGB with no clearing, since fillAll covers every pixel before anything else is drawn.
    plate = juce::Image(juce::Image::RGB, placement.size.getWidth(), placement.size.getHeight(), false);
    juce::Graphics p(plate);
    // toPicture maps editor coordinates into the plate's pixels; the scale added next maps grid
    // units to editor coordinates.
    p.addTransform(placement.toPicture());
    p.fillAll(palette()[6]);
    p.addTransform(juce::AffineTransform::scale(viewState.scale));
    const layout::Point gridOrigin;

    drawFaceImage(p, plateKind, {0.0f, 0.0f, layout::gridWidth, layout::gridHeight}, gridOrigin, 1.0f);
    // The lower panel image is drawn only when the panel is open: note effects first, then
    // drawings, else knobs.
    if (viewState.fxOpen)
        drawFaceImage(p,
                      viewState.fxNoteFx  ? noteFxPanelKind
                      : viewState.fxIcons ? drawingPanelKind
                                          : knobPanelKind,
                      layout::lowerPanel, gridOrigin, 1.0f);

    // The view indicator shows the note-effects image while closed on note effects, or a lit image
    // for the drawings view; the knobs view leaves the plate as it is.
    if (viewState.fxNoteFx && ! viewState.fxOpen)
        drawFaceImage(p, noteFxPanelKind, layout::viewIndicator, gridOrigin, 1.0f);
    else if (viewState.fxIcons && ! viewState.fxNoteFx)
        drawFaceImage(p, viewState.fxOpen ? drawingPanelLitKind : litPlateKind, layout::viewIndicator, gridOrigin,
                      1.0f);
}

void Zembrik2Editor::paint(juce::Graphics& g)
{
    const auto placement = placementOf(*this, g);
    refreshPlate(placement);
    // The tour's glow repaints bands around its highlights; outside them the dim layer hides
    // the face wholly.
    for (const auto& hidden : faceWidgets.helpOverlay.whollyDimmed())
        g.excludeClipRegion(getLocalArea(&faceWidgets.helpOverlay, hidden));
    // The framework leaves out what an opaque child covers, but not where the child is scaled:
    // the chord screen lays whole pixels over all of its area (a pixel's margin kept for where
    // its edges fall inside pixels), so the plate under it is never seen.
    if (const auto& screen = faceWidgets.screen;
        screen.isVisible() && screen.isTransformed() && placement.toPicture().isIdentity())
        g.excludeClipRegion(getLocalArea(&screen, screen.getLocalBounds()).reduced(1));
    // Keeps opacity left over on the context from affecting the plate copy.
    g.setOpacity(1.0f);
    drawPictureShown(g, placement, plate, {}, placement.size);
    // The readout is skipped when the repainted region misses it, e.g. a repaint that covers only
    // a pad.
    if (!g.clipRegionIntersects(glideReadoutArea()))
        return;
    g.addTransform(juce::AffineTransform::scale(viewState.scale));
    // The current glide value is split into a number and a unit, drawn in grid units by the scale
    // just added.
    const auto readout = glideReadoutText(value("glide"));
    drawLabel(g, readout.number, false, 44.0f, 1.0f, layout::glideReadoutNumber, 2, palette()[0]);
    drawLabel(g, readout.unit, true, 10.0f, 1.0f, layout::glideReadoutUnit, 1, palette()[1]);
}

void Zembrik2Editor::setFxView(bool open, bool icons, bool noteFx)
{
    // The old style is kept so the settings file is written only when drawings and knobs actually
    // switch.
    const bool oldIcons = viewState.fxIcons;
    viewState.fxOpen = open;
    viewState.fxIcons = icons;
    viewState.fxNoteFx = noteFx;

    if (viewState.fxIcons != oldIcons)
        saveSetting(fxViewKey, viewState.fxIcons ? fxViewIcons : fxViewKnobs);

    // Sound knobs show only when the panel is open on sound and effects, note knobs only when it
    // is open on note effects, and the keyboard only while it is closed; open with noteFx hides
    // the sound knobs and the keyboard.
    const bool showSound = open && ! noteFx;
    for (const auto& place : layout::soundKnobs) {
        auto& knob = *faceWidgets.knobs[place.index];
        // The on-off switch keeps its kind in both styles.
        if (knob.kind != face::Knob::onOff) {
            knob.kind = icons ? face::Knob::drawing : face::Knob::circular;
            knob.resized();
            knob.repaint();
        }
        knob.setVisible(showSound);
    }
    for (const auto& place : layout::noteKnobs)
        faceWidgets.knobs[place.index]->setVisible(open && noteFx);

    // layoutChildren runs layoutKnobs again, which places each knob for the new style and view.
    layoutChildren();
    if (faceWidgets.keyboard != nullptr)
        faceWidgets.keyboard->setVisible(! open);
    repaint();
    // Clicking a view button would otherwise leave the focus away from the computer-key handling.
    refocus();
}

void Zembrik2Editor::setNight(bool night)
{
    faceWidgets.topBar.repaint();
    setNightFlag(night);
    saveSetting(nightKey, night);
    repaint();
    // Every child is repainted because the palette follows the night flag; the plate also redraws
    // on the next paint, since the night flag is part of its key.
    for (auto* child : getChildren())
        child->repaint();
}

void Zembrik2Editor::updateEnablement()
{
    // Reads the processor's raw parameter values directly, not through the parameter objects.
    const auto raw = [this](zembrik2::ParameterId id) { return processor.parameterValues()[id].get(); };

    EnablementInputs in;
    in.hostedSource = raw("source") > 0.5f;
    // Three instrument layers, each given whether it has instances, whether it is on, and whether
    // its slot bends.
    std::array<HostedLayer, 3> layers;
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto& slot = processor.rack.instrumentSlots[i];
        layers[i] = {slot != nullptr && slot->hasInstances(), processor.rack.layerOn[i].load(),
                     slot != nullptr && slot->bends};
    }
    in.hostedGlides = hostedGlidesFlag(in.hostedSource, layers);
    in.wavetableEngine = processor.currentSound().voiceMode == 3;
    in.glide = raw("glide");
    in.arpOn = raw("arpOn") > 0.5f;
    in.vibrato = raw("vibrato");
    // builtinOn is indexed by offset from the chorus id, so the chorus is entry 0.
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
    // The jmin guards against a knob list shorter than knobCount.
    for (int i = 0; i < juce::jmin(faceWidgets.knobs.size(), knobCount); ++i) {
        auto& knob = *faceWidgets.knobs[i];
        const bool off = disabled[(size_t) i];
        // A disabled knob is dimmed to 30% and also stops taking input.
        knob.setAlpha(off ? 0.3f : 1.0f);
        knob.setEnabled(! off);
    }

    // The arp pattern radio and the sync button follow the arp switch alone.
    const bool arpOn = in.arpOn;
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{faceWidgets.arpPatternRadio.get(), &faceWidgets.syncButton}) {
        c->setAlpha(arpOn ? 1.0f : 0.3f);
        c->setEnabled(arpOn);
    }
}

} // namespace zembrik2ui
