/*
 * C entry points for a table handed out by the library: they release it, count its frames, return
 * one frame's samples by index and copy its name into a caller's buffer. The queries return 0 or
 * null for a null table.
 */
#include "zembrik_dsp.h"

#include "wt/raw_wavetable.h"

#include <algorithm>
#include <cstring>

extern "C" {

void wavetable_free(RawWavetable* table) { delete table; }

int wavetable_frame_count(const RawWavetable* table)
{
    return table != nullptr ? static_cast<int>(table->frames.size()) : 0;
}

const float* wavetable_frame(const RawWavetable* table, int index)
{
    if (table == nullptr || index < 0 || static_cast<size_t>(index) >= table->frames.size())
        return nullptr;
    return table->frames[static_cast<size_t>(index)].data();
}

// Returns the name's full byte length, not the count copied, so a result of at least `size` shows
// the copy was cut. For example, name "abé" (a, b, 0xC3, 0xA9) with size 4 gives cut 3, steps back
// to 2 and copies "ab", then returns 4.
size_t wavetable_name(const RawWavetable* table, char* buffer, size_t size)
{
    if (table == nullptr)
        return 0;
    const std::string& name = table->name;
    if (buffer != nullptr && size > 0) {
        size_t cut = std::min(size - 1, name.size());
        // Never end inside a multi-byte character: step back over continuation bytes.
        while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        std::memcpy(buffer, name.data(), cut);
        buffer[cut] = '\0';
    }
    return name.size();
}

} // extern "C"
