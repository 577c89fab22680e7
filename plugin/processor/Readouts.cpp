/*
 * Allocates the voice ring for Readouts, aligned to 32 bytes and zeroed, and frees it through the
 * matching aligned delete.
 */
#include "processor/Readouts.h"

#include <cstring>

namespace zembrik2 {

namespace {

UiRingRecord* allocateRing(uint32_t capacity)
{
    auto* ring = static_cast<UiRingRecord*>(::operator new[](capacity * sizeof(UiRingRecord), std::align_val_t{32}));
    std::memset(ring, 0, capacity * sizeof(UiRingRecord));
    return ring;
}

} // namespace

Readouts::Readouts() : uiRing(allocateRing(uiRingCapacity)) {}

} // namespace zembrik2
