#pragma once

#include <juce_core/juce_core.h>

namespace zembrik2 {

// Rack ids: the built-in effects, and the hosted effect slots 0 to 5 by their index.
inline constexpr int rackIdChorus = 100;
inline constexpr int rackIdDelay = 101;
inline constexpr int rackIdReverb = 102;

// Slot keys: effect slot i has key i, instrument slot i has key 300 + i.
inline constexpr int instrumentSlotKeyBase = 300;

// One element of the effect chain as the rack menu and the link jacks list it.
struct RackEntry {
    int id = 0;
    juce::String name;
    bool on = false;
};

} // namespace zembrik2
