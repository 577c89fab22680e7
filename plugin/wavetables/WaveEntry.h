// One line of the wavetable library's list.
#pragma once

#include <juce_core/juce_core.h>

namespace zembrik2::wt {

struct WaveEntry {
    juce::String name;    // factory table name, or the file name without its extension
    juce::String group;   // factory group, "YOUR TABLES" or "ON THIS COMPUTER"
    juce::String folder;  // label of the folder a file was found in; empty for factory tables
    juce::String key;     // "factory:" + name, or the file's full path
};

} // namespace zembrik2::wt
