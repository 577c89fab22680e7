// The editor's computer keys: number-row pads in both deliverables, Escape to let go, the
// tour's keys, and in the standalone Space, the arrows and the note keys.
#include "ui/editor/Zembrik2Editor.h"

#include "ui/face/OctaveRadio.h"

namespace zembrik2ui {

namespace {

bool isStandalone(const juce::AudioProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

// Up and Down step the octave only within what the OCTAVE radio shows.
void stepOctave(Zembrik2Editor& editor, int n)
{
    const float octave = editor.getProcessor().parameters.getRawParameterValue("octave")->load();
    if (const int step = juce::roundToInt(face::steppedOctave(octave, n) - octave); step != 0)
        editor.nudgeParameter("octave", step, false);
}

} // namespace

void Zembrik2Editor::mapNoteKeys(X11Keyboard& keys)
{
    // The standalone has no host to play notes from: two letter rows play the keyboard.
    if (isStandalone(processor) && faceWidgets.keyboard != nullptr) {
        faceWidgets.keyboard->clearKeyMappings();
        for (const auto& note : noteKeys()) {
            const auto c = layoutCharacter(keys, note.scanCode, note.fallback);
            faceWidgets.keyboard->setKeyPressForNote(juce::KeyPress(static_cast<int>(c)), note.semitone);
            faceWidgets.keyboard->keyLabels[static_cast<size_t>(60 + note.semitone)] = juce::String::charToString(c);
        }
        faceWidgets.keyboard->repaint();
    }
}

bool Zembrik2Editor::keyPressed(const juce::KeyPress& key)
{
    if (const int pad = keyInput.padFor(key); pad >= 0) {
        // A host may pass on keys typed into its own windows: those play nothing.
        if (! isForegroundProcess())
            return false;
        keyInput.press(pad);
        return true; // auto-repeat of a held pad included
    }

    switch (actionForKey(key, faceWidgets.helpOverlay.isVisible(), isStandalone(processor))) {
    case KeyAction::none:
        return false;
    case KeyAction::tourHide:
        showTour(false);
        return true;
    case KeyAction::tourBack:
        faceWidgets.helpOverlay.moveStep(-1);
        return true;
    case KeyAction::tourForward:
        faceWidgets.helpOverlay.moveStep(1);
        return true;
    case KeyAction::releaseChord:
        processor.link.padRequest.store(-1);
        return true;
    case KeyAction::keyDown:
        nudgeParameter("key", -1, true);
        return true;
    case KeyAction::keyUp:
        nudgeParameter("key", 1, true);
        return true;
    case KeyAction::octaveDown:
        stepOctave(*this, -1);
        return true;
    case KeyAction::octaveUp:
        stepOctave(*this, 1);
        return true;
    }
    return false;
}

bool Zembrik2Editor::keyStateChanged(bool isKeyDown)
{
    if (isKeyDown || ! keyInput.holdsPads())
        return false;
    pollComputerKeys();
    return true;
}

void Zembrik2Editor::pollComputerKeys()
{
    keyInput.releaseLifted();
}

bool Zembrik2Editor::isForegroundProcess()
{
    ForegroundFacts facts;
    facts.showing = isShowing();
    if (! facts.showing)
        return false;
    if (auto* peer = getPeer())
        facts.active = keyInput.keyboard().activeWindowFor(peer->getNativeHandle());
    facts.modalActive = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    facts.typingInTextField = dynamic_cast<juce::TextEditor*>(focused) != nullptr;
    facts.focusInEditor = focused != nullptr && (focused == this || isParentOf(focused));
    facts.recentInteraction = userActive;
    facts.mouseInEditor = getScreenBounds().contains(juce::Desktop::getMousePosition());
    return zembrik2ui::isForegroundProcess(facts);
}

} // namespace zembrik2ui
