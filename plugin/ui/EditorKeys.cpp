// The editor's computer keys: number-row pads in both deliverables, Escape to let go, the
// tour's keys, and in the standalone Space, the arrows and the note keys.
#include "ui/Zembrik2Editor.h"

#include "ui/face/OctaveRadio.h"

namespace zembrik2ui {

namespace {

bool isStandalone(const juce::AudioProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

PadRequestTarget padTarget(zembrik2::Zembrik2Processor& processor)
{
    return {processor.link.padRequest, processor.link.lastPadKeyTime};
}

// Up and Down step the octave only within what the OCTAVE radio shows.
void stepOctave(Zembrik2Editor& editor, int n)
{
    const float octave = editor.processor.parameters.getRawParameterValue("octave")->load();
    if (const int step = juce::roundToInt(face::steppedOctave(octave, n) - octave); step != 0)
        editor.nudgeParameter("octave", step, false);
}

} // namespace

X11Keyboard& Zembrik2Editor::computerKeys()
{
    if (polling.keyboard != nullptr)
        return *polling.keyboard;
    polling.keyboard = std::make_unique<X11Keyboard>();
    auto& keys = *polling.keyboard;
    polling.padCharacters = padCharacters(keys);

    // The standalone has no host to play notes from: two letter rows play the keyboard.
    if (isStandalone(processor) && keyboard != nullptr) {
        keyboard->clearKeyMappings();
        for (const auto& note : noteKeys()) {
            const auto c = layoutCharacter(keys, note.scanCode, note.fallback);
            keyboard->setKeyPressForNote(juce::KeyPress(static_cast<int>(c)), note.semitone);
            keyboard->keyLabels[static_cast<size_t>(60 + note.semitone)] = juce::String::charToString(c);
        }
        keyboard->repaint();
    }
    return keys;
}

bool Zembrik2Editor::keyPressed(const juce::KeyPress& key)
{
    computerKeys();
    if (const int pad = padForKey(key, polling.padCharacters); pad >= 0) {
        // A host may pass on keys typed into its own windows: those play nothing.
        if (! isForegroundProcess())
            return false;
        polling.heldPads.press(pad, padTarget(processor), juce::Time::getMillisecondCounter());
        return true; // auto-repeat of a held pad included
    }

    switch (actionForKey(key, helpOverlay.isVisible(), isStandalone(processor))) {
    case KeyAction::none:
        return false;
    case KeyAction::tourHide:
        showTour(false);
        return true;
    case KeyAction::tourBack:
        helpOverlay.moveStep(-1);
        return true;
    case KeyAction::tourForward:
        helpOverlay.moveStep(1);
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
    if (isKeyDown || polling.heldPads.held.empty())
        return false;
    pollComputerKeys();
    return true;
}

uint32_t Zembrik2Editor::numberKeyMask()
{
    return zembrik2ui::numberKeyMask(computerKeys().keysDown());
}

void Zembrik2Editor::pollComputerKeys()
{
    polling.heldPads.release(computerKeys(), polling.padCharacters, padTarget(processor));
}

bool Zembrik2Editor::isForegroundProcess()
{
    ForegroundFacts facts;
    facts.showing = isShowing();
    if (! facts.showing)
        return false;
    if (auto* peer = getPeer())
        facts.active = computerKeys().activeWindowFor(peer->getNativeHandle());
    facts.modalActive = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    facts.typingInTextField = dynamic_cast<juce::TextEditor*>(focused) != nullptr;
    facts.focusInEditor = focused != nullptr && (focused == this || isParentOf(focused));
    facts.recentInteraction = userActive;
    facts.mouseInEditor = getScreenBounds().contains(juce::Desktop::getMousePosition());
    return zembrik2ui::isForegroundProcess(facts);
}

} // namespace zembrik2ui
