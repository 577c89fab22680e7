// The building blocks every factory table is made of: frame positions, partial lists and
// their rendering, peak normalisation, the low-pass weight, the formant weights, the basic
// cycles and the 32-frame loop. All arithmetic is single precision in the order written here,
// so that a table comes out the same on every call and every machine.
#pragma once

#include "wt/factory/factory_hash.h"
#include "wt/fft.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace zembrik::dsp {

inline constexpr int kFactoryFrames = 32;  // frames in every factory table

using Cycle = std::vector<float>;      // kCycleLength samples, sample n at phase n / 2048
using FrameList = std::vector<Cycle>;  // a table's frames in order

// One harmonic of a partial list. Entry i of a list is harmonic k = i + 1.
struct Partial {
    float amplitude = 0.0f;
    float phase = 0.0f;  // in cycles: 1.0 is one whole period
};

using PartialList = std::vector<Partial>;

// The entry of harmonic k (k >= 1) in a partial list.
inline Partial& harmonic(PartialList& partials, int k) { return partials[static_cast<std::size_t>(k - 1)]; }

// Frame f's position t = f / 31 along the table: 0 at frame 0, 1 at frame 31.
inline float factory_frame_position(int f) { return static_cast<float>(f) / 31.0f; }

// Saw sign s_k: +1 for odd k, -1 for even k.
inline float saw_sign(int k) { return k % 2 == 1 ? 1.0f : -1.0f; }

// Triangle sign q_k (odd k only): +1 when k mod 4 = 1, -1 when k mod 4 = 3.
inline float triangle_sign(int k) { return k % 4 == 1 ? 1.0f : -1.0f; }

// Sums the partials into one cycle, each sample over ascending k. A partial of amplitude
// exactly 0 is skipped; a NaN amplitude is not. The sum is not normalised.
Cycle additive_cycle(std::span<const Partial> partials);

// Divides every sample by the largest magnitude (at least 0.000001; NaN samples are not
// counted), so a cycle ends with a peak of exactly 1 and a silent cycle stays silent.
void normalize_peak(std::span<float> cycle);

// Low-pass weight of harmonic k at corner harmonic c: 1 / ((k/c)^2 + 1), in (0, 1].
float rolloff(int k, float c);

// Gain at frequency x (Hz) of a formant centred on F (Hz): a Gaussian bell whose width
// 0.1 * F + 80 Hz grows with the centre; 1 at the centre.
float formant_gain(float x, float F);

// Amplitude of harmonic k of a 110 Hz voice (at 110 * k Hz) under three formants weighted
// 1, 0.6 and 0.3, with a floor of 0.02 / k between them.
float formant_amplitude(int k, float F1, float F2, float F3);

// The basic cycles, none of them normalised: one sine period, and the 512-harmonic series of
// a saw, a square and a pulse of duty w (without its mean).
Cycle sine_cycle();
Cycle saw_cycle();
Cycle square_cycle();
Cycle pulse_cycle(float w);

// The morph of cycle a towards cycle b by fraction x: (b[n] - a[n]) * x + a[n].
Cycle interpolate_cycles(const Cycle& a, const Cycle& b, float x);

enum class FramePeak {
    normalize,  // each frame ends with normalize_peak (nearly every table)
    asBuilt,    // the frames stay as built (crossfades of already normalised cycles)
};

// Builds a table's 32 frames in order: frame f = buildFrame(f, t) with t the frame position,
// then normalize_peak unless `peak` says otherwise. Frames are independent of each other.
template <typename BuildFrame>
FrameList build_frames(BuildFrame&& buildFrame, FramePeak peak = FramePeak::normalize)
{
    FrameList frames;
    frames.reserve(kFactoryFrames);
    for (int f = 0; f < kFactoryFrames; ++f) {
        Cycle cycle = buildFrame(f, factory_frame_position(f));
        if (peak == FramePeak::normalize)
            normalize_peak(cycle);
        frames.push_back(std::move(cycle));
    }
    return frames;
}

} // namespace zembrik::dsp
