// Argument checks shared by the block functions of the flat interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

// True when two float buffers of n samples share any byte. Adjacent buffers do not.
inline bool buffersOverlap(const float* a, const float* b, size_t n)
{
    const auto begin_a = reinterpret_cast<std::uintptr_t>(a);
    const auto begin_b = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = n * sizeof(float);
    return begin_a < begin_b + bytes && begin_b < begin_a + bytes;
}

// The common refusal of a stereo in-place block call: nothing to do or unsafe to do.
inline bool stereoBlockRejected(const float* left, const float* right, size_t n)
{
    return n == 0 || left == nullptr || right == nullptr || buffersOverlap(left, right, n);
}

} // namespace zembrik::dsp
