// The writer of the caller-owned ring of voice snapshots that the editor reads.
#pragma once

#include "zembrik_dsp.h"

#include <atomic>
#include <cstring>

namespace zembrik::dsp {

struct UiRingWriter {
    UiRingRecord* ring = nullptr;
    uint32_t capacity = 0;
    uint32_t* counter = nullptr;

    // Copies the record into slot (counter mod capacity), then publishes it by increasing
    // the counter: the reader treats every record below the counter as complete.
    void write(const UiRingRecord& record) const
    {
        if (ring == nullptr || counter == nullptr || capacity == 0)
            return;
        std::atomic_ref<uint32_t> count(*counter);
        const uint32_t index = count.load() % capacity;
        std::memcpy(&ring[index], &record, sizeof record);
        count.fetch_add(1);
    }
};

} // namespace zembrik::dsp
