/*
 * Implements the engine operations declared in engine.h. prepareEngine turns a host rate into an
 * internal rate, buffer sizes, window lengths and smoothing coefficients, and resets every voice.
 * The note and pedal calls only edit the held and sustained key sets and open the chord window;
 * the voices act on them during rendering. processBlock renders at the internal rate into zeroed
 * scratch buffers, then addOutputStage decimates and DC-blocks them into the caller's buffers.
 * Tables move from installing threads to the audio thread through mutex-guarded pending slots, and
 * publish copies voice state into EngineShared after each state change.
 */
#include "engine.h"

#include "zembrik_dsp_defaults.h"
#include "math_constants.h"
#include "one_pole.h"
#include "planner.h"
#include "render.h"
#include "sample_rate.h"
#include "wavetable_rebuild.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zembrik::dsp {

namespace {

// Window lengths are truncated to whole samples; a value that does not fit saturates and
// NaN gives 0.
int32_t samplesIn(double seconds, double rate)
{
    // The cast truncates toward zero, so 0.004 s at 88200 Hz gives 352.8 and then 352 samples.
    const double samples = seconds * rate;
    if (std::isnan(samples))
        return 0;
    if (samples >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (samples <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(samples);
}

// Only an idle window (-1) records a new start; an open one is rearmed to its full length but
// keeps its start, so a run of quick events counts from the first one.
void openChordWindow(Engine& engine)
{
    if (engine.chordCountdown < 0)
        engine.windowStart = engine.sampleClock;
    engine.chordCountdown = engine.chordWindowLength;
}

// The generation counter is left alone, so a silenced voice keeps its number.
void silenceVoice(Voice& voice)
{
    voice.active = false;
    voice.gate = false;
    voice.envStage = envIdle;
    voice.envValue = 0.0f;
    voice.level = 0.0f;
    voice.smoothedGain = 0.0f;
    // A reset voice starts from silence: no ringing filter or oscillator state.
    voice.builtin = VoiceOscillatorState{};
    for (VoiceOscState& osc : voice.osc)
        clearOscState(osc);
    std::fill(std::begin(voice.filterState), std::end(voice.filterState), 0.0f);
}

// With 2x oversampling, host sample i is built from scratch samples 2i and 2i+1. The blocker then
// runs at the host rate, after decimation.
float decimateAndBlock(Engine& engine, int channel, const float* scratch, size_t i)
{
    float x;
    if (engine.oversampling == 1)
        x = scratch[i];
    else
        x = halfbandPush(engine.history[channel], scratch[2 * i], scratch[2 * i + 1], engine.halfband);

    DcBlocker& dc = engine.dc[channel];
    const float y = dc.coefficient * dc.y1 + (x - dc.x1);
    dc.x1 = x;
    dc.y1 = y;
    return y;
}

} // namespace

Engine::Engine()
    : settings(defaultEngineParams()),
      halfband(designHalfband()),
      shared(std::make_shared<EngineShared>()),
      saw(buildSawTables()),
      sine(buildSineTable())
{
    std::fill(std::begin(noteVelocity), std::end(noteVelocity), 0.0f);
}

void prepareEngine(Engine& engine, double sampleRate, int maxBlock, int oversampling)
{
    // Every rate-dependent value would be NaN or absurd: the engine falls silent and stays
    // unprepared until a usable rate comes, and that prepare sets everything anew.
    engine.rateRefused = !isUsableSampleRate(sampleRate);
    if (engine.rateRefused) {
        resetEngine(engine);
        return;
    }
    engine.sampleRate = sampleRate;
    // A non-positive request chooses automatically: 44100 Hz gives 2x (88200 Hz internal) and
    // 96000 Hz gives 1x.
    engine.oversampling = oversampling > 0 ? static_cast<uint32_t>(oversampling) : (sampleRate < 88000.0 ? 2u : 1u);
    const double rate = engine.oversampling * sampleRate;
    engine.internalRate = rate;

    // A maxBlock below 1 counts as 1. For example, 512 at 2x gives 1024 samples per channel.
    const size_t scratchLength = engine.oversampling * static_cast<size_t>(std::max(1, maxBlock));
    engine.scratchLeft.assign(scratchLength, 0.0f);
    engine.scratchRight.assign(scratchLength, 0.0f);

    // R = 1 - 2 pi fc / fs with fc = 5 uses the host rate. At 48000 Hz this gives about 0.99935.
    const float dcCoefficient = static_cast<float>(1.0 - 10.0 * kPi / sampleRate); // corner near 5 Hz
    for (int channel = 0; channel < 2; ++channel) {
        engine.dc[channel] = DcBlocker{0.0f, 0.0f, dcCoefficient};
        engine.history[channel] = HalfbandHistory{};
    }

    engine.blockCoef = onePoleCoefficient(0.008, rate);
    for (SmoothedValue& value : engine.smoothed)
        value.initialised = false;
    // The first call that plays an oscillator takes its layout as it finds it.
    std::fill(std::begin(engine.oscPreviousValid), std::end(engine.oscPreviousValid), false);

    // About one ring record per millisecond, e.g. 88 samples at 88200 Hz. The control interval
    // keeps 64 samples at 48 kHz, giving 118 at 88200 Hz.
    engine.uiInterval = static_cast<uint32_t>(std::max(1.0, std::round(rate / 1000.0)));
    engine.uiCounter = 0;
    engine.controlInterval = static_cast<uint32_t>(std::max(1.0, std::round(64.0 * rate / 48000.0)));

    // At 88200 Hz: chord 352, burst 4410, merge 5292 and recruit 7056 internal samples.
    engine.chordWindowLength = samplesIn(0.004, rate);
    engine.burstWindow = samplesIn(0.05, rate);
    engine.mergeWindow = samplesIn(0.06, rate);
    engine.recruitWindow = samplesIn(0.08, rate);
    engine.mergeArmed = false;

    std::fill(std::begin(engine.noteStamp), std::end(engine.noteStamp), uint64_t{0});
    engine.sampleClock = 0;
    engine.vowel.untilUpdate = 0;
    engine.windowStart = 0;
    engine.snapshotStart = 0;

    for (Voice& voice : engine.voices) {
        const int32_t generation = voice.generation; // the counter only ever moves on
        voice = Voice{};
        voice.generation = generation;
        voice.envRate = rate;
        voice.envAttack = 0.01f;
        voice.envDecay = 0.0f;
        voice.envSustain = 1.0f;
        voice.envRelease = 0.9f;
        // A 20 ms ramp in internal samples. The max keeps the step at or below 1 for very low
        // rates.
        voice.envStep = static_cast<float>(1.0 / std::max(0.02 * rate, 1.0));
        voice.decayCoef = sixtyDbMultiplier(0.0, rate);
        voice.releaseCoef = sixtyDbMultiplier(0.9, rate);
        voice.killCoef = sixtyDbMultiplier(0.005, rate);
    }

    engine.sustainOn = false;
    engine.heldMask.clearAll();
    engine.sustainedMask.clearAll();
    std::fill(std::begin(engine.noteVelocity), std::end(engine.noteVelocity), 100.0f / 127.0f);

    engine.bendValue = engine.bendTarget = 0.0f;
    engine.wheelValue = engine.wheelTarget = 0.0f;
    engine.pitchOffset = 0.0f;
    engine.bendCoef = onePoleCoefficient(0.005, rate);
    engine.wheelCoef = onePoleCoefficient(0.03, rate);
    engine.gainCoef = onePoleCoefficient(0.02, rate);
    engine.chordCountdown = -1;

    // The first block gives the voices its own envelope and jumps to its cutoff and width.
    engine.envSettings = EnvelopeSettings{};
    engine.toneWidthReady = false;
    engine.toneCoef = onePoleCoefficient(0.015, rate);
    std::fill(std::begin(engine.arpLevel), std::end(engine.arpLevel), 1.0f);
    std::fill(std::begin(engine.arpTarget), std::end(engine.arpTarget), 1.0f);
    engine.arpStepIndex = -1; // the first sample with the arpeggiator on starts a step

    std::fill(std::begin(engine.meters.pitch), std::end(engine.meters.pitch), 60.0f);
    std::fill(std::begin(engine.meters.level), std::end(engine.meters.level), 0.0f);

    // Publishing here lets queries see the reset voices before the first block.
    publish(engine);
}

// Silences the voices and the output filter histories but keeps the key sets, the pedal, the clock
// and the DC coefficient.
void resetEngine(Engine& engine)
{
    for (Voice& voice : engine.voices)
        silenceVoice(voice);
    for (int channel = 0; channel < 2; ++channel) {
        engine.history[channel] = HalfbandHistory{};
        engine.dc[channel].x1 = 0.0f;
        engine.dc[channel].y1 = 0.0f;
    }
    publish(engine);
}

void noteOn(Engine& engine, int note, float velocity)
{
    // Out-of-range notes map to 0 or 127, so the 128-entry arrays and NoteSet words stay in
    // bounds.
    note = std::clamp(note, 0, 127);
    engine.noteVelocity[note] = std::isnan(velocity) ? 0.0f : std::clamp(velocity, 0.0f, 1.0f);
    engine.heldMask.set(note);
    // The key is held again, so a later note-off decides afresh whether it is sustained.
    engine.sustainedMask.clear(note);
    engine.noteStamp[note] = engine.sampleClock;
    openChordWindow(engine);
    publish(engine);
}

void noteOff(Engine& engine, int note)
{
    note = std::clamp(note, 0, 127);
    engine.heldMask.clear(note);
    // With the pedal down, no window opens and the key stays in the published held set through
    // sustainedMask.
    if (engine.sustainOn)
        engine.sustainedMask.set(note);
    else
        openChordWindow(engine);
    publish(engine);
}

void setSustain(Engine& engine, bool on)
{
    // A repeated pedal state changes nothing and is not published.
    if (on == engine.sustainOn)
        return;
    engine.sustainOn = on;
    // Releasing the pedal opens a window only when some key was actually being sustained.
    if (!on && !engine.sustainedMask.empty()) {
        engine.sustainedMask.clearAll();
        openChordWindow(engine);
    }
    publish(engine);
}

void allNotesOff(Engine& engine)
{
    engine.sustainOn = false;
    // Voices are not cut off: sounding ones enter their release stage and idle ones stay idle.
    for (Voice& voice : engine.voices) {
        voice.gate = false;
        if (voice.envStage != envIdle)
            voice.envStage = envRelease;
    }
    engine.heldMask.clearAll();
    engine.sustainedMask.clearAll();
    engine.chordCountdown = -1;
    engine.mergeArmed = false;
    publish(engine);
}

void flushChord(Engine& engine)
{
    // An idle window (-1) stays idle; an open one is cut short.
    if (engine.chordCountdown > 0)
        engine.chordCountdown = 0;
}

void processBlock(Engine& engine, float* left, float* right, size_t n, const EngineParams& params,
                  float driftScale, const UiRingWriter& ring)
{
    // The caller's buffers are left exactly as they were, because output is only ever added.
    if (engine.rateRefused)
        return; // silence: nothing is added
    const size_t k = n * engine.oversampling;
    if (engine.scratchLeft.size() < k) {
        // Only when the caller exceeds the block size it announced.
        engine.scratchLeft.resize(k);
        engine.scratchRight.resize(k);
    }
    // Only the first k samples are cleared and rendered; any longer tail of the scratch buffers is
    // left untouched.
    std::fill_n(engine.scratchLeft.begin(), k, 0.0f);
    std::fill_n(engine.scratchRight.begin(), k, 0.0f);

    // The planner runs at the internal rate: per-sample increments shrink with oversampling.
    EngineParams block = params;
    // The increments are per host sample. Halving them at 2x makes a step last the same host time.
    block.arpIncrement /= engine.oversampling;
    block.beatIncrement /= engine.oversampling;

    renderInternal(engine, block, k, driftScale, ring);
    addOutputStage(engine, left, right, n);
    publish(engine);
}

void addOutputStage(Engine& engine, float* left, float* right, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        left[i] += decimateAndBlock(engine, 0, engine.scratchLeft.data(), i);
        right[i] += decimateAndBlock(engine, 1, engine.scratchRight.data(), i);
    }
}

void installTable(Engine& engine, int slot, const float* frames, const float* spectra,
                  const float* positions, int count)
{
    std::shared_ptr<const SlotTable> table;
    // Any missing pointer or a non-positive count installs a null table, which empties the slot.
    // Frames beyond maxTableFrames are dropped.
    if (count > 0 && frames != nullptr && spectra != nullptr && positions != nullptr) {
        const size_t frameCount = static_cast<size_t>(std::min(count, maxTableFrames));
        auto built = std::make_shared<SlotTable>();
        built->frames = splitIntoPieces(frames, frameCount, kCycleLength);
        built->spectra = splitIntoPieces(spectra, frameCount, kSpectrumFloats);
        built->positions.assign(positions, positions + frameCount);
        table = std::move(built);
    }
    slot = std::clamp(slot, 0, oscillatorCount - 1);

    EngineShared& shared = *engine.shared;
    // The atomic increment happens before the lock, so every install gets its own rising number
    // even when several threads race.
    const uint64_t generation = ++shared.slotGeneration;
    std::shared_ptr<const SlotTable> previous;
    {
        std::lock_guard<std::mutex> lock(shared.tableLock);
        PendingTable& entry = shared.slots[slot];
        previous = std::move(entry.table);
        entry.table = std::move(table);
        entry.generation = generation;
        entry.pending = true;
    }
    // `previous` is released here, outside the lock and never on the audio thread.
}

void pickUpTables(Engine& engine)
{
    EngineShared& shared = *engine.shared;
    // try_to_lock keeps the audio thread from waiting on an installer. When the lock is busy,
    // every slot waits for a later call.
    std::unique_lock<std::mutex> lock(shared.tableLock, std::try_to_lock);
    if (!lock.owns_lock())
        return; // try again next block
    for (int slot = 0; slot < oscillatorCount; ++slot) {
        PendingTable& entry = shared.slots[slot];
        // If two installs arrive before a pickup, only the newest table per slot reaches the
        // engine; the older one is released by the second install.
        if (!entry.pending)
            continue;
        // A swap: the table the engine used moves into the slot and is released by the
        // next install there, not here.
        std::swap(entry.table, engine.currentTables[slot].table);
        std::swap(entry.generation, engine.currentTables[slot].generation);
        entry.pending = false;
    }
}

void publish(Engine& engine)
{
    EngineShared& shared = *engine.shared;
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = engine.voices[v];
        bool sounding = voice.active && voice.gate;
        // While the arpeggiator is on, a gated voice counts as sounding only on its own step.
        if (engine.settings.arpOn)
            sounding = sounding && engine.arpTarget[v] > 0.5f;
        shared.voiceActive[v] = voice.active;
        shared.voiceSounding[v] = sounding;
        shared.voicePitch[v] = voicePitchNow(engine, voice);
        shared.voiceTarget[v] = voice.glide.targetPitch;
        shared.voiceGeneration[v] = static_cast<uint32_t>(voice.generation);
    }
    // A sustained key is reported as held, so queries see keys kept by the pedal.
    shared.heldNotes.words[0] = engine.heldMask.words[0] | engine.sustainedMask.words[0];
    shared.heldNotes.words[1] = engine.heldMask.words[1] | engine.sustainedMask.words[1];
    // 32 is the halfband delay of 31.5 host samples, rounded up.
    shared.latency = engine.oversampling >= 2 ? kHalfbandLatencyHostSamples : 0u;
}

} // namespace zembrik::dsp
