// What the renderer works out for the voices over a run of samples before their oscillators
// run: the inputs of each sample, a lane per voice, and the buses they give.
#pragma once

#include "engine/voice_count.h"
#include "engine/osc/voice_osc_state.h"

#include <algorithm>
#include <cstddef>

namespace zembrik::dsp {

// The longest run of internal samples the voices are rendered over at once.
inline constexpr size_t kRunLength = 64;

// The inputs of the built-in oscillators of several voices over a run (VoiceOscillatorInputs,
// field by field): row k holds sample k, lane m of a row voice m. The detune, pulse, sub and
// noise levels, which every voice of a run takes alike, are one value per sample. Voice m
// sounds for the first length[m] samples; its lanes of the rows after them hold nothing of
// use.
struct OscillatorInputRows {
    size_t length[voiceCount] = {};
    alignas(64) double frequencyHz[kRunLength][voiceCount] = {};
    alignas(32) float bloom[kRunLength][voiceCount] = {};
    alignas(32) float extraSpreadCents[kRunLength][voiceCount] = {};
    alignas(32) float detuneCents[kRunLength] = {};
    alignas(32) float pulse[kRunLength] = {};
    alignas(32) float sub[kRunLength] = {};
    alignas(32) float noise[kRunLength] = {};
    alignas(32) float noiseLeft[kRunLength][voiceCount] = {}; // the noise draws
    alignas(32) float noiseRight[kRunLength][voiceCount] = {};
    alignas(32) float velocityGain[kRunLength][voiceCount] = {};
};

// Voice m's inputs at sample k, and back.
inline VoiceOscillatorInputs inputsAt(const OscillatorInputRows& rows, size_t k, int m)
{
    VoiceOscillatorInputs in;
    in.frequencyHz = rows.frequencyHz[k][m];
    in.bloom = rows.bloom[k][m];
    in.extraSpreadCents = rows.extraSpreadCents[k][m];
    in.detuneCents = rows.detuneCents[k];
    in.pulse = rows.pulse[k];
    in.sub = rows.sub[k];
    in.noise = rows.noise[k];
    in.noiseDraw = {rows.noiseLeft[k][m], rows.noiseRight[k][m]};
    in.velocityGain = rows.velocityGain[k][m];
    return in;
}

// The levels every voice takes alike are those of the last voice set at sample k.
inline void setInputsAt(OscillatorInputRows& rows, size_t k, int m, const VoiceOscillatorInputs& in)
{
    rows.frequencyHz[k][m] = in.frequencyHz;
    rows.bloom[k][m] = in.bloom;
    rows.extraSpreadCents[k][m] = in.extraSpreadCents;
    rows.detuneCents[k] = in.detuneCents;
    rows.pulse[k] = in.pulse;
    rows.sub[k] = in.sub;
    rows.noise[k] = in.noise;
    rows.noiseLeft[k][m] = in.noiseDraw.left;
    rows.noiseRight[k][m] = in.noiseDraw.right;
    rows.velocityGain[k][m] = in.velocityGain;
}

// One voice of those whose oscillators run side by side, as a record per sample: its built-in
// oscillator's state, and its inputs over the samples it sounds.
struct OscillatorLane {
    VoiceOscillatorState* state;
    const VoiceOscillatorInputs* in; // in[0 .. length)
    size_t length;                   // at most the run's count
};

// The rows of voices[0 .. voiceTotal) over samples first .. first + count - 1 of their records
// (count at most kRunLength): lane m for voices[m].
inline void rowsOf(const OscillatorLane* voices, int voiceTotal, size_t first, size_t count, OscillatorInputRows& rows)
{
    for (int m = 0; m < voiceTotal; ++m) {
        rows.length[m] = voices[m].length > first ? std::min(voices[m].length - first, count) : 0;
        for (size_t k = 0; k < rows.length[m]; ++k)
            setInputsAt(rows, k, m, voices[m].in[first + k]);
    }
}

// One sample of a stereo bus of every voice, a lane per voice: the form in which the saw
// stacks give their samples and the voice filters take them.
struct StereoLanes {
    alignas(32) float left[voiceCount];
    alignas(32) float right[voiceCount];
};

// The oscillators of voices[0 .. voiceTotal) over count samples from their records: the
// records as rows a run of at most kRunLength samples at a time, each run handed to
// render(states, rows, length, out) with the voices' states by lane.
template <typename Render>
void renderFromRecords(const OscillatorLane* voices, int voiceTotal, size_t count, StereoLanes* out, Render render)
{
    VoiceOscillatorState* states[voiceCount] = {};
    for (int m = 0; m < voiceTotal; ++m)
        states[m] = voices[m].state;
    OscillatorInputRows rows;
    for (size_t done = 0; done < count; done += kRunLength) {
        const size_t length = std::min(kRunLength, count - done);
        rowsOf(voices, voiceTotal, done, length, rows);
        render(states, rows, length, out + done);
    }
}

} // namespace zembrik::dsp
