// A host's worker thread calling the plug-in while the host's message thread waits for it.
#pragma once

#include "plugin/message_loop.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace standin {

// Runs `call` on a thread of its own while the message thread waits for it without
// dispatching anything, `patience` at most. True when the call returned meanwhile; a call
// still waiting for the message thread is let through before this returns.
inline bool returnsWhileTheMessageThreadWaits(const std::function<void()>& call,
                                              std::chrono::milliseconds patience = std::chrono::seconds(1))
{
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        call();
        returned = true;
    });
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (!returned && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool inTime = returned;
    while (!returned)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::yield();
    worker.join();
    return inTime;
}

} // namespace standin
