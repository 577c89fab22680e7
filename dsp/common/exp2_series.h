// 2^x in double precision without a library call: every voice turns its pitch into a
// frequency, and its filter cutoff into hertz, at every internal sample. A table of 2^(j/64)
// and a short series for the remainder keep the result within two units in the last place
// of the exact power, so phases that accumulate the frequency drift no more than with the
// library function.
#pragma once

#include "common/vector_types.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace zembrik::dsp {

// 2^(j / 64), correctly rounded.
inline constexpr double kExp2Steps[64] = {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
};


inline double exp2Step(int64_t j)
{
    return kExp2Steps[j];
}

inline Double2 exp2Step(Int64x2 j)
{
    return Double2{kExp2Steps[j[0]], kExp2Steps[j[1]]};
}

[[gnu::always_inline]] inline Double4 exp2Step(Int64x4 j)
{
    return Double4{kExp2Steps[j[0]], kExp2Steps[j[1]], kExp2Steps[j[2]], kExp2Steps[j[3]]};
}

// For the AVX-512 build only: one gather. Built lane by lane, GCC loads the eight steps with
// eight masked broadcasts, which measured slower; the intrinsic cannot be inlined into
// exp2InRange, which is not built for AVX-512 itself.
[[gnu::always_inline]] inline Double8 exp2Step(Int64x8 j)
{
#if defined(__x86_64__) && defined(__GNUC__)
    Double8 steps = {};
    unsigned char lanes = 0xFF; // the gather clears it as it goes
    asm("vgatherqpd (%[table],%[j],8), %[steps]%{%[lanes]%}"
        : [steps] "+v"(steps), [lanes] "+Yk"(lanes)
        : [table] "r"(kExp2Steps), [j] "v"(j), "m"(kExp2Steps));
    return steps;
#else
    return Double8{kExp2Steps[j[0]], kExp2Steps[j[1]], kExp2Steps[j[2]], kExp2Steps[j[3]],
                   kExp2Steps[j[4]], kExp2Steps[j[5]], kExp2Steps[j[6]], kExp2Steps[j[7]]};
#endif
}

// 2^x for |x| < 1000, on one double (I = int64_t) or lane by lane on Double2, Double4 or
// Double8 (I = Int64x2, Int64x4, Int64x8) with the same steps and so the same results.
template <typename D, typename I>
[[gnu::always_inline]] inline D exp2InRange(D x)
{
    // x = k / 64 + r with k the nearest integer to 64 x (the shifter rounds it in the
    // default rounding mode, and k is then the low bits of the shifted value) and
    // |r| <= 1/128; these steps are exact.
    constexpr double shifter = 0x1.8p52;
    const D scaled = x * 64.0;
    const D shifted = scaled + shifter;
    const D k = shifted - shifter;
    // The vectors are cast with the compiler's builtin: std::bit_cast is a function, which an
    // unoptimised build calls out of line, handing a wide build's vector over by the
    // baseline's convention.
    const I steps = __builtin_bit_cast(I, shifted) - std::bit_cast<int64_t>(shifter);
    const D t = ((scaled - k) * (1.0 / 64.0)) * 0x1.62e42fefa39efp-1; // r ln 2
    // e^t to t^5 (the next term is below 4e-17), in pairs so that the steps overlap.
    const D t2 = t * t;
    const D series = (1.0 + t) + t2 * ((1.0 / 2.0 + t * (1.0 / 6.0)) + t2 * (1.0 / 24.0 + t * (1.0 / 120.0)));
    const D mantissa = exp2Step(steps & 63) * series;
    // Multiplying by 2^(steps / 64, rounded down) is adding to the exponent field: the
    // result stays a normal number for |x| < 1000.
    return __builtin_bit_cast(D, __builtin_bit_cast(I, mantissa) + ((steps & ~int64_t{63}) << 46));
}

// 2^x. Beyond +-1000 (and for NaN) the library answers, with its overflow and underflow.
inline double exp2Series(double x)
{
    if (!(x > -1000.0 && x < 1000.0))
        return std::exp2(x);
    return exp2InRange<double, int64_t>(x);
}

// 2^x rounded to float: what the library's float exp2 gives, but for the rare ties of
// rounding twice.
inline float exp2Series(float x)
{
    return static_cast<float>(exp2Series(static_cast<double>(x)));
}

} // namespace zembrik::dsp
