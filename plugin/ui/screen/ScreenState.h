// What the chord screen shows: the last seven seconds of the eight voices, the note events
// of the arpeggiator, the pitch range, the status line, the colour amount and the sparks.
// The editor's timer writes it from the processor's voice records between paints; the
// screen only reads it.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zembrik2ui {

// One played note while the arpeggiator runs.
struct NoteEvent {
    double start = 0.0;  // seconds
    double end = -1.0;   // seconds; negative while the note sounds
    float pitch = 0.0f;  // MIDI note number
    int32_t voice = 0;   // its low three bits pick the colour
};

// A short-lived particle thrown off when the low-pass filter opens.
struct Spark {
    float x = 0.0f, y = 0.0f;    // screen units
    float vx = 0.0f, vy = 0.0f;  // screen units per second
    float life = 1.0f;           // falls from 1 to 0
    float size = 1.0f;
    uint32_t colour = 0;         // ARGB
};

struct ScreenState {
    static constexpr int voices = 8;
    static constexpr int columns = 420;      // 60 a second: seven seconds of history
    static constexpr int eventSlots = 1024;

    template <typename T>
    using History = std::array<std::array<T, columns>, voices>;

    juce::String statusText;     // CPU, rate, block, latency
    int statusTicks = 1000;      // the timer's counter for the status line
    uint64_t columnCount = 0;    // columns advanced since construction
    bool anythingVisible = true;

    History<float> pitchHistory{};  // fractional MIDI note number
    History<float> levelHistory{};
    History<float> valueHistory{};  // the record's third value: the ribbon's half width
    History<float> gateHistory{};   // largest gate per column
    History<int32_t> stateHistory{}; // the voice's state word; a change breaks the trail

    bool noteMode = false;          // the arpeggiator runs: note events instead of trails
    uint32_t ringReadPosition = 0;
    double nextColumnTime = -1.0;
    int32_t newestColumn = 0;       // 0..419
    double lastRecordTime = 0.0;    // seconds; drives the ribbon's shimmer
    float pitchLow = 50.0f;         // pitch at the bottom of the plot
    float pitchHigh = 86.0f;        // pitch at the top of the plot

    std::array<NoteEvent, eventSlots> noteEvents{};
    int32_t eventWriteIndex = 0;
    std::array<int32_t, voices> openEvent{-1, -1, -1, -1, -1, -1, -1, -1};
    double now = 0.0;               // seconds of the newest record

    float colourAmount = 1.0f;      // 1 full colour ... 0 grey
    std::vector<Spark> sparks;
    juce::Random random;

    // History position 0..419 (oldest to newest) to its column in the ring.
    int columnAt(int position) const { return (newestColumn + 1 + position) % columns; }
};

} // namespace zembrik2ui
