// A set of MIDI notes.
#pragma once

#include <cstdint>

namespace zembrik::dsp {

// A 128-bit note set: bit k of words[0] is note k, bit k of words[1] is note 64 + k.
struct NoteSet {
    uint64_t words[2] = {0, 0};

    bool has(int note) const { return (words[note >> 6] >> (note & 63)) & 1u; }
    void set(int note) { words[note >> 6] |= uint64_t{1} << (note & 63); }
    void clear(int note) { words[note >> 6] &= ~(uint64_t{1} << (note & 63)); }
    bool empty() const { return words[0] == 0 && words[1] == 0; }
    void clearAll() { words[0] = words[1] = 0; }
};

} // namespace zembrik::dsp
