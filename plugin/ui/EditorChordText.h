// The chord the processor sounds now, named for the chord screen's header.
#pragma once

#include <juce_core/juce_core.h>

namespace zembrik2 {
class Zembrik2Processor;
}

namespace zembrik2ui {

// The pad chord that plays, else the progression step, else an out-of-scale one-finger
// chord; empty when none sounds. Message thread.
juce::String soundingChordText(const zembrik2::Zembrik2Processor& processor);

} // namespace zembrik2ui
