/*
 * Builds the plugin's face and wires it to the processor. The constructor reads the stored night
 * and drawing choices, then adds each widget. Order matters: widgets added later are drawn on top,
 * and a widget's callbacks must exist before it is shown. Widgets talk to the audio side through
 * the processor's link atomics, which the audio side acts on, and through parameters changed
 * inside host gestures. After every action, refocus hands the keys back to the keyboard or the
 * editor. The size comes from the stored scale under a fixed aspect ratio, and a 16 ms timer then
 * drives the face.
 */
#include "ui/editor/Zembrik2Editor.h"

#include "processor/chords/ChordLogic.h"
#include "processor/chords/ProgressionMidiFile.h"
#include "processor/chords/Progressions.h"
#include "ui/editor/ChordNames.h"
#include "ui/editor/EditorChordText.h"
#include "ui/editor/EditorRules.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/KnobTable.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"
#include "ui/kit/ParameterGesture.h"
#include "ui/kit/Settings.h"
#include "ui/face/OctaveRadio.h"

#include <cmath>

namespace zembrik2ui {
namespace {

constexpr juce::uint32 stopRed = 0xffe24a46;
constexpr juce::uint32 selectionHalo = 0x59e24a46;
constexpr int pollIntervalMs = 16;
constexpr int designBrowserDelayMs = 1500;

face::Radio::Cell cell(const layout::RadioCell& c, const juce::String& tip)
{
    return {c.hit, c.face, tip};
}

} // namespace

// glideWatch repaints only the glide readout when the glide parameter changes, not the whole face.
Zembrik2Editor::Zembrik2Editor(zembrik2::Zembrik2Processor& p)
    : juce::AudioProcessorEditor(p),
      processor(p),
      faceWidgets(*this, p),
      glideWatch(*p.parameters.getParameter("glide"), [this](float) { repaint(glideReadoutArea()); }),
      keyInput(p),
      learning(p)
{
    setLookAndFeel(&lookAndFeel);
    setWantsKeyboardFocus(true);
    setOpaque(true);

    {
        // The settings are opened in their own block so they are released before the widgets are
        // built.
        const auto settings = openSettings();
        setNightFlag(readNight(*settings));
        viewState.fxIcons = readFxIcons(*settings);
    }

    addAndMakeVisible(faceWidgets.screen);
    faceWidgets.screen.chordText = [this] { return currentChordText(processor); };
    // The screen takes no clicks, so clicks on its area reach the widgets and the editor beneath.
    faceWidgets.screen.setInterceptsMouseClicks(false, false);
    faceWidgets.screen.setOpaque(true);

    for (int i = 0; i < layout::padCount; ++i) {
        auto& pad = faceWidgets.pads[(size_t) i];
        // Each pad's label comes from the first row of the chord table.
        pad.label = zembrik2::padChordTable[0][(size_t) i].numeral;
        pad.onPress = [this, i] {
            auto& request = processor.link.padRequest;
            // Pressing the pad already requested clears the request. Example: with 2 requested,
            // pad 2 stores -1 and pad 4 stores 4.
            request.store(request.load() == i ? -1 : i);
            refocus();
        };
        addAndMakeVisible(pad);
    }

    buildKnobs();

    faceWidgets.soundPicker.prevArea = layout::soundPickerAreas.prev;
    faceWidgets.soundPicker.nextArea = layout::soundPickerAreas.next;
    faceWidgets.soundPicker.nameArea = layout::soundPickerAreas.name;
    faceWidgets.soundPicker.nameWeight = 1;
    faceWidgets.soundPicker.nameSize = 10.5f;
    faceWidgets.soundPicker.nameSpacing = 1.3f;
    faceWidgets.soundPicker.listStyle = {1, 10.5f, 1.3f, 3, false, 0.0f};
    addAndMakeVisible(faceWidgets.soundPicker);

    faceWidgets.progressionPicker.prevArea = layout::progressionPickerAreas.prev;
    faceWidgets.progressionPicker.nextArea = layout::progressionPickerAreas.next;
    faceWidgets.progressionPicker.nameArea = layout::progressionPickerAreas.name;
    faceWidgets.progressionPicker.nameWeight = 0;
    faceWidgets.progressionPicker.nameSize = 26.0f;
    faceWidgets.progressionPicker.nameSpacing = 1.02f;
    faceWidgets.progressionPicker.listStyle = {0, 15.0f, 1.02f, 1, true, 48.0f};
    addAndMakeVisible(faceWidgets.progressionPicker);

    // The buttons are wired before they are added, so none is shown without its callbacks.
    wireButtons();
    for (auto* b : {&faceWidgets.randomButton, &faceWidgets.playButton})
        addAndMakeVisible(b);
    faceWidgets.dragButton.setTooltip("Drag it onto a track of your DAW: the progression lands there as a MIDI clip");
    faceWidgets.dragButton.getFile = [this] { return selectedProgressionFile(); };
    addAndMakeVisible(faceWidgets.dragButton);
    for (auto* b : {&faceWidgets.themeButton, &faceWidgets.helpButton})
        addAndMakeVisible(b);

    faceWidgets.listLayer.setName("zembrik.lists");
    faceWidgets.listLayer.setInterceptsMouseClicks(false, true);
    // The popup lists' layer comes after the pickers so the lists draw above them; it lets clicks
    // through to its children but takes none itself.
    addAndMakeVisible(faceWidgets.listLayer);

    faceWidgets.helpOverlay.onClose = [this] {
        faceWidgets.helpOverlay.setVisible(false);
        faceWidgets.helpButton.repaint();
        refocus();
    };
    addChildComponent(faceWidgets.helpOverlay);

    // The wave browser and engine view are made here because they need the processor; they start
    // hidden as child components.
    faceWidgets.waveBrowser = std::make_unique<WaveBrowser>(processor);
    faceWidgets.waveBrowser->onClose = [this] {
        faceWidgets.waveBrowser->setVisible(false);
        refocus();
    };
    addChildComponent(*faceWidgets.waveBrowser);

    faceWidgets.engineView = std::make_unique<EngineView>(processor);
    faceWidgets.engineView->reset();
    addChildComponent(*faceWidgets.engineView);

    // engineButton reads the engine view's visibility, so the view must already exist, which it
    // does since it is made just above.
    faceWidgets.engineButton.isOn = [this] { return faceWidgets.engineView->isVisible(); };
    faceWidgets.engineButton.setTooltip("ENGINE: how the sound is made, on the screen");
    faceWidgets.engineButton.onClick = [this] { toggleEngineView(); };
    addAndMakeVisible(faceWidgets.engineButton);

    faceWidgets.glideHelp = std::make_unique<GlideHelp>(processor);
    faceWidgets.glideHelp->onChange = [this] { repaint(); };
    addChildComponent(*faceWidgets.glideHelp);

    faceWidgets.plusButton.text = "+";
    addChildComponent(faceWidgets.plusButton);

    // buildRadios adds only the move and pattern radios; the minor and octave radios are added
    // after the arp buttons to keep the stacking order.
    buildRadios();

    for (auto* b : {&faceWidgets.arpButton, &faceWidgets.syncButton, &faceWidgets.oneFingerButton})
        addAndMakeVisible(b);
    addAndMakeVisible(*faceWidgets.minorRadio);
    addAndMakeVisible(*faceWidgets.octaveRadio);

    faceWidgets.keyDisplay.setTooltip(
        "KEY: click the window for the list, the crown (or the wheel, or a drag) to turn it");
    faceWidgets.keyDisplay.keyName = [this] {
        // The key is limited to 0..11 before it indexes the spelling table.
        const int key = juce::jlimit(0, 11, (int) value("key")) % 12;
        return juce::String(keySpelling(key, value("minor") > 0.5f)[(size_t) key]);
    };
    faceWidgets.keyDisplay.onTurn = [this](int n) {
        nudgeParameter("key", n, true);
        faceWidgets.keyDisplay.repaint();
    };
    faceWidgets.keyDisplay.onPick = [this](int k) {
        auto& key = parameter("key");
        setParameterWithGesture(key, key.convertTo0to1((float) k));
        faceWidgets.keyDisplay.repaint();
        refocus();
    };
    addAndMakeVisible(faceWidgets.keyDisplay);

    addAndMakeVisible(faceWidgets.soundFxButton);
    for (auto* b : {&faceWidgets.noteFxButton, &faceWidgets.knobsViewButton, &faceWidgets.drawingsViewButton})
        addAndMakeVisible(b);

    faceWidgets.keyboard = std::make_unique<ChordKeyboard>(processor.keyboardState);
    addAndMakeVisible(*faceWidgets.keyboard);
    keyInput.onOpen = [this](X11Keyboard& keys) { mapNoteKeys(keys); };

    // Listening on every child lets mouseDown see clicks anywhere on the face, so userActive is
    // set for them too.
    addMouseListener(this, true);

    // The top bar offers these; they stay wired and laid out behind it.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &faceWidgets.soundPicker, &faceWidgets.progressionPicker, &faceWidgets.randomButton,
             &faceWidgets.playButton, &faceWidgets.dragButton, &faceWidgets.themeButton, &faceWidgets.helpButton})
        c->setVisible(false);

    wireTopBar();
    wireMenus();
    addAndMakeVisible(faceWidgets.topBar);

    setResizable(true, true);
    setResizeLimits(minEditorWidth, minEditorHeight, maxEditorWidth, maxEditorHeight);
    // The fixed ratio keeps the face at the grid's proportions while the window is resized within
    // the limits.
    getConstrainer()->setFixedAspectRatio((double) layout::gridWidth / (double) layout::gridHeight);
    {
        const auto settings = openSettings();
        // scale and savedScale start equal, so the timer does not write back a value it has just
        // read.
        viewState.savedScale = viewState.scale = (float) readUiScale(*settings);
    }
    const auto size = editorSizeForScale(viewState.scale);
    setSize(size.getWidth(), size.getHeight());

    setFxView(false, viewState.fxIcons, false);
    // 16 ms gives about 60 ticks a second, the rate ticksPerCycle is based on.
    startTimer(pollIntervalMs);
    openWaveBrowserForDesign();
}

Zembrik2Editor::~Zembrik2Editor()
{
    // The processor's onPluginRemoved hook is cleared before the timer stops and the editor goes
    // away.
    processor.onPluginRemoved = {};
    stopTimer();
    // JUCE needs the LookAndFeel detached before the member that holds it is destroyed.
    setLookAndFeel(nullptr);
}

void Zembrik2Editor::buildKnobs()
{
    // The knobs follow the table's order, so a row index is also the knob's index in knobs.
    for (const auto& row : knobTable) {
        auto* knob =
            faceWidgets.knobs.add(std::make_unique<face::Knob>(processor.parameters, row.parameter.text, row.label));
        addAndMakeVisible(knob);
    }
    // Both arpeggiator rates share one place; the stored indices let the timer pick the knob to
    // show.
    faceWidgets.syncRateKnob = arpRateKnob;
    faceWidgets.freeRateKnob = arpSpeedKnob;
}

std::unique_ptr<face::Radio> Zembrik2Editor::makeRadio(juce::RangedAudioParameter& param, const Cells& cells)
{
    return std::make_unique<face::Radio>(param, cells);
}

void Zembrik2Editor::buildRadios()
{
    // Each tip array must hold at least as many entries as its layout count, because the loops
    // below index them by cell.
    static const char* const moveTips[] = {
        "NORMAL: the chord, at once",
        "ECLIPSE: low and high meet, then burst into the chord",
        "SKY: the chord falls from the sky",
        "RISER: the chord rises from an octave below",
        "FOLD: one note opens into the chord",
    };
    static const char* const patternTips[] = {"UP", "DOWN", "UP and DOWN", "CONVERGE: outside in", "RANDOM"};
    static const char* const octaveTips[] = {"OCTAVE -1", "OCTAVE 0", "OCTAVE +1"};

    Cells moveCells, patternCells, octaveCells;
    for (int i = 0; i < layout::moveCount; ++i)
        moveCells.push_back(cell(layout::moveCell(i), moveTips[i]));
    for (int i = 0; i < layout::arpPatternCount; ++i)
        patternCells.push_back(cell(layout::arpPatternCell(i), patternTips[i]));
    for (int i = 0; i < layout::octaveCount; ++i)
        octaveCells.push_back(cell(layout::octaveCell(i), octaveTips[i]));

    faceWidgets.moveRadio = makeRadio(parameter("move"), moveCells);
    faceWidgets.moveRadio->drawSelection = [this](juce::Graphics& g, int i) {
        // The dot's face position minus the radio's position gives radio-local coordinates for
        // painting.
        const auto centre = layout::moveSelectionDot(i) - faceWidgets.moveRadio->getPosition().toFloat();
        g.setColour(juce::Colour(selectionHalo));
        g.fillEllipse(juce::Rectangle<float>(7.0f, 7.0f).withCentre(centre));
        g.setColour(juce::Colour(stopRed));
        g.fillEllipse(juce::Rectangle<float>(3.4f, 3.4f).withCentre(centre));
    };
    faceWidgets.arpPatternRadio = makeRadio(parameter("arpPattern"), patternCells);

    faceWidgets.minorRadio = std::make_unique<face::Radio>(
        parameter("minor"), Cells{cell(layout::majorCell, "MAJOR"), cell(layout::minorCell, "MINOR")},
        [](float v) { return v > 0.5f ? 1 : 0; });
    faceWidgets.octaveRadio = face::makeOctaveRadio(parameter("octave"), octaveCells);

    for (auto* radio : {faceWidgets.moveRadio.get(), faceWidgets.arpPatternRadio.get(), faceWidgets.minorRadio.get(),
                        faceWidgets.octaveRadio.get()}) {
        radio->onChange = [this] { refocus(); };
        // fitToCells sizes each radio to cover its cells.
        radio->fitToCells();
    }
    // The scale and octave radios are added later, after the arpeggio buttons.
    addAndMakeVisible(*faceWidgets.moveRadio);
    addAndMakeVisible(*faceWidgets.arpPatternRadio);
}

void Zembrik2Editor::wireButtons()
{
    faceWidgets.playButton.isOn = [this] { return processor.link.progressionPlaying.load(); };
    faceWidgets.playButton.onClick = [this] { startOrStopProgression(); };
    faceWidgets.playButton.drawFace = [this](juce::Graphics& g, bool) {
        const auto box = faceWidgets.playButton.getLocalBounds().toFloat();
        // The mark is shifted left by 22% of the width, leaving room for the label drawn 6 units
        // to its right.
        const auto c = box.getCentre().translated(-box.getWidth() * 0.22f, 0.0f);
        const bool playing = processor.link.progressionPlaying.load();
        if (playing) {
            g.setColour(juce::Colour(stopRed));
            g.fillRect(juce::Rectangle<float>(7.0f, 7.0f).withCentre(c));
        } else {
            juce::Path triangle;
            triangle.addTriangle(c.x - 3.0f, c.y - 4.0f, c.x - 3.0f, c.y + 4.0f, c.x + 4.0f, c.y);
            g.setColour(palette()[0]);
            g.fillPath(triangle);
        }
        // The colour and the label follow the progressionPlaying atomic read at paint time.
        drawLabel(g, playing ? "STOP" : "PLAY", true, 6.0f, 1.2f, {c.x + 6.0f, c.y}, 1,
                  playing ? juce::Colour(stopRed) : palette()[0]);
    };

    faceWidgets.randomButton.setTooltip("Another progression of the videos, at random");
    faceWidgets.randomButton.onClick = [this] {
        zembrik2::selectRandomProgression(processor.parameters, processor.link, processor.random);
        refocus();
    };

    faceWidgets.themeButton.setTooltip("DAY / NIGHT");
    faceWidgets.themeButton.showPressed = false;
    faceWidgets.themeButton.onClick = [this] { setNight(! nightFlag()); };

    faceWidgets.helpButton.setTooltip("QUICK START: a tour of Zembrik");
    faceWidgets.helpButton.isOn = [this] { return faceWidgets.helpOverlay.isVisible(); };
    faceWidgets.helpButton.onClick = [this] { showTour(! faceWidgets.helpOverlay.isVisible()); };

    // Shared wiring for the toggle buttons: a button is on while its parameter is above 0.5, and a
    // click flips it inside a gesture.
    const auto parameterButton = [this](face::Button& button, zembrik2::ParameterId id, const char* tip) {
        button.setTooltip(tip);
        button.isOn = [this, id] { return value(id) > 0.5f; };
        button.onClick = [this, id] {
            toggleParameter(id);
            refocus();
        };
    };
    parameterButton(faceWidgets.arpButton, "arpOn", "ARP: the chord's notes one after another");
    parameterButton(faceWidgets.syncButton, "arpSync", "SYNC: in time with your DAW (off: free, in notes per second)");
    parameterButton(faceWidgets.oneFingerButton, "oneFinger", "ONE FINGER: one MIDI key = one pad");

    for (auto* b : {&faceWidgets.soundFxButton, &faceWidgets.knobsViewButton, &faceWidgets.drawingsViewButton,
                    &faceWidgets.noteFxButton})
        b->showPressed = false;
    faceWidgets.soundFxButton.setTooltip("SOUND & FX: the oscillator, the filter, the envelope and the effects");
    faceWidgets.soundFxButton.onClick = [this] {
        // The panel opens or closes while keeping its icons and note-effects choices.
        setFxView(! viewState.fxOpen, viewState.fxIcons, viewState.fxNoteFx);
    };
    faceWidgets.knobsViewButton.setTooltip("SOUND & FX as knobs");
    faceWidgets.knobsViewButton.onClick = [this] { setFxView(true, false, false); };
    faceWidgets.drawingsViewButton.setTooltip("SOUND & FX as drawings");
    faceWidgets.drawingsViewButton.onClick = [this] { setFxView(true, true, false); };
    faceWidgets.noteFxButton.setTooltip("NOTE FX: a vibrato or a volume pulse on one note of the chord");
    // Note effects keep the current knobs-or-drawings choice.
    faceWidgets.noteFxButton.onClick = [this] { setFxView(true, viewState.fxIcons, true); };
}

void Zembrik2Editor::wireTopBar()
{
    faceWidgets.topBar.onPlay = [this] { startOrStopProgression(); };
    faceWidgets.topBar.onStep = [this](int d) { stepSound(d); };
    faceWidgets.topBar.onHelp = [this] { showTour(! faceWidgets.helpOverlay.isVisible()); };
    faceWidgets.topBar.onTheme = [this] { setNight(! nightFlag()); };
    faceWidgets.topBar.isHelpShowing = [this] { return faceWidgets.helpOverlay.isVisible(); };
    faceWidgets.topBar.getMidiFile = [this] { return selectedProgressionFile(); };
}

juce::File Zembrik2Editor::selectedProgressionFile() const
{
    const int selected = processor.link.selectedProgression.load();
    // Without a selected progression there is no file, and no MIDI file is written.
    if (selected < 0)
        return {};
    juce::String error;
    const juce::File file = zembrik2::writeProgressionMidiFile(error, selected);
    // The warning shows only if its callback is set; the file is returned even when writing
    // reported an error.
    if (error.isNotEmpty() && faceWidgets.dragButton.showWarning)
        faceWidgets.dragButton.showWarning("MIDI FILE", error);
    return file;
}

void Zembrik2Editor::startOrStopProgression()
{
    // Only a request flag is set here; the audio side performs the start or stop.
    if (processor.link.progressionPlaying.load())
        processor.link.stopRequest.store(true);
    else
        processor.link.startRequest.store(true);
    refocus();
}

void Zembrik2Editor::toggleEngineView()
{
    if (faceWidgets.engineView->isVisible()) {
        faceWidgets.engineView->setVisible(false);
        repaint();
    } else {
        // The view is reset before it is shown, then brought forward without taking focus, with
        // the wave browser hidden.
        faceWidgets.engineView->reset();
        faceWidgets.engineView->setVisible(true);
        repaint();
        faceWidgets.waveBrowser->setVisible(false);
        faceWidgets.engineView->toFront(false);
    }
    // The screen's covered flag follows the engine view after either branch.
    faceWidgets.screen.covered = faceWidgets.engineView->isVisible();
    refocus();
}

// Design aid: ZEMBRIK_DESIGN=2 (or more) opens the wavetable browser for oscillator 1 a
// moment after the editor opens. The browser has no other opener.
void Zembrik2Editor::openWaveBrowserForDesign()
{
    const auto design = juce::SystemStats::getEnvironmentVariable("ZEMBRIK_DESIGN", {});
    if (design.isEmpty())
        return;
    // Only leading digits count: "2x" gives 2, and "x" gives 0, which opens nothing.
    const int level = design.initialSectionContainingOnly("0123456789").getIntValue();
    juce::Timer::callAfterDelay(designBrowserDelayMs,
                                [editor = juce::Component::SafePointer<Zembrik2Editor>(this), level] {
                                    if (editor != nullptr && level > 1)
                                        editor->faceWidgets.waveBrowser->open(1);
                                });
}

void Zembrik2Editor::stepSound(int d)
{
    if (faceWidgets.soundPicker.itemCount) {
        const int n = faceWidgets.soundPicker.itemCount();
        if (n > 0 && faceWidgets.soundPicker.currentIndex && faceWidgets.soundPicker.onChoose) {
            const int c = faceWidgets.soundPicker.currentIndex();
            // With no current item, a step below 1 picks the last item and any other step the
            // first. Otherwise the index wraps: for n = 5, c = 4, d = 1 the result is 0, and for c
            // = 0, d = -1 it is 4.
            faceWidgets.soundPicker.onChoose(c < 0 ? (d < 1 ? n - 1 : 0) : (d + n + c) % n);
            faceWidgets.soundPicker.repaint();
        }
    }
    faceWidgets.topBar.repaint();
    refocus();
}

void Zembrik2Editor::mouseDown(const juce::MouseEvent& e)
{
    userActive = true;
    // Only clicks on the editor itself take the focus here; children handle their own.
    if (e.eventComponent == this)
        grabKeyboardFocus();
}

void Zembrik2Editor::refocus()
{
    // A dialog of ours (the preset's name) keeps the keys until it closes.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;
    // The keys go to the chord keyboard while it is showing, and to the editor otherwise.
    if (faceWidgets.keyboard != nullptr && faceWidgets.keyboard->isShowing())
        faceWidgets.keyboard->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

juce::RangedAudioParameter& Zembrik2Editor::parameter(zembrik2::ParameterId id) const
{
    auto* p = processor.parameters.getParameter(id.text);
    // The id must name an existing parameter; the assertion only checks this in debug builds.
    jassert(p != nullptr);
    return *p;
}

float Zembrik2Editor::value(zembrik2::ParameterId id) const
{
    // Reads the processor's stored parameter values rather than the parameter object.
    return processor.parameterValues()[id].get();
}

void Zembrik2Editor::toggleParameter(zembrik2::ParameterId id)
{
    auto& p = parameter(id);
    // Any normalised value above 0.5 goes to 0, and the rest go to 1.
    setParameterWithGesture(p, p.getValue() > 0.5f ? 0.0f : 1.0f);
}

void Zembrik2Editor::nudgeParameter(zembrik2::ParameterId id, int n, bool wrap)
{
    auto* p = processor.parameters.getParameter(id.text);
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    const float s = range.start, e = range.end;
    const float v = p->convertFrom0to1(p->getValue());
    float next = (float) n + v;
    if (wrap) {
        const float span = e - s + 1.0f;
        // The range plus one is the number of steps, and adding span keeps fmod's argument
        // positive for small n. Example: key 0..11 at 11 with n = 1 gives fmod(24, 12) = 0; at 0
        // with n = -1 it gives 11.
        next = std::fmod((float) n + v - s + span, span);
        if (next < 0.0f)
            next += span;
        next += s;
    }
    // Without wrap the value stops at the ends, so 11 + 1 stays 11.
    next = juce::jlimit(s, e, next);
    // The begin and end calls around the set let the host record one change.
    p->beginChangeGesture();
    p->setValueNotifyingHost(p->convertTo0to1(next));
    p->endChangeGesture();
    repaint();
    refocus();
}

juce::Rectangle<int> Zembrik2Editor::glideReadoutArea() const
{
    // The readout's well with room for the widest number and the unit beside it.
    const auto grid = layout::glideReadout.expanded(8.0f, 6.0f);
    // The grid rectangle is scaled to pixels and rounded outward, so the repaint covers the whole
    // readout.
    return grid.transformedBy(juce::AffineTransform::scale(viewState.scale)).getSmallestIntegerContainer();
}

} // namespace zembrik2ui
