// The 56 factory tables as the library lists them: each name with its group, in the order
// every list of factory tables follows.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace zembrik2::wt {

struct FactoryTableRow {
    const char* name;  // exactly the name wavetable_factory accepts
    const char* group;
};

inline constexpr std::array<FactoryTableRow, 56> factoryTableRows{{
    {"SINE", "BASIC"}, {"TRIANGLE", "BASIC"}, {"SAW", "BASIC"}, {"SQUARE", "BASIC"},
    {"PULSE", "BASIC"}, {"SHAPES", "BASIC"}, {"BLEND", "BASIC"}, {"HARMONICS", "BASIC"},
    {"SAW STACK", "ANALOG"}, {"SOFT SAW", "ANALOG"}, {"BRIGHT SAW", "ANALOG"},
    {"WARM SQUARE", "ANALOG"}, {"TRI SAW", "ANALOG"}, {"SAW SQUARE", "ANALOG"},
    {"THIRD", "ANALOG"}, {"ORGAN", "ANALOG"},
    {"STAIRS", "DIGITAL"}, {"DIGITAL", "DIGITAL"}, {"SINE FOLD", "DIGITAL"}, {"BITS", "DIGITAL"},
    {"PHASE DIST", "DIGITAL"}, {"SYNC", "DIGITAL"}, {"RING", "DIGITAL"}, {"HARD", "DIGITAL"},
    {"MODEM", "DIGITAL"},
    {"VOWELS", "VOCAL"}, {"AH OO", "VOCAL"}, {"EE OH", "VOCAL"}, {"CHOIR", "VOCAL"},
    {"THROAT", "VOCAL"}, {"HUM", "VOCAL"}, {"WHISPER", "VOCAL"},
    {"SUB", "BASS"}, {"DEEP", "BASS"}, {"ROUND", "BASS"}, {"GROWL", "BASS"}, {"REESE", "BASS"},
    {"WOBBLE", "BASS"}, {"SQUARE BASS", "BASS"}, {"FOLD BASS", "BASS"}, {"PUNCH", "BASS"},
    {"AIR", "PAD"}, {"GLASS", "PAD"}, {"SOFT", "PAD"}, {"HOLLOW", "PAD"}, {"SHIMMER", "PAD"},
    {"BELL", "PAD"}, {"WIDE", "PAD"}, {"BREATH", "PAD"},
    {"NOISE", "FX"}, {"SPARKS", "FX"}, {"DISPERSE", "FX"}, {"METAL", "FX"}, {"COMB", "FX"},
    {"SWEEP", "FX"}, {"RANDOM", "FX"},
}};

// The 56 names in catalogue order, built once.
const std::vector<juce::String>& factoryTableNames();

// The group of the row whose name equals name exactly; "BASIC" when none does.
juce::String factoryTableGroup(const juce::String& name);

} // namespace zembrik2::wt
