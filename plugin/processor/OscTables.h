#pragma once

#include "processor/rack/SpinLock.h"
#include "wavetables/Wavetable.h"

#include <array>

namespace zembrik2 {

// The table each of the three oscillators plays, and its key. Only the message thread
// installs tables and reads the keys; the wave view copies a table's pointer from the
// editor's timer, under the lock, and reads the table afterwards without it. The audio
// thread never comes here: it plays the copy installed in the engine.
class OscTables {
public:
    static constexpr int count = 3;

    // Message thread. Makes `table` and `key` those of oscillator 0..2 and gives back the
    // table it replaces, to be let go outside the lock.
    wt::WavetablePtr install(int oscillator, wt::WavetablePtr table, const juce::String& key);

    // Any thread: the current table of oscillator 0..2, null before one is installed.
    wt::WavetablePtr table(int oscillator) const;

    // Message thread: each oscillator's table key, empty before one is installed.
    const std::array<juce::String, count>& keys() const { return waveKeys; }

private:
    mutable SpinLock lock;
    std::array<wt::WavetablePtr, count> tables;
    std::array<juce::String, count> waveKeys;
};

} // namespace zembrik2
