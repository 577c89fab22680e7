#pragma once

#include <juce_core/juce_core.h>

namespace zembrik2 {

// Names a hosted plug-in the way the rack menu, the saved state and the slots pass it on.
struct PluginRef {
    juce::String name;       // display name
    juce::String identifier; // the format's file or identifier (for VST3 the bundle path)
    juce::String format;     // "VST3" for everything the rack offers
    juce::String maker;      // manufacturer; stored only, never used to find the plug-in

    bool isEmpty() const { return identifier.isEmpty(); }
};

} // namespace zembrik2
