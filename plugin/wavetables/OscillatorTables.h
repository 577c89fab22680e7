// From a table key to a built table, through the library's cache, and from a table into one
// of the engine's oscillator slots.
#pragma once

#include "wavetables/Wavetable.h"
#include "wavetables/WavetableLibrary.h"

namespace zembrik2::wt {

inline constexpr const char* factoryKeyPrefix = "factory:";
inline constexpr const char* defaultTableKey = "factory:SHAPES";

// The table of key: the cached one when there is one, else a new one built and cached under
// key exactly as given. A factory key names a catalogue table; any other key must be the
// absolute path of a regular ".wav" or ".vitaltable" file. Nothing for anything that can't
// be built; the cache is then left as it was.
WavetablePtr obtainTable(WavetableLibrary& library, const juce::String& key);

// Hands a copy of table to the engine's oscillator slot; a table whose parts disagree in
// length, or no table, empties the slot.
void installInEngine(Engine* engine, int slot, const Wavetable* table);

} // namespace zembrik2::wt
