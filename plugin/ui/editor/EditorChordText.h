// Chord names as the editor reads them: the pads' chords from the pad chord table, and the
// chord the processor sounds now, for the chord screen's header.
#pragma once

#include "ui/editor/ChordNames.h"

#include <juce_core/juce_core.h>

#include <span>

namespace zembrik2 {
class Zembrik2Processor;
}

namespace zembrik2ui {

// What naming needs of the pad chord table's seven rows of the major or the minor scale.
std::span<const PadChordSpelling> padChordSpellings(bool minor);

// The name of pad 0..6's chord in a key and scale; empty for another pad.
juce::String chordName(int pad, int key, bool minor);

// The pad chord that plays, else the progression step, else an out-of-scale one-finger
// chord; empty when none sounds. Message thread.
juce::String currentChordText(const zembrik2::Zembrik2Processor& processor);

} // namespace zembrik2ui
