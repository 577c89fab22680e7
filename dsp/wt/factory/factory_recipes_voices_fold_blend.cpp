// Factory tables: the formant voices, SINE FOLD and BLEND.
//
// A formant voice treats harmonic k as 110 * k Hz of a 110 Hz voice and weights it by three
// resonances whose centres (F1, F2, F3 in Hz) move across the table; SINE FOLD and BLEND are
// made sample by sample from whole cycles.

#include "wt/factory/factory_recipes.h"
#include "common/math_constants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zembrik::dsp {
namespace {

constexpr int kVoiceHarmonics = 200;    // partials of every formant voice but WHISPER
constexpr int kWhisperHarmonics = 300;
constexpr int kWhisperPlainPhases = 40;  // WHISPER's harmonics up to here keep phase 0
constexpr float kCycleStep = 1.0f / 2048.0f;  // 2^-11: one sample as a fraction of the cycle

struct Formants {
    float f1 = 0.0f;  // Hz
    float f2 = 0.0f;
    float f3 = 0.0f;
};

// One frame of a voice whose harmonics 1..count all sit at phase 0.
Cycle plain_voice(Formants centres, int count)
{
    PartialList partials(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k)
        harmonic(partials, k).amplitude = formant_amplitude(k, centres.f1, centres.f2, centres.f3);
    return additive_cycle(partials);
}

// The rows of formant centres VOWELS walks through, in order.
constexpr std::array<Formants, 5> kVowelRows{{
    {800.0f, 1150.0f, 2900.0f},
    {400.0f, 1600.0f, 2700.0f},
    {350.0f, 1700.0f, 2700.0f},
    {450.0f, 800.0f, 2830.0f},
    {325.0f, 700.0f, 2530.0f},
}};

// The formants of VOWELS at frame f: four straight segments between the five rows, so that
// frame 0 is row 0 and frame 31 is row 4.
Formants vowel_formants(int f)
{
    const float q = (static_cast<float>(f) / 31.0f) * 4.0f;
    const auto i = static_cast<std::size_t>(std::min(static_cast<int>(q), 3));
    const float u = q - static_cast<float>(i);
    const Formants& a = kVowelRows[i];
    const Formants& b = kVowelRows[i + 1];
    return {(b.f1 - a.f1) * u + a.f1, (b.f2 - a.f2) * u + a.f2, (b.f3 - a.f3) * u + a.f3};
}

} // namespace

FrameList choir_table()
{
    return build_frames([](int, float t) {
        const float f1 = t * -200.0f + 700.0f;
        const float f2 = t * -200.0f + 1100.0f;
        const float f3 = t * -100.0f + 2600.0f;
        PartialList partials(kVoiceHarmonics);
        for (int k = 1; k <= kVoiceHarmonics; ++k) {
            // The whole amplitude, floor term included, goes through a fixed low-pass; the
            // small phase spread is the same in every frame.
            harmonic(partials, k).amplitude = formant_amplitude(k, f1, f2, f3) * rolloff(k, 30.0f);
            harmonic(partials, k).phase = hash_signed(static_cast<uint32_t>(k), 3) * 0.05f;
        }
        return additive_cycle(partials);
    });
}

FrameList whisper_table()
{
    return build_frames([](int, float t) {
        const float f1 = t * -450.0f + 800.0f;
        const float f2 = t * 550.0f + 1150.0f;
        const float f3 = t * -200.0f + 2900.0f;
        PartialList partials(kWhisperHarmonics);
        for (int k = 1; k <= kWhisperHarmonics; ++k) {
            const auto hashK = static_cast<uint32_t>(k);
            // Breath: a random level up to k * 0.004 / 300, without roll-off, the same in
            // every frame.
            const float breath = (hash_signed(hashK, 11) * 0.5f + 0.5f) *
                                 ((static_cast<float>(k) * 0.004f) / 300.0f);
            harmonic(partials, k).amplitude = breath + formant_amplitude(k, f1, f2, f3);
            harmonic(partials, k).phase = k > kWhisperPlainPhases ? hash_signed(hashK, 5) : 0.0f;
        }
        return additive_cycle(partials);
    });
}

FrameList throat_table()
{
    return build_frames([](int, float t) {
        return plain_voice({t * 150.0f + 250.0f, t * 300.0f + 600.0f, t * 100.0f + 2300.0f},
                           kVoiceHarmonics);
    });
}

FrameList ee_oh_table()
{
    return build_frames([](int, float t) {
        return plain_voice({t * 100.0f + 350.0f, t * -900.0f + 1700.0f, t * 130.0f + 2700.0f},
                           kVoiceHarmonics);
    });
}

// Starts and ends on the first and last VOWELS rows, so its frames 0 and 31 equal theirs.
FrameList ah_oo_table()
{
    return build_frames([](int, float t) {
        return plain_voice({t * -475.0f + 800.0f, t * -450.0f + 1150.0f, t * -370.0f + 2900.0f},
                           kVoiceHarmonics);
    });
}

FrameList vowels_table()
{
    return build_frames([](int f, float) { return plain_voice(vowel_formants(f), kVoiceHarmonics); });
}

FrameList sine_fold_table()
{
    return build_frames([](int f, float) {
        // Drive from pi/2 at frame 0 (one unfolded swing) to 7 pi/2 at frame 31.
        const float drive = (static_cast<float>(f * 6) / 31.0f + 1.0f) * kHalfPiFloat;
        Cycle cycle(kCycleLength);
        for (std::size_t n = 0; n < kCycleLength; ++n) {
            const float x = std::sin((static_cast<float>(n) * kTwoPiFloat) * kCycleStep);
            cycle[n] = std::sin(x * drive);
        }
        return cycle;
    });
}

// Sine to saw over frames 0..15, saw to square over frames 16..31. The three cycles are built
// once; the crossfades of already normalised cycles are left as they are, so the peak dips
// in the middle of the sine-to-saw half.
FrameList blend_table()
{
    const Cycle sine = sine_cycle();
    Cycle saw = saw_cycle();
    normalize_peak(saw);
    Cycle square = square_cycle();
    normalize_peak(square);
    return build_frames(
        [&](int f, float) {
            const float c = static_cast<float>(f * 2) / 31.0f;
            return c < 1.0f ? interpolate_cycles(sine, saw, c)
                            : interpolate_cycles(saw, square, c - 1.0f);
        },
        FramePeak::asBuilt);
}

} // namespace zembrik::dsp
