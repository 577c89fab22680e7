// The saw stack's table reads: the four-point Catmull-Rom read of several saws at once from
// the read copies of two neighbouring levels (saw.h), less the pulse, blended.
#pragma once

#include "oscillator_math.h"
#include "saw_lanes.h"

#include <cstdint>

namespace zembrik::dsp {

// The two neighbouring levels a sample reads between, as read copies (sawReadCycle).
struct SawLevels {
    const float* lower;
    const float* upper;
    float blend; // weight of the upper level
};

// The four-point read is linear in the table samples, so the pulse (the saw minus pulse x
// itself half a cycle on) is applied to the neighbours and the result interpolated once per
// saw. One load holds a saw's four neighbours and their partners (saw.h); two saws' loads
// give the two saws less the pulse as [a(n - 1) a(n) b(n - 1) b(n) | a(n + 1) a(n + 2)
// b(n + 1) b(n + 2)]. Each level is read so; the blend between the two levels, linear too,
// comes after the interpolation: its weight is the last thing a sample works out. The blend
// and the pulse are template choices so that the reads carry no branch.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline typename Lanes::Floats readPair(const float* cycle, uint32_t a, uint32_t b, float pulse)
{
    const auto x = Lanes::load(cycle + a);
    const auto y = Lanes::load(cycle + b);
    if constexpr (PulseOn)
        return Lanes::evens(x, y) - pulse * Lanes::odds(x, y);
    else
        return Lanes::evens(x, y);
}

// One saw's neighbours n - 1 .. n + 2, less the pulse.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline Float4 readOne(const float* cycle, int offset, float pulse)
{
    const auto x = Lanes::load(cycle + offset);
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

template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline SawRows<Lanes> readGroup(const float* cycle, const int32_t* offset, float pulse)
{
    using Floats = typename Lanes::Floats;
    const Floats ab = readPair<Lanes, PulseOn>(cycle, static_cast<uint32_t>(offset[0]),
                                               static_cast<uint32_t>(offset[1]), pulse);
    const Floats cd = readPair<Lanes, PulseOn>(cycle, static_cast<uint32_t>(offset[2]),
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

// Four saws of one level, by lane.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline Float4 readSaws4(const float* cycle, SawAt at, float pulse)
{
    const SawRows<Lanes> rows = readGroup<Lanes, PulseOn>(cycle, at.offset, pulse);
    return catmullRomRead(Lanes::low(rows.odd), Lanes::low(rows.even), Lanes::high(rows.odd), Lanes::high(rows.even),
                          load4(at.fraction));
}

// Eight saws of one level, by lane.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline typename Lanes::Floats readSaws8(const float* cycle, SawAt at, float pulse)
{
    const SawRows<Lanes> a = readGroup<Lanes, PulseOn>(cycle, at.offset, pulse);
    const SawRows<Lanes> b = readGroup<Lanes, PulseOn>(cycle, at.offset + 4, pulse);
    return catmullRomRead(Lanes::lows(a.odd, b.odd), Lanes::lows(a.even, b.even), Lanes::highs(a.odd, b.odd),
                          Lanes::highs(a.even, b.even), Lanes::load(at.fraction));
}

// The saws of both levels, blended.
template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline Float4 readSaws4(const SawLevels& levels, SawAt at, float pulse)
{
    const Float4 lower = readSaws4<Lanes, PulseOn>(levels.lower, at, pulse);
    if constexpr (Blending)
        return lower + levels.blend * (readSaws4<Lanes, PulseOn>(levels.upper, at, pulse) - lower);
    else
        return lower;
}

template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline typename Lanes::Floats readSaws8(const SawLevels& levels, SawAt at, float pulse)
{
    const auto lower = readSaws8<Lanes, PulseOn>(levels.lower, at, pulse);
    if constexpr (Blending)
        return lower + levels.blend * (readSaws8<Lanes, PulseOn>(levels.upper, at, pulse) - lower);
    else
        return lower;
}

// One saw's neighbours, weighted, in both levels, blended.
template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline Float4 readOne(const SawLevels& levels, SawAt at, float pulse)
{
    const Float4 weights = catmullRomWeights(*at.fraction);
    const Float4 lower = weights * readOne<Lanes, PulseOn>(levels.lower, *at.offset, pulse);
    if constexpr (Blending)
        return lower + levels.blend * (weights * readOne<Lanes, PulseOn>(levels.upper, *at.offset, pulse) - lower);
    else
        return lower;
}

} // namespace zembrik::dsp
