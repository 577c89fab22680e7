#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace zembrik2 {

// Where the parameters' sound came from, and whether a load is replacing them. The message
// thread saves and loads presets and applies factory sounds; a host restores a state on a
// thread of its own, which is why the two flags are atomic. The "sound" listener, on any
// thread, reads them.
struct SoundLoad {
    // The user preset last saved or loaded, empty once a factory sound is chosen. Message
    // thread only.
    juce::String presetName;
    // The factory sound whose oscillators were applied last, -1 to apply the next one anyway.
    std::atomic<int> appliedSound{-1};
    // Set while a state or preset replaces the parameters: a change of "sound" then applies
    // nothing, the loader brings the oscillators back itself.
    std::atomic<bool> loading{false};
};

} // namespace zembrik2
