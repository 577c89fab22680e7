#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zembrik2 {

// The parameters and their value tree. Beside the parameters' values, which JUCE writes under
// a lock of its own, the tree holds properties of ours (the oscillators' table keys, the
// selected progression) that the message thread writes while a host may save or restore from a
// thread of its own. `treeLock` keeps the two apart: whoever writes or reads those properties,
// replaces the tree's state or writes values into it, and a save while it copies the tree,
// holds it. Never taken on the audio thread, and nobody waits for another thread while
// holding it.
class ParameterTree : public juce::AudioProcessorValueTreeState {
public:
    using juce::AudioProcessorValueTreeState::AudioProcessorValueTreeState;

    juce::CriticalSection treeLock;
};

} // namespace zembrik2
