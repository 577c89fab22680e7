// The hosted-voice diagnostics that ZEMBRIK_DEBUG_DRIVE asks for: one line for every note-off
// and note-on the rack sends a hosted instrument for an engine voice. The audio thread only
// puts a record into a lock-free queue; the message thread prints the lines to the standard
// error stream.
#pragma once

#include "processor/rack/VoiceMidi.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace zembrik2 {

// One line. `seconds` is the samples the audio callbacks rendered before the block plus the
// line's position in it, over 48000.
struct DriveLine {
    double seconds = 0.0;
    int voice = 0;
    bool on = false;         // a note-on, else a note-off
    int note = 60;           // the note that starts or ends
    int bend = bendCentre;   // note-on: the bend it starts with
    bool straight = false;   // the note started unbent and is never bent
    bool sounding = false;   // note-off: the engine voice as the snapshot has it
    uint32_t generation = 0; // note-off: the engine voice's generation in the snapshot
    int target = 60;         // note-off: the note the engine voice moves to
};

// The line as it is printed, with its newline; cut to fit `size` bytes.
void formatDriveLine(const DriveLine& line, char* text, size_t size);

class DriveLog : private juce::Timer {
public:
    // Lines the queue holds; more are dropped until the message thread has printed.
    static constexpr int capacity = 4096;

    // Message thread: prints the queued lines every few hundredths of a second.
    DriveLog();
    // Prints what is left.
    ~DriveLog() override;

    // Audio thread: queues a line, or drops it when the queue is full. Never allocates,
    // waits or writes anywhere but into the queue.
    void add(const DriveLine& line) noexcept;

    // Message thread: prints the queued lines to `out` in their order and takes them out.
    void print(std::FILE* out);

private:
    void timerCallback() override;

    juce::AbstractFifo fifo{capacity + 1};
    std::array<DriveLine, capacity + 1> lines{};

    JUCE_DECLARE_NON_COPYABLE(DriveLog)
};

// Whether ZEMBRIK_DEBUG_DRIVE is in the environment, read once for the process.
bool driveDiagnosticsWanted();

// The process-wide count of samples the audio callbacks have rendered, the diagnostics' time
// base: every block adds its length once the engine has rendered it.
void addRenderedSamples(int count) noexcept;
uint64_t renderedSamples() noexcept;

} // namespace zembrik2
