// The engine's flat functions: argument checks and null handles, then the engine itself.
#include "zembrik_dsp.h"

#include "common/block_checks.h"
#include "common/clamps.h"
#include "engine/engine_handle.h"
#include "common/new_object.h"
#include "common/subnormals_flushed.h"

using zembrik::dsp::UiRingWriter;

namespace {

// Voice queries read voice 0 for an index below 1, else voice (index & 7).
int voiceIndex(int voice) { return voice < 1 ? 0 : (voice & 7); }

} // namespace

extern "C" {

// The handle comes back as the flat interface's Engine type, so engine_free deletes it as that
// same derived type.
Engine* engine_new(void) { return zembrik::dsp::newObject<::Engine>(); }

void engine_free(Engine* engine) { delete engine; }

// The four sizes let a caller compare its own view of the shared structs with this build's before
// passing any of them across. A null array leaves nothing written.
void engine_layout_info(uint32_t out[4])
{
    if (out == nullptr)
        return;
    out[0] = sizeof(EngineParams);
    out[1] = sizeof(OscParams);
    out[2] = sizeof(UiRingRecord);
    out[3] = sizeof(EngineMeters);
}

void engine_prepare(Engine* engine, double sample_rate, int max_block, int oversampling)
{
    if (engine != nullptr)
        zembrik::dsp::prepareEngine(*engine, sample_rate, max_block, oversampling);
}

void engine_reset(Engine* engine)
{
    if (engine != nullptr)
        zembrik::dsp::resetEngine(*engine);
}

void engine_note_on(Engine* engine, int note, float velocity)
{
    if (engine != nullptr)
        zembrik::dsp::noteOn(*engine, note, velocity);
}

void engine_note_off(Engine* engine, int note)
{
    if (engine != nullptr)
        zembrik::dsp::noteOff(*engine, note);
}

void engine_set_sustain(Engine* engine, bool on)
{
    if (engine != nullptr)
        zembrik::dsp::setSustain(*engine, on);
}

void engine_all_notes_off(Engine* engine)
{
    if (engine != nullptr)
        zembrik::dsp::allNotesOff(*engine);
}

void engine_flush_chord(Engine* engine)
{
    if (engine != nullptr)
        zembrik::dsp::flushChord(*engine);
}

// Only the target is stored; the smoothers move toward it during processing. Their smoothed result
// reaches each voice through pitchOffset in voicePitchNow.
void engine_set_pitch_bend(Engine* engine, float bend)
{
    if (engine != nullptr)
        engine->smoothers.bendTarget = zembrik::dsp::clampOrZero(bend, -1.0f, 1.0f);
}

void engine_set_mod_wheel(Engine* engine, float value)
{
    if (engine != nullptr)
        engine->smoothers.wheelTarget = zembrik::dsp::clampOrZero(value, 0.0f, 1.0f);
}

// A missing engine or settings pointer, or a block stereoBlockRejected turns down, returns at once
// with the buffers left as they came. The SubnormalsFlushed object lives until processBlock
// returns, and the ring's pointer, capacity and counter travel to it as one UiRingWriter.
void engine_process(Engine* engine, float* left, float* right, size_t n, const EngineParams* params,
                    float scale, UiRingRecord* ring, uint32_t capacity, uint32_t* counter)
{
    if (engine == nullptr || params == nullptr || zembrik::dsp::stereoBlockRejected(left, right, n))
        return;
    const zembrik::dsp::SubnormalsFlushed flushed;
    zembrik::dsp::processBlock(*engine, left, right, n, *params, scale, UiRingWriter{ring, capacity, counter});
}

uint32_t engine_latency_samples(Engine* engine)
{
    // The only query read with an atomic load, so that threads other than the rendering one can
    // ask; a null engine reports 0.
    return engine != nullptr ? engine->shared->latency.load(std::memory_order_relaxed) : 0u;
}

// The held-note set comes back as its two 64-bit words, words[0] in low and words[1] in high. With
// any null argument neither output is written.
void engine_held_notes(Engine* engine, uint64_t* low, uint64_t* high)
{
    if (engine == nullptr || low == nullptr || high == nullptr)
        return;
    *low = engine->shared->heldNotes.words[0];
    *high = engine->shared->heldNotes.words[1];
}

// A null engine counts as silent. Otherwise the first voice whose active flag is set ends the scan
// with false; only all eight inactive give true.
bool engine_is_silent(Engine* engine)
{
    if (engine == nullptr)
        return true;
    for (bool active : engine->shared->voiceActive)
        if (active)
            return false;
    return true;
}

// The pointer leads into the engine itself and stays usable only as long as the engine does.
const EngineMeters* engine_meters(Engine* engine)
{
    return engine != nullptr ? &engine->display.meters : nullptr;
}

// voiceIndex maps any number to 0 .. 7: voice 9 reads voice 1 (9 & 7), voice 8 reads voice 0, and
// a negative voice reads voice 0.
bool engine_voice_sounding(Engine* engine, int voice)
{
    return engine != nullptr && engine->shared->voiceSounding[voiceIndex(voice)];
}

uint32_t engine_voice_generation(Engine* engine, int voice)
{
    return engine != nullptr ? engine->shared->voiceGeneration[voiceIndex(voice)] : 0u;
}

// The fallback of 60 for a null engine is the same value every voice's pitch starts at in
// EngineShared.
float engine_voice_pitch(Engine* engine, int voice)
{
    return engine != nullptr ? engine->shared->voicePitch[voiceIndex(voice)] : 60.0f;
}

float engine_voice_target_pitch(Engine* engine, int voice)
{
    return engine != nullptr ? engine->shared->voiceTarget[voiceIndex(voice)] : 60.0f;
}

// On any null argument neither peak is written; rise takes the first peak and fall the second.
void engine_gain_step_peaks(Engine* engine, float* rise, float* fall)
{
    if (engine == nullptr || rise == nullptr || fall == nullptr)
        return;
    *rise = engine->display.gainStepPeaks[0];
    *fall = engine->display.gainStepPeaks[1];
}

void engine_set_wavetable(Engine* engine, int slot, const float* frames, const float* spectra,
                          const float* positions, int count)
{
    if (engine != nullptr)
        zembrik::dsp::installTable(*engine, slot, frames, spectra, positions, count);
}

} // extern "C"
