// Factory tables: low-passed saws and squares, other harmonic formulas, sparse sets and a
// hashed spectrum. Every frame is a partial list rendered by additive_cycle; build_frames
// normalises it. All values are single precision, formed in the order written.

#include "wt/factory/factory_recipes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zembrik::dsp {
namespace {

// One frame of a low-passed series: the corner c is computed once per frame, raised to at
// least harmonic 1, and harmonic k gets rolloff(k, c) times its series amplitude.
template <typename SeriesAmplitude>
Cycle low_passed_series(int harmonics, float corner, SeriesAmplitude&& amplitude)
{
    const float c = std::max(1.0f, corner);
    PartialList partials(static_cast<std::size_t>(harmonics));
    for (int k = 1; k <= harmonics; ++k)
        harmonic(partials, k).amplitude = rolloff(k, c) * amplitude(k);
    return additive_cycle(partials);
}

float saw_series(int k) { return saw_sign(k) / static_cast<float>(k); }

float square_series(int k) { return k % 2 == 1 ? 1.0f / static_cast<float>(k) : 0.0f; }

// Harmonics 1..n at 1/k, all in phase; n < 1 gives a silent cycle.
Cycle harmonic_series_cycle(int n)
{
    PartialList partials(static_cast<std::size_t>(std::max(n, 0)));
    for (int k = 1; k <= n; ++k)
        harmonic(partials, k).amplitude = 1.0f / static_cast<float>(k);
    return additive_cycle(partials);
}

float unit_clamp(float x) { return std::clamp(x, 0.0f, 1.0f); }

// ORGAN's eight stops, stop 1 first.
constexpr std::array<int, 8> kOrganStops{2, 3, 4, 6, 8, 10, 12, 16};

// GLASS's sixteen harmonics in the order they enter.
constexpr std::array<int, 16> kGlassHarmonics{1,  3,  7,  11, 13, 17, 19, 23,
                                              29, 31, 37, 41, 43, 47, 53, 59};

} // namespace

// ---- Low-passed saws and squares --------------------------------------------------------

FrameList saw_table()
{
    return build_frames(
        [](int, float t) { return low_passed_series(512, t * 500.0f + 8.0f, saw_series); });
}

FrameList soft_saw_table()
{
    return build_frames(
        [](int, float t) { return low_passed_series(512, (t * 60.0f) * t + 3.0f, saw_series); });
}

FrameList wobble_table()
{
    // The corner follows a raised cosine: 1 at both ends of the table, about 31 in the middle.
    return build_frames([](int, float t) {
        const float corner = (0.5f - std::cos(t * 6.2831855f) * 0.5f) * 30.0f + 1.0f;
        return low_passed_series(128, corner, saw_series);
    });
}

FrameList deep_table()
{
    return build_frames(
        [](int, float t) { return low_passed_series(64, t * 6.0f + 1.5f, saw_series); });
}

FrameList punch_table()
{
    // A saw whose fundamental stands at twice its saw level.
    return build_frames([](int, float t) {
        return low_passed_series(128, t * 100.0f + 4.0f,
                                 [](int k) { return k == 1 ? 2.0f : saw_series(k); });
    });
}

FrameList wide_table()
{
    // A fixed corner; harmonic k is shifted by (k^2 mod 7) / 7 of b cycles, so multiples of 7
    // always keep phase 0.
    return build_frames([](int, float t) {
        const float b = t * 0.5f;
        PartialList partials(128);
        for (int k = 1; k <= 128; ++k) {
            harmonic(partials, k).amplitude = rolloff(k, 60.0f) * saw_series(k);
            harmonic(partials, k).phase = (static_cast<float>(k * k % 7) * b) / 7.0f;
        }
        return additive_cycle(partials);
    });
}

FrameList square_table()
{
    return build_frames(
        [](int, float t) { return low_passed_series(512, t * 500.0f + 8.0f, square_series); });
}

FrameList square_bass_table()
{
    return build_frames(
        [](int, float t) { return low_passed_series(128, t * 12.0f + 1.5f, square_series); });
}

FrameList hard_table()
{
    // A low-passed square whose phases spread from 0 to fixed random values in [-1, 1) cycles.
    return build_frames([](int, float t) {
        const float c = std::max(1.0f, t * 120.0f + 6.0f);
        PartialList partials(128);
        for (int k = 1; k <= 128; ++k) {
            harmonic(partials, k).amplitude = rolloff(k, c) * square_series(k);
            harmonic(partials, k).phase = hash_signed(static_cast<uint32_t>(k), 7) * t;
        }
        return additive_cycle(partials);
    });
}

FrameList hollow_table()
{
    // A low-passed square plus even harmonics e / k that bypass the low-pass.
    return build_frames([](int, float t) {
        const float c = std::max(1.0f, t * 40.0f + 3.0f);
        const float e = t * 0.05f;
        PartialList partials(64);
        for (int k = 1; k <= 64; ++k) {
            const float kf = static_cast<float>(k);
            harmonic(partials, k).amplitude = k % 2 == 1 ? rolloff(k, c) * (1.0f / kf) : e / kf;
        }
        return additive_cycle(partials);
    });
}

FrameList breath_table()
{
    // A low-passed square over a noise floor: above harmonic 60 every harmonic gets a fixed
    // random level between 0 and n, without roll-off, and a fixed random phase.
    constexpr int kFloorStart = 60;
    return build_frames([](int, float t) {
        const float c = std::max(1.0f, t * 20.0f + 4.0f);
        const float n = t * 0.002f;
        PartialList partials(256);
        for (int k = 1; k <= 256; ++k) {
            float amplitude = rolloff(k, c) * square_series(k);
            if (k > kFloorStart) {
                const auto key = static_cast<uint32_t>(k);
                amplitude = amplitude + (hash_signed(key, 17) * 0.5f + 0.5f) * n;
                harmonic(partials, k).phase = hash_signed(key, 19);
            }
            harmonic(partials, k).amplitude = amplitude;
        }
        return additive_cycle(partials);
    });
}

// ---- Other closed formulas ----------------------------------------------------------------

FrameList saw_square_table()
{
    // Interpolates the amplitudes (not the cycles) from the saw series to the square series.
    return build_frames([](int, float t) {
        const float v = 1.0f - t;
        PartialList partials(512);
        for (int k = 1; k <= 512; ++k) {
            const float kf = static_cast<float>(k);
            harmonic(partials, k).amplitude =
                k % 2 == 1 ? (1.0f / kf) * t + (saw_sign(k) / kf) * v : (-1.0f / kf) * v;
        }
        return additive_cycle(partials);
    });
}

FrameList sweep_table()
{
    // A resonant bump, Gaussian in ln k and centred on harmonic b, over 0.01 of the saw series.
    return build_frames([](int, float t) {
        const float b = (t * 120.0f) * t + 1.0f;
        PartialList partials(256);
        for (int k = 1; k <= 256; ++k) {
            const float saw = saw_series(k);
            const float L = std::log(static_cast<float>(k) / b);
            harmonic(partials, k).amplitude = saw * 0.01f + std::exp((L * L) * -3.0f) * saw;
        }
        return additive_cycle(partials);
    });
}

FrameList saw_stack_table()
{
    // The saw plus the saw one octave up (level g1, first half of the table) and two octaves
    // up (level g2, second half).
    return build_frames([](int, float t) {
        const float e = t * 2.0f;
        const float g1 = std::min(e, 1.0f);
        const float g2 = std::max(e - 1.0f, 0.0f);
        PartialList partials(512);
        for (int k = 1; k <= 512; ++k) {
            float amplitude = saw_series(k);
            if (k % 2 == 0) {
                const int j = k / 2;
                amplitude = amplitude + (saw_sign(j) * g1) / static_cast<float>(j);
            }
            if (k % 4 == 0) {
                const int m = k / 4;
                amplitude = amplitude + (saw_sign(m) * g2) / static_cast<float>(m);
            }
            harmonic(partials, k).amplitude = amplitude;
        }
        return additive_cycle(partials);
    });
}

FrameList sub_table()
{
    return build_frames([](int, float t) {
        PartialList partials(4);
        partials[0].amplitude = 1.0f;
        partials[1].amplitude = t * 0.5f;
        partials[2].amplitude = (t * 0.15f) * t;
        return additive_cycle(partials);
    });
}

FrameList soft_table()
{
    // One more harmonic per frame, each at 1/k^2: harmonics 1..f+1.
    return build_frames([](int, float t) {
        const int n = static_cast<int>(std::trunc(t * 31.0f)) + 1;
        PartialList partials(32);
        for (int k = 1; k <= n; ++k)
            harmonic(partials, k).amplitude = 1.0f / static_cast<float>(k * k);
        return additive_cycle(partials);
    });
}

FrameList harmonics_table()
{
    // Frame f is rendered from exactly f + 1 partials.
    return build_frames([](int f, float) { return harmonic_series_cycle(f + 1); });
}

FrameList round_table()
{
    // A sine into which the odd harmonics of a triangle grow.
    return build_frames([](int, float t) {
        PartialList partials(64);
        partials[0].amplitude = 1.0f;
        for (int k = 3; k <= 64; k += 2)
            harmonic(partials, k).amplitude =
                ((triangle_sign(k) / static_cast<float>(k * k)) * 4.0f) * t;
        return additive_cycle(partials);
    });
}

// ---- Sparse harmonic sets that fade in ---------------------------------------------------

FrameList organ_table()
{
    // Eight stops enter one after another; all are at full level only in the last frame.
    return build_frames([](int, float t) {
        const float d = t * 8.0f;
        PartialList partials(16);
        partials[0].amplitude = unit_clamp(d + 1.0f);
        for (int m = 1; m <= 8; ++m)
            harmonic(partials, kOrganStops[static_cast<std::size_t>(m - 1)]).amplitude =
                unit_clamp((d - static_cast<float>(m)) + 1.0f) * 0.7f;
        return additive_cycle(partials);
    });
}

FrameList glass_table()
{
    // Sixteen mostly prime harmonics fade in one after another.
    return build_frames([](int, float t) {
        const float s = t * 15.0f;
        PartialList partials(64);
        for (std::size_t j = 0; j < kGlassHarmonics.size(); ++j) {
            const float jf = static_cast<float>(j);
            Partial& partial = harmonic(partials, kGlassHarmonics[j]);
            partial.amplitude =
                unit_clamp((s - jf) + 1.0f) / std::sqrt(static_cast<float>(kGlassHarmonics[j]));
            partial.phase = jf * 0.13f;
        }
        return additive_cycle(partials);
    });
}

FrameList shimmer_table()
{
    // Harmonics with k mod 5 = 1 or k mod 7 = 3, entering upwards as b grows.
    return build_frames([](int, float t) {
        const float b = t * 4.0f;
        PartialList partials(96);
        for (int k = 1; k <= 96; ++k) {
            const float kf = static_cast<float>(k);
            if (k % 5 == 1 || k % 7 == 3)
                harmonic(partials, k).amplitude =
                    unit_clamp((kf * -0.03125f + b) + 1.0f) / std::sqrt(kf);
            harmonic(partials, k).phase = kf * 0.2f;
        }
        return additive_cycle(partials);
    });
}

FrameList metal_table()
{
    // The odd harmonics and the multiples of 3, each at a fixed random level between 0.2 and
    // 1 of k^-0.6, under a moving corner.
    return build_frames([](int, float t) {
        const float c = std::max(1.0f, t * 90.0f + 8.0f);
        PartialList partials(96);
        for (int k = 1; k <= 96; ++k) {
            const float kf = static_cast<float>(k);
            if (k % 2 == 1 || k % 3 == 0) {
                const float level = hash_signed(static_cast<uint32_t>(k), 23) * 0.4f + 0.6f;
                harmonic(partials, k).amplitude = rolloff(k, c) * (level / std::pow(kf, 0.6f));
            }
            harmonic(partials, k).phase = kf * 0.31f;
        }
        return additive_cycle(partials);
    });
}

// ---- Hashed sparse spectrum ----------------------------------------------------------------

FrameList sparks_table()
{
    // Every frame draws its own set (about one harmonic in ten) and its own phases.
    return build_frames([](int, float t) {
        const auto m = static_cast<uint32_t>(std::trunc(t * 31.0f));
        PartialList partials(128);
        for (int k = 1; k <= 128; ++k) {
            const auto key = static_cast<uint32_t>(k);
            if (hash_signed(key, m * 3) > 0.8f)
                harmonic(partials, k).amplitude = 1.0f / std::sqrt(static_cast<float>(k));
            harmonic(partials, k).phase = hash_signed(key, m + 50);
        }
        return additive_cycle(partials);
    });
}

} // namespace zembrik::dsp
