#pragma once

#include <algorithm>
#include <array>

namespace zembrik2 {

// The notes one chord source holds in the engine, in the order they were switched on.
// Fixed capacity, so the audio thread can replace chords without allocating; a chord has
// six notes and a progression step at most eight.
struct NoteList {
    static constexpr int capacity = 16;

    std::array<int, capacity> notes{};
    int count = 0;

    // Appends the note; a note beyond the capacity is dropped.
    void push(int note)
    {
        if (count < capacity)
            notes[static_cast<size_t>(count++)] = note;
    }
    void clear() { count = 0; }
    bool empty() const { return count == 0; }
    int size() const { return count; }
    int operator[](int i) const { return notes[static_cast<size_t>(i)]; }
    const int* begin() const { return notes.data(); }
    const int* end() const { return notes.data() + count; }
    bool contains(int note) const { return std::find(begin(), end(), note) != end(); }
};

} // namespace zembrik2
