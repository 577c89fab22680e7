// Factory tables: harmonic formulas, hashed partials, morphs of the basic cycles and
// per-sample waveshapes.
//
// Every value is single precision and formed in the order written, so that a table is the
// same on every call and every machine. Frame values come from the frame position t (or the
// frame number f) and are computed once per frame.

#include "wt/factory/factory_recipes.h"
#include "common/math_constants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zembrik::dsp {
namespace {

constexpr float kCycleStep = 1.0f / 2048.0f;  // 2^-11: one sample as a fraction of the cycle

float inverse_sqrt(int k) { return 1.0f / std::sqrt(static_cast<float>(k)); }

// One cycle of a waveshape evaluated directly at every sample, at x = n / 2048. There is no
// partial list behind it and hence no band limit.
template <typename Shape>
Cycle waveshape_cycle(Shape shape)
{
    Cycle cycle(kCycleLength);
    for (std::size_t n = 0; n < kCycleLength; ++n)
        cycle[n] = shape(static_cast<float>(n) * kCycleStep);
    return cycle;
}

// A rising ramp from -1 to 1 over each unit of y.
float saw(float y) { return 2.0f * (y - std::floor(y)) - 1.0f; }

// A sine quantised to `levels` steps over its range -1..1, halves rounded away from zero.
float quantized_sine(float x, float levels)
{
    return std::round((std::sin(x * kTwoPiFloat) * levels) * 0.5f) / (levels * 0.5f);
}

// The sine's phase bent by a power curve of exponent e, mirrored about the middle of the
// cycle so that the phase still runs from 0 to 1.
float bent_phase(float x, float e)
{
    if (x < 0.5f)
        return std::pow(2.0f * x, e) * 0.5f;
    return std::pow((1.0f - x) * 2.0f, e) * (-0.5f) + 1.0f;
}

// Reflects y back into -1..1 at its edges, as often as needed (at most 64 reflections).
float fold(float y)
{
    for (int i = 0; i < 64 && (y > 1.0f || y < -1.0f); ++i)
        y = y > 1.0f ? 2.0f - y : -2.0f - y;
    return y;
}

// The triangle series q_k / k^2 over odd k, the shape between the sine and the saw of SHAPES.
Cycle triangle_series_cycle()
{
    PartialList partials(512);
    for (int k = 1; k <= 512; k += 2) {
        const auto kf = static_cast<float>(k);
        harmonic(partials, k).amplitude = triangle_sign(k) / (kf * kf);
    }
    return additive_cycle(partials);
}

Cycle normalized(Cycle cycle)
{
    normalize_peak(cycle);
    return cycle;
}

} // namespace

// ---- Harmonic recipes ---------------------------------------------------------------------

FrameList sine_table()
{
    return build_frames([](int, float) { return sine_cycle(); });
}

// The saw plus a saw three times higher whose level grows from 0 to 2.
FrameList third_table()
{
    return build_frames([](int, float t) {
        const float u = t * 2.0f;
        PartialList partials(512);
        for (int k = 1; k <= 512; ++k) {
            float amplitude = saw_sign(k) / static_cast<float>(k);
            if (k % 3 == 0) {
                const int m = k / 3;
                amplitude = amplitude + (saw_sign(m) / static_cast<float>(m)) * u;
            }
            harmonic(partials, k).amplitude = amplitude;
        }
        return additive_cycle(partials);
    });
}

// Amplitudes move from a triangle at three times its usual level to a saw.
FrameList tri_saw_table()
{
    return build_frames([](int, float t) {
        const float v = 1.0f - t;
        PartialList partials(512);
        for (int k = 1; k <= 512; ++k) {
            const auto kf = static_cast<float>(k);
            const float sawPart = (saw_sign(k) / kf) * t;
            harmonic(partials, k).amplitude =
                k % 2 == 1 ? sawPart + ((triangle_sign(k) / (kf * kf)) * 3.0f) * v : sawPart;
        }
        return additive_cycle(partials);
    });
}

// A triangle under a low-pass opening from harmonic 8 to harmonic 508.
FrameList triangle_table()
{
    return build_frames([](int, float t) {
        const float c = std::max(1.0f, t * 500.0f + 8.0f);
        PartialList partials(512);
        for (int k = 1; k <= 512; k += 2) {
            const auto kf = static_cast<float>(k);
            harmonic(partials, k).amplitude = rolloff(k, c) * triangle_sign(k) / (kf * kf);
        }
        return additive_cycle(partials);
    });
}

// The saw with harmonics from the 40th up lifted by up to 4 (the lift rises with k below it).
FrameList bright_saw_table()
{
    return build_frames([](int, float t) {
        const float u = t * 3.0f;
        PartialList partials(512);
        for (int k = 1; k <= 512; ++k) {
            const auto kf = static_cast<float>(k);
            const float lift = std::min(kf / 40.0f, 1.0f) * u + 1.0f;
            harmonic(partials, k).amplitude = lift * (saw_sign(k) / kf);
        }
        return additive_cycle(partials);
    });
}

// A square under a low-pass whose corner rises from harmonic 2 to 42 along a square law.
FrameList warm_square_table()
{
    return build_frames([](int, float t) {
        const float w = std::max(1.0f, (t * 40.0f) * t + 2.0f);
        PartialList partials(512);
        for (int k = 1; k <= 512; k += 2)
            harmonic(partials, k).amplitude = rolloff(k, w) * (1.0f / static_cast<float>(k));
        return additive_cycle(partials);
    });
}

// The saw's magnitudes with each harmonic delayed by a phase growing with k^2.
FrameList disperse_table()
{
    return build_frames([](int, float t) {
        const float d = t * 0.002f;
        PartialList partials(256);
        for (int k = 1; k <= 256; ++k) {
            harmonic(partials, k).amplitude = saw_sign(k) / static_cast<float>(k);
            harmonic(partials, k).phase = static_cast<float>(k * k) * d;
        }
        return additive_cycle(partials);
    });
}

// The fundamental plus the multiples of c (1 at frame 0 up to 11 at frame 31) at 1 / sqrt(k).
FrameList modem_table()
{
    return build_frames([](int, float t) {
        const int c = static_cast<int>(std::trunc(t * 10.0f)) + 1;
        PartialList partials(64);
        for (int k = 1; k <= 64; ++k) {
            if (k == 1)
                harmonic(partials, k).amplitude = 1.0f;
            else if (k % c == 0)
                harmonic(partials, k).amplitude = inverse_sqrt(k);
            harmonic(partials, k).phase = static_cast<float>(k) * 0.37f;
        }
        return additive_cycle(partials);
    });
}

// Eight bell partials; the fundamental sounds from the start and each further one fades in
// over one eighth of the table.
FrameList bell_table()
{
    static constexpr std::array<int, 8> kBellHarmonics{1, 3, 5, 8, 12, 17, 23, 31};
    return build_frames([](int, float t) {
        const float b = t * 8.0f;
        PartialList partials(64);
        for (std::size_t j = 0; j < kBellHarmonics.size(); ++j) {
            const int k = kBellHarmonics[j];
            const float fade = std::clamp(b - static_cast<float>(j) + 1.0f, 0.0f, 1.0f);
            harmonic(partials, k).amplitude = fade / std::sqrt(static_cast<float>(k));
        }
        return additive_cycle(partials);
    });
}

// A hummed vowel on a 110 Hz voice: formants rising slightly, low-pass from harmonic 10 to 30.
FrameList hum_table()
{
    return build_frames([](int, float t) {
        const float F1 = t * 50.0f + 250.0f;    // Hz
        const float F2 = t * 200.0f + 1000.0f;  // Hz
        const float F3 = t * 200.0f + 2200.0f;  // Hz
        const float c = std::max(1.0f, t * 20.0f + 10.0f);
        PartialList partials(200);
        for (int k = 1; k <= 200; ++k)
            harmonic(partials, k).amplitude = formant_amplitude(k, F1, F2, F3) * rolloff(k, c);
        return additive_cycle(partials);
    });
}

// ---- Hashed partials ----------------------------------------------------------------------

// Each frame draws new amplitudes between 0.3 / sqrt(k) and 1 / sqrt(k) and new phases.
FrameList air_table()
{
    return build_frames([](int f, float) {
        const auto amplitudeSeed = static_cast<uint32_t>(f + 11);
        const auto phaseSeed = static_cast<uint32_t>(f + 99);
        PartialList partials(256);
        for (int k = 1; k <= 256; ++k) {
            const auto hk = static_cast<uint32_t>(k);
            harmonic(partials, k).amplitude = (hash_unit(hk, amplitudeSeed) * 0.7f + 0.3f) /
                                        std::sqrt(static_cast<float>(k));
            harmonic(partials, k).phase = hash_unit(hk, phaseSeed);
        }
        return additive_cycle(partials);
    });
}

// Odd harmonics whose spectrum flattens (1/k^1.4 to 1/k^0.5) while the phases spread from 0
// to their full random values.
FrameList digital_table()
{
    return build_frames([](int, float t) {
        const float e = t * (-0.9f) + 1.4f;
        PartialList partials(128);
        for (int k = 1; k <= 128; k += 2) {
            const float inverse = 1.0f / static_cast<float>(k);
            harmonic(partials, k).amplitude = std::pow(inverse, e);
            harmonic(partials, k).phase = hash_unit(static_cast<uint32_t>(k), 3) * t;
        }
        return additive_cycle(partials);
    });
}

// Glides through eight random spectra (seeds 0 to 7), reaching seed 7 at frame 31.
FrameList random_table()
{
    return build_frames([](int, float t) {
        const float x = t * 7.0f;
        const float m = std::trunc(x);
        const float d = x - m;
        const auto seed = static_cast<uint32_t>(m);
        PartialList partials(64);
        for (int k = 1; k <= 64; ++k) {
            const auto hk = static_cast<uint32_t>(k);
            const float ua = 0.5f * hash_signed(hk, seed) + 0.5f;
            const float ub = 0.5f * hash_signed(hk, seed + 1) + 0.5f;
            harmonic(partials, k).amplitude = ((ub - ua) * d + ua) / std::sqrt(static_cast<float>(k));
        }
        return additive_cycle(partials);
    });
}

// Every frame an unrelated random spectrum falling as 1 / k^0.3, phases in -1..1 cycles.
FrameList noise_table()
{
    return build_frames([](int, float t) {
        const auto seed = static_cast<uint32_t>(std::trunc(t * 31.0f));  // the frame number
        PartialList partials(256);
        for (int k = 1; k <= 256; ++k) {
            const auto hk = static_cast<uint32_t>(k);
            harmonic(partials, k).amplitude =
                (0.5f * hash_signed(hk, seed) + 0.5f) / std::pow(static_cast<float>(k), 0.3f);
            harmonic(partials, k).phase = hash_signed(hk + 300, seed);
        }
        return additive_cycle(partials);
    });
}

// ---- Morphs of the basic cycles -----------------------------------------------------------

// A pulse whose duty widens from 0.04 to 0.5.
FrameList pulse_table()
{
    return build_frames([](int f, float) {
        const float w = (static_cast<float>(f) * 0.46f) / 31.0f + 0.04f;
        return pulse_cycle(w);
    });
}

// Sine, triangle, saw, square and a pulse of duty 0.15, crossfaded in that order. The shapes
// are already at peak 1 (the sine by itself), so the crossfades are kept as they come and may
// peak below 1 between two shapes.
FrameList shapes_table()
{
    const std::array<Cycle, 5> shapes{
        sine_cycle(),
        normalized(triangle_series_cycle()),
        normalized(saw_cycle()),
        normalized(square_cycle()),
        normalized(pulse_cycle(0.15f)),
    };
    return build_frames(
        [&shapes](int, float t) {
            const float x = t * 4.0f;
            const auto i = static_cast<std::size_t>(std::min(static_cast<int>(std::trunc(x)), 3));
            return interpolate_cycles(shapes[i], shapes[i + 1], x - static_cast<float>(i));
        },
        FramePeak::asBuilt);
}

// ---- Per-sample waveshapes ----------------------------------------------------------------

// The fundamental times a cosine at 1 to 8 times its frequency.
FrameList ring_table()
{
    return build_frames([](int, float t) {
        const float m = std::floor(t * 7.0f);
        const float r = (m + 1.0f) * kTwoPiFloat;
        return waveshape_cycle(
            [r](float x) { return std::sin(x * kTwoPiFloat) * std::sin(x * r + kHalfPiFloat); });
    });
}

// A saw minus a copy shifted by d: a rectangle whose width d shrinks from 0.52 to 0.02.
FrameList comb_table()
{
    return build_frames([](int f, float) {
        const float d = (1.0f - static_cast<float>(f) / 31.0f) * 0.5f + 0.02f;
        return waveshape_cycle([d](float x) { return saw(x) - saw(x + d); });
    });
}

// A sine quantised to 2 up to 256 levels, doubling every 4.4 frames.
FrameList bits_table()
{
    return build_frames([](int, float t) {
        const float levels = std::exp2(t * 7.0f + 1.0f);
        return waveshape_cycle([levels](float x) { return quantized_sine(x, levels); });
    });
}

// A sine quantised to 2 up to 64 levels along a square law.
FrameList stairs_table()
{
    return build_frames([](int, float t) {
        const float levels = (t * t) * 62.0f + 2.0f;
        return waveshape_cycle([levels](float x) { return quantized_sine(x, levels); });
    });
}

// A sine at 1 to 6 periods per cycle under a raised-cosine window, so every frame starts at 0.
FrameList sync_table()
{
    return build_frames([](int, float t) {
        const float r = (t * 5.0f + 1.0f) * kTwoPiFloat;
        return waveshape_cycle([r](float x) {
            return (0.5f - std::cos(x * kTwoPiFloat) * 0.5f) * std::sin(r * x);
        });
    });
}

// A saw plus a copy shifted by 0.02 up to 0.48 of a cycle.
FrameList reese_table()
{
    return build_frames([](int, float t) {
        const float d = t * 0.46f;
        return waveshape_cycle([d](float x) { return saw((x + 0.02f) + d) + saw(x); });
    });
}

// A mixture of two sines driven through a sine, the drive rising fivefold.
FrameList growl_table()
{
    return build_frames([](int, float t) {
        const float g = (t * 5.0f + 1.0f) * kHalfPiFloat;
        return waveshape_cycle([g](float x) {
            return std::sin((std::sin(x * kFourPiFloat) * 0.3f + std::sin(x * kTwoPiFloat)) * g);
        });
    });
}

// A sine whose phase is bent by a power curve with exponent 1 (a plain sine) up to 7.
FrameList phase_dist_table()
{
    return build_frames([](int, float t) {
        const float e = t * 6.0f + 1.0f;
        return waveshape_cycle([e](float x) { return std::sin(bent_phase(x, e) * kTwoPiFloat); });
    });
}

// A sine driven from 1 to 3.5 and folded back into -1..1.
FrameList fold_bass_table()
{
    return build_frames([](int, float t) {
        const float g = t * 2.5f + 1.0f;
        return waveshape_cycle([g](float x) { return fold(std::sin(x * kTwoPiFloat) * g); });
    });
}

} // namespace zembrik::dsp
