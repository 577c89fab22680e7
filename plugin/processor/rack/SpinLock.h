#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace zembrik2 {

// The processor's one kind of lock, for what two threads share beyond a single atomic: a rack
// slot, the rack order, the oscillator tables. A thread that must not wait (the audio thread)
// makes one attempt (try_lock) and does without when it fails; the others spin with lock(),
// and every holder keeps it only for a short while. Meets the standard Lockable requirements,
// so std::scoped_lock and std::unique_lock work with it.
struct SpinLock {
    std::atomic<int32_t> state{0}; // 0 free, 1 taken

    // One compare-and-exchange; never waits.
    bool try_lock() noexcept
    {
        int32_t expected = 0;
        return state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    }

    // Never on the audio thread: 21 quick tries, then yields between further tries, since the
    // audio thread holds a lock for at most one block.
    void lock() noexcept
    {
        constexpr int quickTries = 21;
        for (int attempt = 0; !try_lock(); ++attempt)
            if (attempt + 1 >= quickTries)
                std::this_thread::yield();
    }

    void unlock() noexcept { state.store(0, std::memory_order_release); }
};

} // namespace zembrik2
