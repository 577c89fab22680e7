// The saw stack's table reads: the four-point Catmull-Rom read of several saws at once from
// the read copies of two neighbouring levels (saw.h), less the pulse, blended.
#pragma once

#include "oscillator_math.h"
#include "saw_lanes.h"

#include <cstdint>

namespace zembrik::dsp {

// The two neighbouring levels a sample reads between: the lower one's read copy
// (sawReadCycle) and its rise copy (sawRiseCycle).
struct SawLevels {
    const float* lower;
    const float* rise;
    float blend; // weight of the upper level
};

// The four-point read and the blend between the levels are linear in the table samples, so
// the blend and the pulse (the saw minus pulse x itself half a cycle on) are applied to the
// neighbours and the result interpolated once per saw. One load holds a saw's four
// neighbours and their partners (saw.h); two saws' loads give the two saws less the pulse
// as [a(n - 1) a(n) b(n - 1) b(n) | a(n + 1) a(n + 2) b(n + 1) b(n + 2)]. The blend and the
// pulse are template choices so that the reads carry no branch.
template <typename Lanes, bool Blending>
[[gnu::always_inline]] inline typename Lanes::Floats loadBlended(const SawLevels& levels, uint32_t offset)
{
    const auto lower = Lanes::load(levels.lower + offset);
    if constexpr (Blending)
        return lower + levels.blend * Lanes::load(levels.rise + offset); // upper - lower, as built
    else
        return lower;
}

template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline typename Lanes::Floats readPair(const SawLevels& levels, uint32_t a, uint32_t b,
                                                              float pulse)
{
    const auto x = loadBlended<Lanes, Blending>(levels, a);
    const auto y = loadBlended<Lanes, Blending>(levels, b);
    if constexpr (PulseOn)
        return Lanes::evens(x, y) - pulse * Lanes::odds(x, y);
    else
        return Lanes::evens(x, y);
}

// One saw's neighbours n - 1 .. n + 2, less the pulse.
template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline Float4 readOne(const SawLevels& levels, int offset, float pulse)
{
    const auto x = loadBlended<Lanes, Blending>(levels, static_cast<uint32_t>(offset));
    if constexpr (PulseOn)
        return Lanes::evensOf(x) - pulse * Lanes::oddsOf(x);
    else
        return Lanes::evensOf(x);
}

// The Catmull-Rom weights of one read's four neighbours, as one vector: each weight is a
// cubic in the fraction t, all four evaluated at once.
[[gnu::always_inline]] inline Float4 catmullRomWeights(float t)
{
    constexpr Float4 c0 = {0.0f, 1.0f, 0.0f, 0.0f};
    constexpr Float4 c1 = {-0.5f, 0.0f, 0.5f, 0.0f};
    constexpr Float4 c2 = {1.0f, -2.5f, 2.0f, -0.5f};
    constexpr Float4 c3 = {-0.5f, 1.5f, -1.5f, 0.5f};
    return c0 + t * (c1 + t * (c2 + t * c3));
}

// Four lanes' neighbours as the rows the interpolation takes, one lane per saw: samples
// [n - 1 | n + 1] and [n | n + 2].
template <typename Lanes>
struct SawRows {
    typename Lanes::Floats odd;
    typename Lanes::Floats even;
};

template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline SawRows<Lanes> readGroup(const SawLevels& levels, const int32_t* offset, float pulse)
{
    using Floats = typename Lanes::Floats;
    const Floats ab = readPair<Lanes, Blending, PulseOn>(levels, static_cast<uint32_t>(offset[0]),
                                                         static_cast<uint32_t>(offset[1]), pulse);
    const Floats cd = readPair<Lanes, Blending, PulseOn>(levels, static_cast<uint32_t>(offset[2]),
                                                         static_cast<uint32_t>(offset[3]), pulse);
    return {Lanes::evens(ab, cd), Lanes::odds(ab, cd)};
}

// The four-point Catmull-Rom read as weights of the four neighbours: they depend only on
// the fraction, which is known long before the samples are, so the samples wait for one
// multiply and two additions instead of the whole polynomial.
template <typename Floats>
[[gnu::always_inline]] inline Floats catmullRomRead(const Floats& before, const Floats& at, const Floats& next,
                                                    const Floats& after, const Floats& t)
{
    const Floats t2 = t * t;
    const Floats wBefore = t * (-0.5f + t * (1.0f - 0.5f * t));
    const Floats wAt = 1.0f + t2 * (-2.5f + 1.5f * t);
    const Floats wNext = t * (0.5f + t * (2.0f - 1.5f * t));
    const Floats wAfter = 0.5f * t2 * (t - 1.0f);
    return (wBefore * before + wAt * at) + (wNext * next + wAfter * after);
}

// Where one sample's saws read: lanes first .. first + 3 (or the lone lane first) of a row of
// SawRunReads.
struct SawAt {
    const int32_t* offset;
    const float* fraction;
};

// Four saws of both levels blended, by lane.
template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline Float4 readSaws4(const SawLevels& levels, SawAt at, float pulse)
{
    const SawRows<Lanes> rows = readGroup<Lanes, Blending, PulseOn>(levels, at.offset, pulse);
    return catmullRomRead(Lanes::low(rows.odd), Lanes::low(rows.even), Lanes::high(rows.odd), Lanes::high(rows.even),
                          load4(at.fraction));
}

// Eight saws of both levels blended, by lane.
template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline typename Lanes::Floats readSaws8(const SawLevels& levels, SawAt at, float pulse)
{
    const SawRows<Lanes> a = readGroup<Lanes, Blending, PulseOn>(levels, at.offset, pulse);
    const SawRows<Lanes> b = readGroup<Lanes, Blending, PulseOn>(levels, at.offset + 4, pulse);
    return catmullRomRead(Lanes::lows(a.odd, b.odd), Lanes::lows(a.even, b.even), Lanes::highs(a.odd, b.odd),
                          Lanes::highs(a.even, b.even), Lanes::load(at.fraction));
}

// One saw's neighbours of both levels blended, weighted.
template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline Float4 readOne(const SawLevels& levels, SawAt at, float pulse)
{
    return catmullRomWeights(*at.fraction) * readOne<Lanes, Blending, PulseOn>(levels, *at.offset, pulse);
}

} // namespace zembrik::dsp
