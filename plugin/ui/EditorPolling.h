// What the editor's polling timer and its computer-key handling keep from one tick to the
// next: counters, the cached values whose change repaints a part of the face, the glide
// learning's state, and the keyboard as the X server reports it.
#pragma once

#include "ui/ComputerKeys.h"
#include "ui/TimerSteps.h"
#include "ui/x11/X11Keyboard.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace zembrik2ui {

struct EditorPolling {
    int tickCount = 0;             // 1..59, back to 0 once a cycle
    juce::String outputDeviceName; // the output device the buffer-size step last handled
    bool wasShowing = false;
    uint32_t lastNumberKeys = 0;   // number-row keys down at the previous tick

    // Cached values; the starts are values no real state has, so the first tick shows all.
    std::optional<TopBarState> lastTopBar;
    int lastKey = -1, lastMinor = -1;
    int lastActivePad = -2;
    int lastSound = -1;
    int lastHosted = -1;
    int32_t lastButtonState = -1;
    int32_t lastRadioState = -1;
    int lastMove = -1;
    int lastOctave = 99;
    int lastProgression = -1;
    bool lastPlaying = false;
    juce::String lastChordText;    // the chord the screen's header names

    int phaseCounter = 0;          // 0..29: the half-second work runs when it wraps

    // Computer keys: built on first use (the constructor leaves them to the first tick).
    std::unique_ptr<X11Keyboard> keyboard;
    PadCharacters padCharacters{};
    HeldPadKeys heldPads;
};

} // namespace zembrik2ui
