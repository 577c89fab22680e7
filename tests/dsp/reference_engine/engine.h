// The synthesis engine behind the flat interface: eight voices, the chord window, the
// settings of the current block, the oversampled render buffers, the output stage and the
// small published state that the caller queries.
#pragma once

#include "zembrik_dsp.h"

#include "halfband.h"
#include "rng.h"
#include "saw.h"
#include "sine_table.h"
#include "slot_table.h"
#include "ui_ring.h"
#include "voice.h"
#include "vowel_filter.h"
#include "wave.h"
#include "wavetable_layout.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zembrik::dsp {

constexpr int voiceCount = 8;
constexpr int oscillatorCount = 3;

// A 128-bit note set: bit k of words[0] is note k, bit k of words[1] is note 64 + k.
struct NoteSet {
    uint64_t words[2] = {0, 0};

    bool has(int note) const { return (words[note >> 6] >> (note & 63)) & 1u; }
    void set(int note) { words[note >> 6] |= uint64_t{1} << (note & 63); }
    void clear(int note) { words[note >> 6] &= ~(uint64_t{1} << (note & 63)); }
    bool empty() const { return words[0] == 0 && words[1] == 0; }
    void clearAll() { words[0] = words[1] = 0; }
};

// A table handed over by another thread, waiting for the audio thread to take it.
struct PendingTable {
    std::shared_ptr<const SlotTable> table;
    uint64_t generation = 0;
    bool pending = false;
};

// State shared with the queries, and the hand-over slots shared with installing threads.
struct EngineShared {
    float voicePitch[voiceCount] = {60, 60, 60, 60, 60, 60, 60, 60};
    float voiceTarget[voiceCount] = {60, 60, 60, 60, 60, 60, 60, 60};
    uint32_t voiceGeneration[voiceCount] = {};
    std::mutex tableLock; // guards slots
    PendingTable slots[oscillatorCount];
    NoteSet heldNotes;
    std::atomic<uint64_t> slotGeneration{0};
    bool voiceActive[voiceCount] = {};
    bool voiceSounding[voiceCount] = {};
    uint32_t latency = 0;
};

// A block setting smoothed per sample; it takes its first target at once.
struct SmoothedValue {
    float value = 0.0f;
    bool initialised = false;
};

// The block settings the renderer smooths, in the order of Engine::smoothed.
enum SmoothedSetting : int {
    smoothDetune,
    smoothPulse,
    smoothResonance,
    smoothFilterEnv, // clamped -1..1
    smoothSub,
    smoothNoise,
    smoothVoiceLevel,
    smoothWash,
    smoothVibrato,
    smoothFilterVibrato,
    smoothedSettingCount
};

// First-order DC blocker at the host rate: y = R y1 + (x - x1).
struct DcBlocker {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float coefficient = 0.999f;
};

struct Engine {
    Engine();

    uint64_t noteStamp[128] = {};       // sampleClock at each note's last note-on
    float noteVelocity[128] = {};       // 0..1
    EngineParams settings;              // copy of the latest block's settings
    HalfbandCoefficients halfband;      // designed once

    // The wavetable oscillators' unison layouts and frequency ratios of the last call that
    // played each oscillator (the next call ramps from them), and whether they are there.
    OscillatorCallValues oscPrevious[oscillatorCount];
    bool oscPreviousValid[oscillatorCount] = {};
    double motionPhase[oscillatorCount] = {}; // frame motion of each oscillator, cycles

    std::array<Voice, voiceCount> voices;
    float arpLevel[voiceCount] = {1, 1, 1, 1, 1, 1, 1, 1};  // arpeggiator gain of each voice
    float arpTarget[voiceCount] = {1, 1, 1, 1, 1, 1, 1, 1}; // above 0.5: on the current step
    int64_t arpStepIndex = -1;          // step last handled; -1: none yet
    int32_t arpVoice = -1;              // voice of the current step; -1: none
    int32_t arpLastRandom = -1;         // voice the Random order picked at its previous step
    float arpCompensation = 1.0f;       // 1..8: lets a short step reach full level
    uint8_t noteRank[voiceCount] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // by target pitch; 0xFF none
    uint8_t rankCount = 0;              // voices that have a rank
    float detuneShown[voiceCount] = {};  // each voice's effective detune, cents (display)
    float gateDecay[voiceCount] = {};    // 1 while a voice sounds, then decays (120 ms)
    float strike[voiceCount] = {};       // 1 once a voice sounded since the last meters
    uint8_t sounding[voiceCount] = {};   // the voice sounds this sample

    std::array<TableRef, oscillatorCount> currentTables;
    NoteSet heldMask;                   // keys down
    NoteSet sustainedMask;              // keys released while the pedal was down

    double sampleRate = 44100.0;        // host rate, Hz
    HalfbandHistory history[2];         // left, right
    DcBlocker dc[2];                    // left, right

    double internalRate = 44100.0;      // oversampling x sampleRate, Hz
    uint64_t sampleClock = 0;           // internal samples since preparation
    uint64_t windowStart = 0;
    uint64_t snapshotStart = 0;

    std::shared_ptr<EngineShared> shared;

    std::vector<float> scratchLeft;     // internal-rate render
    std::vector<float> scratchRight;
    uint32_t oversampling = 1;          // 1 or 2

    uint32_t uiInterval = 48;           // internal samples between ring records
    uint32_t uiCounter = 0;
    uint32_t uiRecordCount = 0;         // ring records written since construction

    // Renderer smoothing
    SmoothedValue smoothed[smoothedSettingCount];
    float blockCoef = 0.01f;            // 8 ms smoother of the block settings
    float toneCoef = 0.001f;            // 15 ms smoother of the cutoff and width
    float logCutoff = 12.6f;            // log2 of the voice filter cutoff in Hz
    float width = 1.0f;                 // stereo width 0..2
    bool toneWidthReady = false;        // logCutoff and width hold a target
    uint32_t filterCounter = 0;         // schedules the filter coefficient updates
    double vibratoPhase[2] = {0.0, 0.0}; // wheel vibrato (5.5 Hz), vibRate vibrato; cycles
    EnvelopeSettings envSettings;       // what the voices' envelopes were last given
    VowelSweep vowel;                   // slow sweep of the vowel filter and its coefficients

    float bendValue = 0.0f, bendTarget = 0.0f;     // -1..1
    float wheelValue = 0.0f, wheelTarget = 0.0f;   // 0..1
    float pitchOffset = 0.0f;                      // semitones
    float bendCoef = 0.01f, wheelCoef = 0.001f, gainCoef = 0.001f;

    // Windows in internal samples.
    int32_t chordWindowLength = 512;
    int32_t chordCountdown = -1;        // -1: idle
    int32_t burstWindow = 2400;
    int32_t samplesSinceBurst = 1 << 30;
    int32_t mergeWindow = 2880;
    int32_t recruitWindow = 3840;

    uint32_t controlCounter = 0;
    uint32_t controlInterval = 64;

    Rng rng;                            // seeded 1234; survives prepare
    SawTables saw;                      // band-limited saw cycles, built once
    SineTable sine;                     // built once
    CycleBuilder cycleBuilder;          // rebuilds the voices' wavetable cycles (audio thread)

    float gainStepPeaks[2] = {0.0f, 0.0f}; // largest one-sample rise and fall of a voice gain
    EngineMeters meters{};

    bool sustainOn = false;
    bool mergeArmed = false;
    bool rateRefused = false;           // the last prepare refused its rate: renders nothing until a usable one
};

// A voice's sounding pitch in semitones: glide, global offset (bend and vibrato) and drift.
inline float voicePitchNow(const Engine& engine, const Voice& voice)
{
    return glideValue(voice.glide) + engine.pitchOffset + voice.drift * engine.settings.wash * 0.01f;
}

// Operations behind the flat interface (engine.cpp).
void prepareEngine(Engine& engine, double sampleRate, int maxBlock, int oversampling);
void resetEngine(Engine& engine);
void noteOn(Engine& engine, int note, float velocity);
void noteOff(Engine& engine, int note);
void setSustain(Engine& engine, bool on);
void allNotesOff(Engine& engine);
void flushChord(Engine& engine);
void processBlock(Engine& engine, float* left, float* right, size_t n, const EngineParams& params,
                  float driftScale, const UiRingWriter& ring);
// Decimates (when oversampling) and DC-blocks the first n host samples' worth of the
// scratch buffers, adding the result into left and right.
void addOutputStage(Engine& engine, float* left, float* right, size_t n);
void installTable(Engine& engine, int slot, const float* frames, const float* spectra,
                  const float* positions, int count);
void pickUpTables(Engine& engine);
void publish(Engine& engine);

} // namespace zembrik::dsp
