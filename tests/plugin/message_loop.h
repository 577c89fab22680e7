// JUCE's own step of its Linux message loop (defined by the juce_events module; not in its
// public headers). The tests run without modal loops and pump messages with it.
#pragma once

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce
