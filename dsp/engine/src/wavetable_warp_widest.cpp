#include "wavetable_warp_run.h"

#include "wide_build.h"

#include <algorithm>
#include <cstring>

namespace zembrik::dsp {

ZEMBRIK_WIDEST_BUILD void warpPositionsWidest(const PhaseWarp& warp, Float8* position, size_t count)
{
    // The groups go through a copy in pairs, which an AVX-512 register holds; an odd last
    // group goes by itself.
    constexpr size_t kPairs = 32;
    Float16 pairs[kPairs];
    size_t done = 0;
    while (count - done >= 2) {
        const size_t n = std::min(kPairs, (count - done) / 2);
        std::memcpy(pairs, position + done, n * sizeof(Float16));
        warpPositions(warp, pairs, n);
        std::memcpy(position + done, pairs, n * sizeof(Float16));
        done += 2 * n;
    }
    if (done < count)
        warpPositions(warp, position + done, 1);
}

} // namespace zembrik::dsp
