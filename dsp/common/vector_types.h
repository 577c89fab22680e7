// The vector types the DSP code works in several lanes at a time (GCC vector extensions).
// Every lane goes through the steps a lone value would, with the same rounding. The 16-byte
// types are one SSE register on baseline x86-64; the 32-byte ones are one AVX register in the
// wide build (wide_build.h) and a pair of SSE registers otherwise. Functions that take or
// return 32-byte vectors are inlined into their callers, so the calling convention for them
// (which differs between the builds) is never used. The 64-byte types are one AVX-512 register,
// used only inside functions of the AVX-512 build.
#pragma once

#include <cstdint>
#include <cstring>

namespace zembrik::dsp {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Double2 = double __attribute__((vector_size(16)));
using Int64x2 = int64_t __attribute__((vector_size(16)));

using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));
using Double4 = double __attribute__((vector_size(32)));
using Int64x4 = int64_t __attribute__((vector_size(32)));

using Float16 = float __attribute__((vector_size(64)));
using Double8 = double __attribute__((vector_size(64)));
using Int64x8 = int64_t __attribute__((vector_size(64)));

// A vector from the scalars at p, and back, at any alignment.
template <typename Vector, typename Scalar>
[[gnu::always_inline]] inline Vector loadLanes(const Scalar* p)
{
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename Scalar, typename Vector>
[[gnu::always_inline]] inline void storeLanes(Scalar* p, Vector v)
{
    std::memcpy(p, &v, sizeof v);
}

// Whether any lane of a comparison's mask is set.
[[gnu::always_inline]] inline bool anyLane(Int4 mask)
{
    uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

} // namespace zembrik::dsp
