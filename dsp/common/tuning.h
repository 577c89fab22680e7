// Pitches in semitones on the MIDI note scale (60.0 = middle C) and their frequencies.
#pragma once

#include "common/exp2_series.h"
#include "common/wide_build.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace zembrik::dsp {

// Equal temperament against A4: 440 Hz at note 69.
inline constexpr double kReferenceHz = 440.0;
inline constexpr double kReferenceNote = 69.0;

// The frequency in hertz of a pitch in semitones.
inline double pitchToHz(double semitones)
{
    return kReferenceHz * exp2Series((semitones - kReferenceNote) / 12.0);
}

// pitchToHz of count pitches, two at a time with the same steps and so the same results.
inline void pitchesToHz(const float* semitones, double* hz, int count)
{
    int k = 0;
    for (; k + 1 < count; k += 2) {
        const Double2 x = (Double2{semitones[k], semitones[k + 1]} - kReferenceNote) / 12.0;
        if (x[0] > -1000.0 && x[0] < 1000.0 && x[1] > -1000.0 && x[1] < 1000.0) {
            const Double2 pair = kReferenceHz * exp2InRange<Double2, Int64x2>(x);
            hz[k] = pair[0];
            hz[k + 1] = pair[1];
        } else {
            hz[k] = pitchToHz(semitones[k]);
            hz[k + 1] = pitchToHz(semitones[k + 1]);
        }
    }
    for (; k < count; ++k)
        hz[k] = pitchToHz(semitones[k]);
}

// (semitones - kReferenceNote) / 12 of eight pitches that are floats, without the division:
// the quotient's rounding error worked out with a fused multiply-add and taken back off with
// another. For every float but the infinities this is the division's result to the bit
// (checked over all of them); the infinities give NaN where the division gives an infinity,
// which lies outside exp2InRange's range either way. For callers built for AVX-512.
[[gnu::always_inline]] inline Double8 octavesAboveReference(Double8 semitones)
{
    const Double8 difference = semitones - kReferenceNote;
#if defined(__x86_64__) && defined(__GNUC__)
    const Double8 twelfth = Double8{} + 1.0 / 12.0, twelve = Double8{} + 12.0;
    Double8 quotient = difference * twelfth;
    Double8 error = difference;
    asm("vfnmadd231pd %[q], %[twelve], %[e]" : [e] "+v"(error) : [q] "v"(quotient), [twelve] "v"(twelve));
    asm("vfmadd231pd %[e], %[twelfth], %[q]" : [q] "+v"(quotient) : [e] "v"(error), [twelfth] "v"(twelfth));
    return quotient;
#else
    return difference / 12.0;
#endif
}

// pitchToHz of the pitches semitones[0 .. lanes of D) into hz, given x, their octaves above
// the reference, and whether every lane of x lies in exp2InRange's range: then in lanes, with
// the same steps and so the same results, else one by one.
template <typename D, typename I>
[[gnu::always_inline]] inline void pitchesToHzInLanes(const float* semitones, double* hz, D x, bool inRange)
{
    if (!inRange) {
        for (size_t k = 0; k < sizeof(D) / sizeof(double); ++k)
            hz[k] = pitchToHz(semitones[k]);
        return;
    }
    const D lanes = kReferenceHz * exp2InRange<D, I>(x);
    std::memcpy(hz, &lanes, sizeof lanes);
}

// pitchToHz of the four pitches semitones[0 .. 4) into hz[0 .. 4); for callers built for wide
// vectors (wide_build.h).
[[gnu::always_inline]] inline void pitchesToHz4(const float* semitones, double* hz)
{
    const Double4 x =
        (Double4{semitones[0], semitones[1], semitones[2], semitones[3]} - kReferenceNote) / 12.0;
    const Int64x4 inside = (x > -1000.0) & (x < 1000.0); // every bit of a lane in range set
    const Int64x4 halves = inside & __builtin_shufflevector(inside, inside, 2, 3, 0, 1);
    pitchesToHzInLanes<Double4, Int64x4>(semitones, hz, x, (halves[0] & halves[1]) != 0);
}

// The same for eight pitches; for callers built for AVX-512. Built for it itself: else GCC
// takes the lanes' range test apart into scalar compares before it is inlined.
ZEMBRIK_WIDEST_BUILD [[gnu::always_inline]] inline void pitchesToHz8(const float* semitones, double* hz)
{
    Float8 pitches;
    std::memcpy(&pitches, semitones, sizeof pitches);
    const Double8 x = octavesAboveReference(__builtin_convertvector(pitches, Double8));
#if defined(__x86_64__) && defined(__GNUC__)
    // The lanes' range test as one mask: built from vectors, GCC turns it into a vector and folds it.
    const bool inRange = (_mm512_cmp_pd_mask(__m512d(x), _mm512_set1_pd(-1000.0), _CMP_GT_OQ) &
                          _mm512_cmp_pd_mask(__m512d(x), _mm512_set1_pd(1000.0), _CMP_LT_OQ)) == 0xFF;
#else
    const Int64x8 inside = (x > -1000.0) & (x < 1000.0); // every bit of a lane in range set
    const Int64x4 halves = __builtin_shufflevector(inside, inside, 0, 1, 2, 3) &
                           __builtin_shufflevector(inside, inside, 4, 5, 6, 7);
    const Int64x4 quarters = halves & __builtin_shufflevector(halves, halves, 2, 3, 0, 1);
    const bool inRange = (quarters[0] & quarters[1]) != 0;
#endif
    pitchesToHzInLanes<Double8, Int64x8>(semitones, hz, x, inRange);
}

} // namespace zembrik::dsp
