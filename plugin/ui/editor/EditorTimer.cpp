// The editor's polling tick, 60 times a second: the editor learns what the audio thread did
// only here. Every part of the face is repainted only when what it shows changed.
#include "ui/editor/Zembrik2Editor.h"

#include "processor/chords/ChordLogic.h"
#include "processor/chords/Progressions.h"
#include "ui/editor/EditorChordText.h"
#include "ui/rack/LinkLight.h"
#include "ui/kit/ParameterGesture.h"
#include "ui/screen/ScreenFeed.h"
#include "ui/kit/Settings.h"
#include "ui/rack/SynthIsSource.h"
#include "ui/editor/TimerSteps.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zembrik2ui {

void Zembrik2Editor::timerCallback()
{
    auto& p = processor;
    auto& s = pollState;
    const auto raw = [&p](zembrik2::ParameterId id) { return p.parameterValues()[id].get(); };

    // 1. The standalone moves a newly opened output device to a small buffer and follows the
    //    system's default output, unless the player picked one.
    if (++s.tickCount > ticksPerCycle - 1) {
        s.tickCount = 0;
        if (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
            if (auto* holder = juce::StandalonePluginHolder::getInstance())
                careForAudioDevice(holder->deviceManager, s.outputDeviceName);
    }

    // 2. The window scale, once no resize is in progress.
    if (shouldSaveScale(s.tickCount, viewState.scale, viewState.savedScale,
                        juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())) {
        viewState.savedScale = viewState.scale;
        saveSetting(uiScaleKey, static_cast<double>(viewState.scale));
    }

    // 3. Showing again counts as using the editor.
    const bool showing = isShowing();
    if (showing && ! s.wasShowing)
        userActive = true;
    s.wasShowing = showing;

    // 4. Number-row keys, also while another component has the focus.
    if (const auto pressed = keyInput.newlyPressedNumberKeys(); pressed != 0) {
        const auto modifiers = juce::ModifierKeys::getCurrentModifiersRealtime();
        if (! modifiers.isCtrlDown() && ! modifiers.isAltDown() && isForegroundProcess())
            for (int pad = 0; pad < padKeyCount; ++pad)
                if ((pressed >> pad & 1u) != 0)
                    keyInput.press(pad);
    }
    if (keyInput.holdsPads())
        pollComputerKeys();

    // 5. Output meter and top bar; a moving meter repaints only the output slider.
    const float peak = std::max(p.readouts.outputPeak[0].exchange(0.0f), p.readouts.outputPeak[1].exchange(0.0f));
    const float meterBefore = faceWidgets.topBar.meterLevel;
    faceWidgets.topBar.meterLevel = meterAfterTick(meterBefore, peak);
    const int selected = p.link.selectedProgression.load();
    const bool playing = p.link.progressionPlaying.load();
    const int sound = static_cast<int>(raw("sound"));
    auto barState =
        topBarState(selected, playing, faceWidgets.helpOverlay.isVisible(), raw("output"), sound, p.soundLoad.presetName);
    if (barState != s.lastTopBar) {
        s.lastTopBar = std::move(barState);
        const auto& progressions = zembrik2::buildProgressions();
        faceWidgets.topBar.shown.progressionPlaying = playing;
        faceWidgets.topBar.shown.selectedProgression = selected;
        faceWidgets.topBar.shown.progressionTitle =
            juce::isPositiveAndBelow(selected, static_cast<int>(progressions.size()))
                ? juce::String(progressions[static_cast<size_t>(selected)].title)
                : juce::String();
        faceWidgets.topBar.shown.presetName = p.soundLoad.presetName;
        faceWidgets.topBar.shown.factorySoundName = p.currentSound().name;
        faceWidgets.topBar.repaint();
    } else if (std::abs(faceWidgets.topBar.meterLevel - meterBefore) > 0.002f) {
        repaintShown(faceWidgets.topBar, TopBar::area("output").getSmallestIntegerContainer());
    }

    // 6. Screen colour and sparks: the greying takes the whole screen, sparks fly in the plot.
    const float colourBefore = faceWidgets.screen.state.colourAmount;
    const bool sparksOrColour = stepColourAndSparks(faceWidgets.screen.state, raw("tone"));
    const bool greyed = colourMoved(colourBefore, faceWidgets.screen.state.colourAmount);

    // 7. Status line and chord name, in the screen's header.
    bool header = stepStatus(faceWidgets.screen.state, p.getSampleRate(), p.getBlockSize(), p.getLatencySamples(),
                             p.readouts.cpuLoad.load(), p.readouts.cpuPeak.load());
    if (auto chord = faceWidgets.screen.chordText ? faceWidgets.screen.chordText() : juce::String();
        chord != s.lastChordText) {
        s.lastChordText = std::move(chord);
        header = true;
    }

    // 8. Voice history.
    const bool noteMode = p.readouts.uiMeters.arpActive.load();
    const uint32_t written = std::atomic_ref<uint32_t>(p.readouts.uiRingCount).load();
    const bool history = drainVoiceRing(faceWidgets.screen.state, p.readouts.uiRing.get(),
                                        zembrik2::Readouts::uiRingCapacity, written, noteMode);
    repaintScreen(greyed, sparksOrColour || history, header);

    // 9. Keyboard lights.
    if (faceWidgets.keyboard != nullptr) {
        std::array<float, 8> voiceNotes{};
        for (size_t v = 0; v < voiceNotes.size(); ++v)
            voiceNotes[v] = p.readouts.uiMeters.voiceNote[v].load();
        const auto lit = litNotes(faceWidgets.screen.state, noteMode, voiceNotes, p.link.heldNoteMask[0].load(),
                                  p.link.heldNoteMask[1].load());
        if (stepLights(faceWidgets.keyboard->lights, lit))
            repaintShown(*faceWidgets.keyboard, faceWidgets.keyboard->getLocalBounds());
    }

    // 10. The first tick gives the keys somewhere to go.
    if (s.lastKey < 0)
        refocus();

    // 11. Pad degrees and chord names.
    const int key = static_cast<int>(raw("key"));
    const bool minor = raw("minor") > 0.5f;
    if (key != s.lastKey || static_cast<int>(minor) != s.lastMinor) {
        s.lastKey = key;
        s.lastMinor = minor ? 1 : 0;
        const auto& rows = zembrik2::padChordTable[minor ? 1 : 0];
        for (size_t i = 0; i < faceWidgets.pads.size(); ++i) {
            faceWidgets.pads[i].label = rows[i].numeral;
            faceWidgets.pads[i].chord = chordName((int) i, key, minor);
        }
        faceWidgets.minorRadio->repaint();
        faceWidgets.keyDisplay.repaint();
        for (auto& pad : faceWidgets.pads)
            pad.repaint();
    }

    // 12. The playing pad.
    if (const int active = p.link.activePad.load(); active != s.lastActivePad) {
        s.lastActivePad = active;
        for (size_t i = 0; i < faceWidgets.pads.size(); ++i) {
            faceWidgets.pads[i].active = static_cast<int>(i) == active;
            faceWidgets.pads[i].repaint();
        }
    }

    // 13. Sound picker and greying.
    if (sound != s.lastSound) {
        s.lastSound = sound;
        faceWidgets.soundPicker.repaint();
    }
    updateEnablement();
    const int hosted = synthIsSource(p) ? 1 : 0;
    if (hosted != s.lastHosted) {
        s.lastHosted = hosted;
        faceWidgets.soundPicker.repaint();
    }

    // 14. The link jacks breathe; the hosted synth's glide learning runs every half second.
    faceWidgets.linkJacks.pulse = linkPulse(juce::Time::getMillisecondCounter());
    if ((s.phaseCounter & 2) == 0)
        faceWidgets.linkJacks.repaint();
    if (++s.phaseCounter > 29) {
        s.phaseCounter = 0;
        runHalfSecondWork();
    }

    // 15. Plug-in windows show and hide with the editor.
    for (auto& [slotKey, window] : windows)
        if (window->isVisible() != showing)
            window->setVisible(showing);

    // 16. Buttons.
    const bool waveViewVisible = faceWidgets.engineView != nullptr && faceWidgets.engineView->isVisible();
    const auto buttons = buttonSignature(raw("arpOn") > 0.5f, raw("arpSync") > 0.5f, raw("oneFinger") > 0.5f, playing,
                                         faceWidgets.helpOverlay.isVisible(), waveViewVisible);
    if (buttons != s.lastButtonState) {
        s.lastButtonState = buttons;
        for (auto* b : {&faceWidgets.oneFingerButton, &faceWidgets.playButton, &faceWidgets.arpButton,
                        &faceWidgets.syncButton, &faceWidgets.helpButton, &faceWidgets.engineButton})
            b->repaint();
    }

    // 17. The glide readout is repainted by its parameter attachment, on every change of
    //     "glide" from whatever source; the timer has nothing to add.

    // 18. One of the two arpeggiator rates shows in their shared place.
    const bool sync = raw("arpSync") > 0.5f;
    faceWidgets.knobs[faceWidgets.syncRateKnob]->setVisible(sync);
    faceWidgets.knobs[faceWidgets.freeRateKnob]->setVisible(! sync);

    // 19. The wave view gets a new picture every other tick while it shows.
    if (waveViewVisible && (s.phaseCounter & 1) == 0)
        if (const auto changed = produceEngineFrame(*faceWidgets.engineView); ! changed.isEmpty())
            repaintShown(*faceWidgets.engineView, changed);

    // 20. Radios.
    const int move = static_cast<int>(raw("move"));
    const auto radios = radioSignature(static_cast<int>(raw("arpPattern")), move, minor);
    if (radios != s.lastRadioState) {
        s.lastRadioState = radios;
        faceWidgets.moveRadio->repaint();
        faceWidgets.minorRadio->repaint();
        faceWidgets.arpPatternRadio->repaint();
    }

    // 21. A moving mode gets a usable move time.
    if (moveNeedsTime(s.lastMove, move, raw("zembrik")))
        if (auto* moveTime = p.parameters.getParameter("zembrik"))
            setParameterWithGesture(*moveTime, moveTime->convertTo0to1(defaultMoveTime));
    s.lastMove = move;

    // 22. Octave.
    if (const int octave = static_cast<int>(raw("octave")); octave != s.lastOctave) {
        s.lastOctave = octave;
        faceWidgets.octaveRadio->repaint();
    }

    // 23. Progression.
    if (selected != s.lastProgression || playing != s.lastPlaying) {
        s.lastProgression = selected;
        s.lastPlaying = playing;
        faceWidgets.playButton.repaint();
        faceWidgets.progressionPicker.repaint();
    }

    // The tour's glow shows its latest pulse in the frame this tick repaints.
    faceWidgets.helpOverlay.showPulse();
}

void Zembrik2Editor::repaintShown(juce::Component& child, juce::Rectangle<int> area)
{
    if (! faceWidgets.helpOverlay.hides(getLocalArea(&child, area)))
        child.repaint(area);
}

void Zembrik2Editor::repaintScreen(bool whole, bool plot, bool header)
{
    if (whole) {
        repaintShown(faceWidgets.screen, faceWidgets.screen.getLocalBounds());
        return;
    }
    // Under the wave view only the screen's corners show, and only the greying changes them.
    if (faceWidgets.engineView != nullptr && faceWidgets.engineView->isVisible())
        return;
    if (plot && ! faceWidgets.helpOverlay.hides(getLocalArea(&faceWidgets.screen, Screen::plotArea())))
        faceWidgets.screen.repaintPlot();
    if (header)
        repaintShown(faceWidgets.screen, faceWidgets.screen.headerArea());
}

void Zembrik2Editor::runHalfSecondWork()
{
    faceWidgets.soundPicker.repaint();
    learning.retrySilentSynth();
    if (faceWidgets.glideHelp != nullptr)
        faceWidgets.glideHelp->updateStatus(learning.isRetrying());
    learning.followChanges(windows.count(zembrik2::instrumentSlotKeyBase) > 0);
}

} // namespace zembrik2ui
