#include "engine/engine.h"

#include "zembrik_dsp_defaults.h"
#include "common/one_pole.h"
#include "engine/planner/planner.h"
#include "common/sample_rate.h"
#include "engine/voice/voice_render.h"
#include "engine/wavetable/wavetable_rebuild.h"
#include "engine/wavetable/wavetable_switch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zembrik::dsp {

namespace {

// Window lengths are truncated to whole samples; a value that does not fit saturates and
// NaN gives 0.
int32_t samplesIn(double seconds, double rate)
{
    const double samples = seconds * rate;
    if (std::isnan(samples))
        return 0;
    if (samples >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (samples <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(samples);
}

void openChordWindow(ChordWindow& chord, uint64_t sampleClock)
{
    if (chord.countdown < 0)
        chord.windowStart = sampleClock;
    chord.countdown = chord.windowLength;
}

// The windows at the internal rate; no key down or sustained, no window open, every note
// stamped at 0 with the default velocity 100.
void prepareChordWindow(ChordWindow& chord, double rate)
{
    chord.windowLength = samplesIn(0.004, rate);
    chord.burstWindow = samplesIn(0.05, rate);
    chord.mergeWindow = samplesIn(0.06, rate);
    chord.recruitWindow = samplesIn(0.08, rate);
    chord.mergeArmed = false;
    std::fill(std::begin(chord.noteStamp), std::end(chord.noteStamp), uint64_t{0});
    chord.windowStart = 0;
    chord.snapshotStart = 0;
    chord.sustainOn = false;
    chord.heldMask.clearAll();
    chord.sustainedMask.clearAll();
    std::fill(std::begin(chord.noteVelocity), std::end(chord.noteVelocity), 100.0f / 127.0f);
    chord.countdown = -1;
}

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

// The coefficients at the internal rate; bend and wheel rest, and the first block jumps to its
// settings, cutoff and width.
void prepareSmoothers(Smoothers& smoothers, double rate)
{
    smoothers.blockCoef = onePoleCoefficient(0.008, rate);
    for (SmoothedValue& value : smoothers.smoothed)
        value.initialised = false;
    smoothers.bendValue = smoothers.bendTarget = 0.0f;
    smoothers.wheelValue = smoothers.wheelTarget = 0.0f;
    smoothers.pitchOffset = 0.0f;
    smoothers.bendCoef = onePoleCoefficient(0.005, rate);
    smoothers.wheelCoef = onePoleCoefficient(0.03, rate);
    smoothers.gainCoef = onePoleCoefficient(0.02, rate);
    smoothers.toneWidthReady = false;
    smoothers.toneCoef = onePoleCoefficient(0.015, rate);
}

} // namespace

Engine::Engine()
    : settings(defaultEngineParams()),
      shared(std::make_shared<EngineShared>()),
      saw(buildSawTables()),
      sine(buildSineTable()),
      voiceRun(std::make_unique<VoiceRunBuffers>()),
      wavetableSwitches(std::make_unique<WavetableSwitches>())
{
}

Engine::~Engine() = default;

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
    engine.oversampling = oversampling > 0 ? static_cast<uint32_t>(oversampling) : (sampleRate < 88000.0 ? 2u : 1u);
    const double rate = engine.oversampling * sampleRate;
    engine.internalRate = rate;

    prepareOutputStage(engine.output, sampleRate, engine.oversampling, maxBlock);
    prepareSmoothers(engine.smoothers, rate);
    prepareChordWindow(engine.chord, rate);

    // The first call that plays an oscillator takes its layout and switches as it finds them.
    std::fill(std::begin(engine.oscPreviousValid), std::end(engine.oscPreviousValid), false);
    clearOscillatorSwitches(*engine.wavetableSwitches);
    engine.soundSwitch = SoundSwitch{};

    engine.display.uiInterval = static_cast<uint32_t>(std::max(1.0, std::round(rate / 1000.0)));
    engine.display.uiCounter = 0;
    engine.controlInterval = static_cast<uint32_t>(std::max(1.0, std::round(64.0 * rate / 48000.0)));

    engine.sampleClock = 0;
    engine.vowel.untilUpdate = 0; // coefficients for the new rate at the next vowel sample

    for (Voice& voice : engine.voices) {
        const int32_t generation = voice.generation; // the counter only ever moves on
        voice = Voice{};
        voice.generation = generation;
        voice.envRate = rate;
        voice.envAttack = 0.01f;
        voice.envDecay = 0.0f;
        voice.envSustain = 1.0f;
        voice.envRelease = 0.9f;
        voice.envStep = static_cast<float>(1.0 / std::max(0.02 * rate, 1.0));
        voice.decayCoef = sixtyDbMultiplier(0.0, rate);
        voice.releaseCoef = sixtyDbMultiplier(0.9, rate);
        voice.killCoef = sixtyDbMultiplier(0.005, rate);
    }

    // The first block gives the voices its own envelope.
    engine.envSettings = EnvelopeSettings{};
    std::fill(std::begin(engine.arp.level), std::end(engine.arp.level), 1.0f);
    std::fill(std::begin(engine.arp.target), std::end(engine.arp.target), 1.0f);
    engine.arp.stepIndex = -1; // the first sample with the arpeggiator on starts a step

    std::fill(std::begin(engine.display.meters.pitch), std::end(engine.display.meters.pitch), 60.0f);
    std::fill(std::begin(engine.display.meters.level), std::end(engine.display.meters.level), 0.0f);

    publish(engine);
}

void resetEngine(Engine& engine)
{
    for (Voice& voice : engine.voices)
        silenceVoice(voice);
    clearOscillatorSwitches(*engine.wavetableSwitches);
    engine.soundSwitch = SoundSwitch{};
    clearOutputStage(engine.output);
    publish(engine);
}

void noteOn(Engine& engine, int note, float velocity)
{
    ChordWindow& chord = engine.chord;
    note = std::clamp(note, 0, 127);
    chord.noteVelocity[note] = std::isnan(velocity) ? 0.0f : std::clamp(velocity, 0.0f, 1.0f);
    chord.heldMask.set(note);
    chord.sustainedMask.clear(note);
    chord.noteStamp[note] = engine.sampleClock;
    openChordWindow(chord, engine.sampleClock);
    publish(engine);
}

void noteOff(Engine& engine, int note)
{
    ChordWindow& chord = engine.chord;
    note = std::clamp(note, 0, 127);
    chord.heldMask.clear(note);
    if (chord.sustainOn)
        chord.sustainedMask.set(note);
    else
        openChordWindow(chord, engine.sampleClock);
    publish(engine);
}

void setSustain(Engine& engine, bool on)
{
    ChordWindow& chord = engine.chord;
    if (on == chord.sustainOn)
        return;
    chord.sustainOn = on;
    if (!on && !chord.sustainedMask.empty()) {
        chord.sustainedMask.clearAll();
        openChordWindow(chord, engine.sampleClock);
    }
    publish(engine);
}

void allNotesOff(Engine& engine)
{
    ChordWindow& chord = engine.chord;
    chord.sustainOn = false;
    for (Voice& voice : engine.voices) {
        voice.gate = false;
        if (voice.envStage != envIdle)
            voice.envStage = envRelease;
    }
    chord.heldMask.clearAll();
    chord.sustainedMask.clearAll();
    chord.countdown = -1;
    chord.mergeArmed = false;
    publish(engine);
}

void flushChord(Engine& engine)
{
    if (engine.chord.countdown > 0)
        engine.chord.countdown = 0;
}

void processBlock(Engine& engine, float* left, float* right, size_t n, const EngineParams& params,
                  float driftScale, const UiRingWriter& ring)
{
    if (engine.rateRefused)
        return; // silence: nothing is added
    const size_t k = n * engine.oversampling;
    clearScratch(engine.output, k);

    // The planner runs at the internal rate: per-sample increments shrink with oversampling.
    EngineParams block = params;
    block.arpIncrement /= engine.oversampling;
    block.beatIncrement /= engine.oversampling;

    renderThroughSoundSwitches(engine, block, k, driftScale, ring);
    addOutputStage(engine.output, engine.oversampling, left, right, n);
    publish(engine);
}

void installTable(Engine& engine, int slot, const float* frames, const float* spectra,
                  const float* positions, int count)
{
    std::shared_ptr<const SlotTable> table;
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
    std::unique_lock<std::mutex> lock(shared.tableLock, std::try_to_lock);
    if (!lock.owns_lock())
        return; // try again next block
    for (int slot = 0; slot < oscillatorCount; ++slot) {
        PendingTable& entry = shared.slots[slot];
        if (!entry.pending)
            continue;
        // A swap: the table the engine used moves into the slot and is released by the
        // next install there, not here.
        std::swap(entry.table, engine.currentTables[static_cast<size_t>(slot)].table);
        std::swap(entry.generation, engine.currentTables[static_cast<size_t>(slot)].generation);
        entry.pending = false;
    }
}

void publish(Engine& engine)
{
    EngineShared& shared = *engine.shared;
    for (size_t v = 0; v < voiceCount; ++v) {
        const Voice& voice = engine.voices[v];
        bool sounding = voice.active && voice.gate;
        if (engine.settings.arpOn)
            sounding = sounding && engine.arp.target[v] > 0.5f;
        shared.voiceActive[v] = voice.active;
        shared.voiceSounding[v] = sounding;
        shared.voicePitch[v] = voicePitchNow(engine, voice);
        shared.voiceTarget[v] = voice.glide.targetPitch;
        shared.voiceGeneration[v] = static_cast<uint32_t>(voice.generation);
    }
    shared.heldNotes.words[0] = engine.chord.heldMask.words[0] | engine.chord.sustainedMask.words[0];
    shared.heldNotes.words[1] = engine.chord.heldMask.words[1] | engine.chord.sustainedMask.words[1];
    shared.latency.store(engine.oversampling >= 2 ? kHalfbandLatencyHostSamples : 0u, std::memory_order_relaxed);
}

} // namespace zembrik::dsp
