// The editor's polling tick, 60 times a second: the editor learns what the audio thread did
// only here. Every part of the face is repainted only when what it shows changed.
#include "ui/Zembrik2Editor.h"

#include "processor/ChordLogic.h"
#include "processor/Progressions.h"
#include "processor/rack/PitchProbe.h"
#include "ui/EditorChordText.h"
#include "ui/LinkLight.h"
#include "ui/ParameterGesture.h"
#include "ui/ScreenFeed.h"
#include "ui/Settings.h"
#include "ui/SynthIsSource.h"
#include "ui/TimerSteps.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace zembrik2ui {

namespace {

// A hosted synth that made no sound is probed again every fourth half second, eight times.
constexpr int maxProbeRetries = 32;
// Half-seconds between a hosted synth reporting a change and looking at its state.
constexpr int stateCheckDelay = 4;
// Samples of an open synth window's state that must agree before its sound is copied.
constexpr int windowStateSamples = 4;

} // namespace

void Zembrik2Editor::timerCallback()
{
    auto& p = processor;
    auto& s = polling;
    const auto raw = [&p](zembrik2::ParameterId id) { return p.parameters.getRawParameterValue(id.text)->load(); };

    // 1. The standalone moves a newly opened output device to a small buffer and follows the
    //    system's default output, unless the player picked one.
    if (++s.tickCount > ticksPerCycle - 1) {
        s.tickCount = 0;
        if (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
            if (auto* holder = juce::StandalonePluginHolder::getInstance())
                careForAudioDevice(holder->deviceManager, s.outputDeviceName);
    }

    // 2. The window scale, once no resize is in progress.
    if (shouldSaveScale(s.tickCount, scale, savedScale, juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())) {
        savedScale = scale;
        saveSetting(uiScaleKey, static_cast<double>(scale));
    }

    // 3. Showing again counts as using the editor.
    const bool showing = isShowing();
    if (showing && ! s.wasShowing)
        userActive = true;
    s.wasShowing = showing;

    // 4. Number-row keys, also while another component has the focus.
    const auto mask = numberKeyMask();
    const auto pressed = mask & ~s.lastNumberKeys;
    s.lastNumberKeys = mask;
    if (pressed != 0) {
        const auto modifiers = juce::ModifierKeys::getCurrentModifiersRealtime();
        if (! modifiers.isCtrlDown() && ! modifiers.isAltDown() && isForegroundProcess())
            for (int pad = 0; pad < padKeyCount; ++pad)
                if ((pressed >> pad & 1u) != 0)
                    s.heldPads.press(pad, {p.link.padRequest, p.link.lastPadKeyTime},
                                     juce::Time::getMillisecondCounter());
    }
    if (! s.heldPads.held.empty())
        pollComputerKeys();

    // 5. Output meter and top bar; a moving meter repaints only the output slider.
    const float peak = std::max(p.readouts.outputPeak[0].exchange(0.0f), p.readouts.outputPeak[1].exchange(0.0f));
    const float meterBefore = topBar.meterLevel;
    topBar.meterLevel = meterAfterTick(meterBefore, peak);
    const int selected = p.link.selectedProgression.load();
    const bool playing = p.link.progressionPlaying.load();
    const int sound = static_cast<int>(raw("sound"));
    auto barState =
        topBarState(selected, playing, helpOverlay.isVisible(), raw("output"), sound, p.soundLoad.presetName);
    if (barState != s.lastTopBar) {
        s.lastTopBar = std::move(barState);
        const auto& progressions = zembrik2::buildProgressions();
        topBar.shown.progressionPlaying = playing;
        topBar.shown.selectedProgression = selected;
        topBar.shown.progressionTitle =
            juce::isPositiveAndBelow(selected, static_cast<int>(progressions.size()))
                ? juce::String(progressions[static_cast<size_t>(selected)].title)
                : juce::String();
        topBar.shown.presetName = p.soundLoad.presetName;
        topBar.shown.factorySoundName = p.currentSound().name;
        topBar.repaint();
    } else if (std::abs(topBar.meterLevel - meterBefore) > 0.002f) {
        repaintShown(topBar, TopBar::area("output").getSmallestIntegerContainer());
    }

    // 6. Screen colour and sparks: the greying takes the whole screen, sparks fly in the plot.
    const float colourBefore = screen.state.colourAmount;
    const bool sparksOrColour = stepColourAndSparks(screen.state, raw("tone"));
    const bool greyed = colourMoved(colourBefore, screen.state.colourAmount);

    // 7. Status line and chord name, in the screen's header.
    bool header = stepStatus(screen.state, p.getSampleRate(), p.getBlockSize(), p.getLatencySamples(),
                             p.readouts.cpuLoad.load(), p.readouts.cpuPeak.load());
    if (auto chord = screen.chordText ? screen.chordText() : juce::String(); chord != s.lastChordText) {
        s.lastChordText = std::move(chord);
        header = true;
    }

    // 8. Voice history.
    const bool noteMode = p.readouts.uiMeters.arpActive.load();
    const uint32_t written = std::atomic_ref<uint32_t>(p.readouts.uiRingCount).load();
    const bool history =
        drainVoiceRing(screen.state, p.readouts.uiRing.get(), zembrik2::Readouts::uiRingCapacity, written, noteMode);
    repaintScreen(greyed, sparksOrColour || history, header);

    // 9. Keyboard lights.
    if (keyboard != nullptr) {
        std::array<float, 8> voiceNotes{};
        for (size_t v = 0; v < voiceNotes.size(); ++v)
            voiceNotes[v] = p.readouts.uiMeters.voiceNote[v].load();
        const auto lit = litNotes(screen.state, noteMode, voiceNotes, p.link.heldNoteMask[0].load(),
                                  p.link.heldNoteMask[1].load());
        if (stepLights(keyboard->lights, lit))
            repaintShown(*keyboard, keyboard->getLocalBounds());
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
        for (size_t i = 0; i < pads.size(); ++i) {
            pads[i].label = rows[i].numeral;
            pads[i].chord = chordName((int) i, key, minor);
        }
        minorRadio->repaint();
        keyDisplay.repaint();
        for (auto& pad : pads)
            pad.repaint();
    }

    // 12. The playing pad.
    if (const int active = p.link.activePad.load(); active != s.lastActivePad) {
        s.lastActivePad = active;
        for (size_t i = 0; i < pads.size(); ++i) {
            pads[i].active = static_cast<int>(i) == active;
            pads[i].repaint();
        }
    }

    // 13. Sound picker and greying.
    if (sound != s.lastSound) {
        s.lastSound = sound;
        soundPicker.repaint();
    }
    updateEnablement();
    const int hosted = synthIsSource(p) ? 1 : 0;
    if (hosted != s.lastHosted) {
        s.lastHosted = hosted;
        soundPicker.repaint();
    }

    // 14. The link jacks breathe; the hosted synth's glide learning runs every half second.
    linkJacks.pulse = linkPulse(juce::Time::getMillisecondCounter());
    if ((s.phaseCounter & 2) == 0)
        linkJacks.repaint();
    if (++s.phaseCounter > 29) {
        s.phaseCounter = 0;
        runHalfSecondWork();
    }

    // 15. Plug-in windows show and hide with the editor.
    for (auto& [slotKey, window] : pluginWindows)
        if (window->isVisible() != showing)
            window->setVisible(showing);

    // 16. Buttons.
    const bool waveViewVisible = engineView != nullptr && engineView->isVisible();
    const auto buttons = buttonSignature(raw("arpOn") > 0.5f, raw("arpSync") > 0.5f, raw("oneFinger") > 0.5f, playing,
                                         helpOverlay.isVisible(), waveViewVisible);
    if (buttons != s.lastButtonState) {
        s.lastButtonState = buttons;
        for (auto* b : {&oneFingerButton, &playButton, &arpButton, &syncButton, &helpButton, &engineButton})
            b->repaint();
    }

    // 17. The glide readout is repainted by its parameter attachment, on every change of
    //     "glide" from whatever source; the timer has nothing to add.

    // 18. One of the two arpeggiator rates shows in their shared place.
    const bool sync = raw("arpSync") > 0.5f;
    knobs[syncRateKnob]->setVisible(sync);
    knobs[freeRateKnob]->setVisible(! sync);

    // 19. The wave view gets a new picture every other tick while it shows.
    if (waveViewVisible && (s.phaseCounter & 1) == 0)
        if (const auto changed = produceEngineFrame(*engineView); ! changed.isEmpty())
            repaintShown(*engineView, changed);

    // 20. Radios.
    const int move = static_cast<int>(raw("move"));
    const auto radios = radioSignature(static_cast<int>(raw("arpPattern")), move, minor);
    if (radios != s.lastRadioState) {
        s.lastRadioState = radios;
        moveRadio->repaint();
        minorRadio->repaint();
        arpPatternRadio->repaint();
    }

    // 21. A moving mode gets a usable move time.
    if (moveNeedsTime(s.lastMove, move, raw("zembrik")))
        if (auto* moveTime = p.parameters.getParameter("zembrik"))
            setParameterWithGesture(*moveTime, moveTime->convertTo0to1(defaultMoveTime));
    s.lastMove = move;

    // 22. Octave.
    if (const int octave = static_cast<int>(raw("octave")); octave != s.lastOctave) {
        s.lastOctave = octave;
        octaveRadio->repaint();
    }

    // 23. Progression.
    if (selected != s.lastProgression || playing != s.lastPlaying) {
        s.lastProgression = selected;
        s.lastPlaying = playing;
        playButton.repaint();
        progressionPicker.repaint();
    }
}

void Zembrik2Editor::repaintShown(juce::Component& child, juce::Rectangle<int> area)
{
    if (! helpOverlay.hides(getLocalArea(&child, area)))
        child.repaint(area);
}

void Zembrik2Editor::repaintScreen(bool whole, bool plot, bool header)
{
    if (whole) {
        repaintShown(screen, screen.getLocalBounds());
        return;
    }
    // Under the wave view only the screen's corners show, and only the greying changes them.
    if (engineView != nullptr && engineView->isVisible())
        return;
    if (plot && ! helpOverlay.hides(getLocalArea(&screen, Screen::plotArea())))
        screen.repaintPlot();
    if (header)
        repaintShown(screen, screen.headerArea());
}

void Zembrik2Editor::runHalfSecondWork()
{
    auto& p = processor;
    auto& s = polling;
    auto& slot = *p.rack.instrumentSlots[0];
    const bool synthPlays = synthIsSource(p);
    const int synthKey = zembrik2::instrumentSlotKeyBase;
    juce::String report; // probes here are for the glide help, not for this report

    soundPicker.repaint();

    // A synth that made no sound may only have been loading: listen again now and then.
    if (synthPlays && slot.glide == zembrik2::glideSilent) {
        if (s.probeRetries < maxProbeRetries) {
            const int before = s.probeRetries++;
            if ((before & 3) == 3) {
                p.probePitchBend(report, synthKey);
                soundPicker.repaint();
            }
        }
    } else if (slot.glide != zembrik2::glideSilent) {
        s.probeRetries = 0;
    }

    if (glideHelp != nullptr)
        glideHelp->updateStatus(s.probeRetries >= 1 && s.probeRetries < maxProbeRetries);

    // A synth that reported a change gets its bend range pushed back, and two seconds later
    // its state is looked at: a new sound is probed and copied to the other instances.
    if (synthPlays) {
        if (slot.watch.changed.exchange(false)) {
            const auto& parameters = slot.instances.front()->getParameters();
            zembrik2::findPitchBendRange(parameters.data(), parameters.size());
            {
                const std::scoped_lock locked(slot.lock);
                slot.needsSetup = true;
            }
            s.stateCheckCountdown = 0;
        } else if (s.stateCheckCountdown >= 0 && ++s.stateCheckCountdown >= stateCheckDelay) {
            s.stateCheckCountdown = -1;
            juce::MemoryBlock state;
            slot.readState(state);
            if (state != probedState) {
                p.probePitchBend(report, synthKey);
                probedState = state;
                slot.syncInstanceStates();
                soundPicker.repaint();
            }
        }
    }

    // While the synth's window is open, a sound picked in it is copied to the other instances
    // once it has stayed the same for a few samples.
    if (pluginWindows.count(synthKey) > 0 && slot.hasInstances() && ! slot.perNote && slot.bends) {
        juce::MemoryBlock state;
        slot.readState(state);
        if (state != s.watchedState) {
            s.watchedState = state;
            s.watchedStateTicks = 0;
        } else if (s.watchedStateTicks++ == windowStateSamples - 1) {
            slot.syncInstanceStates();
        }
    }
}

} // namespace zembrik2ui
