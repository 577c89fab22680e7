// The voices over a run of internal samples: pitch, built-in and wavetable oscillators, voice
// filter, envelopes and gains, put together. The engine's block loop (render.cpp) prepares
// what stays fixed over a call and, for each sample of a run, what all voices share; then
// renderVoiceRun renders each voice over the whole run before the next.
#pragma once

#include "engine/arp/arpeggiator.h"
#include "engine/display_state.h"
#include "engine/planner/note_effects.h"
#include "engine/math/rng.h"
#include "engine/saw/saw.h"
#include "engine/math/sine_table.h"
#include "engine/voice/voices.h"
#include "engine/voice/voice_filter.h"
#include "engine/osc/voice_osc.h"
#include "engine/voice/voice_run.h"
#include "engine/wavetable/wavetable_osc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zembrik::dsp {

// What stays fixed over one render call.
struct RenderCallSetup {
    double rate = 48000.0;           // internal rate, Hz
    BuiltinOscillatorSetup builtin;
    WavetableCallSetup wavetable;
    float fenvStep = 0.0f;           // filter envelope rise per sample (3 ms)
    float fenvDecayMul = 1.0f;       // filter envelope fall per sample (to 1 % in filterEnvDecay)
    float gainFall = 1.0f;           // 4 ms fall of the smoothed gain
    float gainCoef = 0.0f;           // per-sample slide of the velocity gain to its target (20 ms)
    float fadeMin = 0.001f;          // shortest fade-in, seconds
    float attack = 0.0f;             // the call's attack setting, seconds
    float detune = 0.0f;             // the call's detune, cents (not smoothed)
    int32_t filterType = filterLowPass;
    NoteEffectsSetup noteEffects;
    bool arpOn = false;
    bool engineIsSource = true;
};

// What all voices share in one sample.
struct RenderSampleInputs {
    float pitchOffset = 0.0f;        // bend and vibratos, semitones
    float detune = 0.0f;             // smoothed values
    float pulse = 0.0f;
    float filterEnv = 0.0f;
    float sub = 0.0f;
    float noise = 0.0f;
    float wash = 0.0f;
    float logCutoff = 12.6f;         // log2 Hz, with the filter vibrato added
    float damping = 1.0f / 0.55f;
    float filterOutputGain = 1.0f;   // 1 - 0.45 r^2
    bool updateFilter = true;        // recompute coefficients this sample
    float notePulse = 1.0f;          // the note volume pulse 0..1 of this sample
    float oscRamp = 1.0f;            // progress through the call: 1/n at the first sample, 1 at the last
    float arpGain[voiceCount] = {1, 1, 1, 1, 1, 1, 1, 1}; // each voice's arpeggiator gain (arpVoiceGain)
};

// What a run works in besides the voices: what they share in each sample, each voice's values
// and buses over the run, a lane per voice, and each voice's wavetable oscillators' inputs and
// outputs, a row of samples per voice. The engine holds one, made with it, and this one holds
// another for the control steps of a run's samples after a voice snapshot.
struct VoiceRunBuffers {
    RenderSampleInputs shared[kRunLength]; // what all voices share in each sample
    OscillatorInputRows inputs;            // what each voice's built-in oscillator takes; length: its samples
    alignas(32) float semitones[kRunLength][voiceCount] = {}; // each voice's sounding pitch
    alignas(32) float filterEnv[kRunLength][voiceCount] = {}; // each voice's filter envelope after its step
    WavetableVoiceInputs tableIn[voiceCount][kRunLength];
    WavetableBuses tableOut[voiceCount][kRunLength];
    StereoLanes filtered[kRunLength] = {}; // each voice's oscillators into its filter
    StereoLanes direct[kRunLength] = {};   // and past it
    alignas(32) float scale[kRunLength][voiceCount] = {}; // each voice's output gain
    std::unique_ptr<VoiceRunBuffers> afterSnapshot;

    VoiceRunBuffers() : afterSnapshot(new VoiceRunBuffers(nullptr)) {}

private:
    explicit VoiceRunBuffers(std::nullptr_t) {}
};

struct WavetableSwitches;

// What the voices' render works on besides the call's set-up and the run's inputs: the voices,
// with each one's last filter coefficients and its part in the wavetable switches; the buffers a
// run works in; the generator the noise is drawn from; and the display values the voices write
// (the detune shown, the largest gain steps). The built-in oscillators' tables and the note
// effects' ranks are read only.
struct VoiceRenderPieces {
    Voices& voices;
    VoiceFilterMemo (&filterMemo)[voiceCount];
    WavetableSwitches& switches;
    VoiceRunBuffers& buffers;
    Rng& rng;
    DisplayState& display;
    const SawTables& saw;
    const SineTable& sine;
    const NoteRanks& ranks;
};

// A voice's arpeggiator gain in a sample: its level, raised by the step compensation while the
// arpeggiator plays so that a short step reaches full level, never above 1.
inline float arpVoiceGain(const Arpeggiator& arp, int v, bool arpOn)
{
    return arpOn ? std::min(arp.level[v] * arp.compensation, 1.0f) : arp.level[v];
}

// Renders every voice active at the run's start over in[0 .. count) (count <= kRunLength)
// and adds their sum (across the voices in a fixed order) into left and right [0 .. count). A voice whose
// envelope ends is ended after its last sample (active and gate cleared, level zeroed).
// Gives, for each sample, the voices that were active before it (one bit per voice). When a
// voice snapshot follows sample shownAfter inside the run (shownAfter + 1 < count), gives each
// voice as it was then in shown[0 .. voiceCount).
void renderVoiceRun(const VoiceRenderPieces& pieces, const RenderCallSetup& call, const RenderSampleInputs* in,
                    size_t count, float* left, float* right, uint8_t* activeBefore, size_t shownAfter = kRunLength,
                    ShownVoice* shown = nullptr);

} // namespace zembrik::dsp
