#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace zembrik2 {

// The requests and flags the editor and the audio thread pass each other. Every value is one
// atomic that no other value depends on, so neither side ever waits: the editor's requests
// are taken by the audio thread at its next block, the audio thread's flags are seen by the
// editor's next timer tick.
struct EditorLink {
    // Written by the editor (chord pads, number keys, the play button, menus; the progression
    // also by a state restore), read by the audio thread.
    std::atomic<int> padRequest{-1};   // the pad held down, -1 none; a start request clears it
    std::atomic<bool> startRequest{false}; // taken by the audio thread with an exchange to false
    std::atomic<bool> stopRequest{false};  // likewise
    std::atomic<int> selectedProgression{-1};
    // Millisecond counter when the editor last chose a pad from a number key; note-ons
    // shortly after it are the same key press arriving as MIDI and are ignored.
    std::atomic<uint32_t> lastPadKeyTime{0};

    // Written by the audio thread, read by the editor's timer and the chord screen.
    std::atomic<int> activePad{-1};
    std::atomic<int> oneFingerOutOfScale{-1}; // pitch class of an out-of-scale one-finger chord
    std::array<std::atomic<uint64_t>, 2> heldNoteMask{}; // the engine's held notes, 0..63 and 64..127
    std::atomic<int> progressionStep{-1};
    std::atomic<int> stepProgression{-1}; // the progression that step belongs to
    std::atomic<bool> progressionPlaying{false};
};

} // namespace zembrik2
