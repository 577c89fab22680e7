#include "engine/math/rng_run.h"

#include "common/vector_types.h"
#include "common/wide_build.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace zembrik::dsp {

namespace {

using Word4 = uint32_t __attribute__((vector_size(16)));
using Word8 = uint32_t __attribute__((vector_size(32)));
using Pair2 = uint64_t __attribute__((vector_size(16)));
using Pair4 = uint64_t __attribute__((vector_size(32)));

// The chains side by side: draw i + kNoiseChains is draw i times kChainStep.
constexpr size_t kNoiseChains = 32;

constexpr uint32_t rngPower(size_t exponent)
{
    uint64_t power = 1;
    for (size_t i = 0; i < exponent; ++i)
        power = power * kRngMultiplier % kRngModulus;
    return static_cast<uint32_t>(power);
}

constexpr uint32_t kChainStep = rngPower(kNoiseChains);

// 48271^(j + 1): chain j's first draw is the generator's state times it.
constexpr std::array<uint32_t, kNoiseChains> kChainStart = [] {
    std::array<uint32_t, kNoiseChains> powers{};
    for (size_t j = 0; j < kNoiseChains; ++j)
        powers[j] = rngPower(j + 1);
    return powers;
}();

// The 64-bit product of the low 32 bits of each 64-bit lane of a and b: one multiply
// instruction on x86, where a plain 64-bit multiply would take three. Not forced inline: the
// wide one may not be forced into the shared templates below, which are compiled for the
// baseline before they reach a wide caller; each build's entry flattens them all in instead.
#if defined(__x86_64__) && defined(__GNUC__)
inline Pair2 lowProducts(Pair2 a, Pair2 b)
{
    return reinterpret_cast<Pair2>(_mm_mul_epu32(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
}

ZEMBRIK_WIDE_BUILD inline Pair4 lowProducts(Pair4 a, Pair4 b)
{
    return reinterpret_cast<Pair4>(_mm256_mul_epu32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}
#else
template <typename Pairs>
inline Pairs lowProducts(Pairs a, Pairs b)
{
    return (a & 0xffffffffu) * (b & 0xffffffffu);
}
#endif

// The lanes of the two builds: four 32-bit words to a register in the baseline one, eight in
// the wide one.
struct BaselineNoiseLanes {
    using Words = Word4;
    using Pairs = Pair2;
    using Ints = Int4;
    using Floats = Float4;
};

struct WideNoiseLanes {
    using Words = Word8;
    using Pairs = Pair4;
    using Ints = Int8;
    using Floats = Float8;
};

// rngTimes(multiplier[k], state[k]) for every lane k. The even lanes multiply where they are,
// the odd ones moved down into them; each product is folded as rngTimes folds it, and its one
// subtraction is a minimum: below the modulus, folded - modulus wraps above folded.
template <typename Lanes>
[[gnu::always_inline]] inline typename Lanes::Words timesLanes(typename Lanes::Words state,
                                                              typename Lanes::Words multiplier)
{
    using Words = typename Lanes::Words;
    using Pairs = typename Lanes::Pairs;
    const Pairs evens = lowProducts(reinterpret_cast<Pairs>(state), reinterpret_cast<Pairs>(multiplier));
    const Pairs odds = lowProducts(reinterpret_cast<Pairs>(state) >> 32, reinterpret_cast<Pairs>(multiplier) >> 32);
    const Pairs foldedEvens = (evens & kRngModulus) + (evens >> 31);
    const Pairs foldedOdds = (odds & kRngModulus) + (odds >> 31);
    const Words folded = reinterpret_cast<Words>(foldedEvens | (foldedOdds << 32));
    const Words less = folded - kRngModulus;
    return less < folded ? less : folded;
}

// noiseFromDraw of every lane: the same integer, rounded to float once, the same power of two.
template <typename Lanes>
[[gnu::always_inline]] inline typename Lanes::Floats noiseOfLanes(typename Lanes::Words draws)
{
    const typename Lanes::Ints centred = reinterpret_cast<typename Lanes::Ints>(draws) - kNoiseDrawCentre;
    return __builtin_convertvector(centred, typename Lanes::Floats) * kNoiseDrawScale;
}

template <typename Lanes>
[[gnu::always_inline]] inline void drawNoiseRunBody(Rng& rng, float* out, size_t count)
{
    using Words = typename Lanes::Words;
    constexpr size_t width = sizeof(Words) / sizeof(uint32_t);
    constexpr size_t registers = kNoiseChains / width;
    if (count == 0)
        return;
    // chain[r] lane k: draw done + r width + k.
    Words chain[registers];
    for (size_t r = 0; r < registers; ++r)
        chain[r] = timesLanes<Lanes>(Words{} + rng.state, loadLanes<Words>(kChainStart.data() + r * width));
    for (size_t done = 0;; done += kNoiseChains) {
        const size_t length = std::min(kNoiseChains, count - done);
        if (length == kNoiseChains) {
            for (size_t r = 0; r < registers; ++r)
                storeLanes(out + done + r * width, noiseOfLanes<Lanes>(chain[r]));
        } else {
            float noise[kNoiseChains];
            for (size_t r = 0; r < registers; ++r)
                storeLanes(noise + r * width, noiseOfLanes<Lanes>(chain[r]));
            std::copy_n(noise, length, out + done);
        }
        if (done + length == count) {
            rng.state = chain[(length - 1) / width][(length - 1) % width];
            return;
        }
        for (Words& lanes : chain)
            lanes = timesLanes<Lanes>(lanes, Words{} + kChainStep);
    }
}

[[gnu::flatten]] void drawNoiseRunBaseline(Rng& rng, float* out, size_t count)
{
    drawNoiseRunBody<BaselineNoiseLanes>(rng, out, count);
}

[[gnu::flatten]] ZEMBRIK_WIDE_BUILD void drawNoiseRunWide(Rng& rng, float* out, size_t count)
{
    drawNoiseRunBody<WideNoiseLanes>(rng, out, count);
}

} // namespace

void drawNoiseRun(Rng& rng, float* out, size_t count)
{
    if (useWideBuild())
        drawNoiseRunWide(rng, out, count);
    else
        drawNoiseRunBaseline(rng, out, count);
}

} // namespace zembrik::dsp
