// What the editor's polling timer keeps from one tick to the next: its counters and the
// cached values whose change repaints a part of the face.
//
// Thread: message thread; only the timer's tick writes it. The values it caches come from
// the audio thread's atomics and the parameters, read once a tick.
#pragma once

#include "ui/editor/TimerSteps.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace zembrik2ui {

struct EditorPolling {
    int tickCount = 0;             // 1..59, back to 0 once a cycle
    juce::String outputDeviceName; // the output device the buffer-size step last handled
    bool wasShowing = false;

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
};

} // namespace zembrik2ui
