#pragma once

namespace zembrik2 {

// The host's tempo and the clocks the arpeggiator and the engine's beat-synced parts run on.
// Audio thread only; each block advances them and jumps to the host's position while it plays.
struct SongClocks {
    double tempo = 120.0; // beats per minute, the host's when it reports one
    double arpSyncPosition = 0.0; // arpeggiator steps in beats, following the host
    double arpFreePosition = 0.0; // arpeggiator steps at its own speed
    double beatPosition = 0.0;
};

} // namespace zembrik2
