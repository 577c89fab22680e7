#include "engine/math/rng.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

double unitFromDraws(uint32_t first, uint32_t second)
{
    const double low = first - 1.0;
    const double high = second - 1.0;
    const double range = kRngRange;
    const double u = (high * range + low) / (range * range);
    // The numerator has more digits than a double holds, so the largest pairs of draws
    // would round up to exactly 1.0; callers rely on the result staying below 1.
    return u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

double unit(Rng& rng)
{
    const uint32_t first = next(rng);
    const uint32_t second = next(rng);
    return unitFromDraws(first, second);
}

float fraction31(Rng& rng)
{
    const float f = static_cast<float>((next(rng) - 1.0) / 2147483648.0);
    // The last few values of the sequence round up to 1.0f in single precision.
    return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

namespace {

// One group of bits: draws until one falls below the accepted range, keeps its low bits.
uint64_t acceptedBits(Rng& rng, uint64_t acceptBelow, int bitCount)
{
    uint64_t u;
    do {
        u = next(rng) - 1u;
    } while (u >= acceptBelow);
    return u & ((uint64_t{1} << bitCount) - 1);
}

} // namespace

uint32_t bits(Rng& rng, int w)
{
    // The standard independent-bits construction over a range of R = 2^31 - 2 values,
    // which yields at most 30 whole bits per draw.
    w = std::clamp(w, 1, 32);
    constexpr uint64_t range = kRngRange;
    const uint64_t width = static_cast<uint64_t>(w);

    uint64_t draws = (width + 29) / 30;
    uint64_t groupBits = width / draws;
    uint64_t acceptSmall = (range >> groupBits) << groupBits;
    if (acceptSmall / draws < range - acceptSmall) {
        ++draws;
        groupBits = width / draws;
        acceptSmall = (range >> groupBits) << groupBits;
    }
    const uint64_t smallGroups = draws - width % draws;
    const uint64_t acceptLarge = (range >> (groupBits + 1)) << (groupBits + 1);

    uint64_t result = 0;
    for (uint64_t i = 0; i < smallGroups; ++i)
        result = (result << groupBits) + acceptedBits(rng, acceptSmall, static_cast<int>(groupBits));
    for (uint64_t i = smallGroups; i < draws; ++i)
        result = (result << (groupBits + 1)) + acceptedBits(rng, acceptLarge, static_cast<int>(groupBits + 1));
    return static_cast<uint32_t>(result);
}

uint32_t uniformBelow(Rng& rng, uint32_t count)
{
    if (count < 2)
        return 0;
    int w = 1;
    while (w < 32 && (uint64_t{1} << w) < count)
        ++w;
    uint32_t value;
    do {
        value = bits(rng, w);
    } while (value >= count);
    return value;
}

} // namespace zembrik::dsp
