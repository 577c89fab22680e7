// The synthesis engine behind the flat interface: eight voices, the settings of the current
// block, the wavetables, and the pieces it owns: the chord window, the arpeggiator, the
// display state and meters, the smoothers and the output stage (oversampled render buffers,
// decimator); also the small published state that the caller queries.
#pragma once

#include "zembrik_dsp.h"

#include "engine/arp/arpeggiator.h"
#include "engine/planner/chord_window.h"
#include "engine/display_state.h"
#include "engine/planner/note_effects.h"
#include "engine/planner/note_set.h"
#include "engine/output/output_stage.h"
#include "engine/math/rng.h"
#include "engine/saw/saw.h"
#include "engine/math/sine_table.h"
#include "engine/wavetable/slot_table.h"
#include "engine/smoothers.h"
#include "engine/sound_switch.h"
#include "engine/ui_ring.h"
#include "engine/voice/voice.h"
#include "engine/voice_count.h"
#include "engine/voice/voice_filter.h"
#include "engine/voice/voices.h"
#include "engine/osc/vowel_filter.h"
#include "engine/wavetable/wave.h"
#include "engine/wavetable/wavetable_layout.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zembrik::dsp {

// A table handed over by another thread, waiting for the audio thread to take it.
struct PendingTable {
    std::shared_ptr<const SlotTable> table;
    uint64_t generation = 0;
    bool pending = false;
};

// State shared with the queries, and the hand-over slots shared with installing threads. The
// queries run on the thread that renders, except the latency, which any thread may read.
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
    std::atomic<uint32_t> latency{0}; // read by the caller's other threads (message thread, host)
};

struct VoiceRunBuffers;
struct WavetableSwitches;

struct Engine {
    Engine();
    ~Engine();

    EngineParams settings;              // copy of the latest block's settings

    // The wavetable oscillators' unison layouts and frequency ratios of the last call that
    // played each oscillator (the next call ramps from them), and whether they are there.
    OscillatorCallValues oscPrevious[oscillatorCount];
    bool oscPreviousValid[oscillatorCount] = {};
    double motionPhase[oscillatorCount] = {}; // frame motion of each oscillator, cycles

    Voices voices;
    ChordWindow chord;                  // notes gathered for the planner, chord windows
    Arpeggiator arp;                    // step, voice and level of each voice
    DisplayState display;               // display gates, UI ring schedule, meters
    Smoothers smoothers;                // smoothed settings, bend, wheel, vibrato
    NoteRanks ranks;                    // the voices by target pitch, for the note effects
    VoiceFilterMemo filterMemo[voiceCount]; // each voice's last filter coefficients

    std::array<TableRef, oscillatorCount> currentTables;

    double sampleRate = 44100.0;        // host rate, Hz

    double internalRate = 44100.0;      // oversampling x sampleRate, Hz
    uint64_t sampleClock = 0;           // internal samples since preparation

    std::shared_ptr<EngineShared> shared;

    OutputStage output;                 // render buffers, decimator, DC blocker
    uint32_t oversampling = 1;          // 1 or 2

    EnvelopeSettings envSettings;       // what the voices' envelopes were last given
    SoundSwitch soundSwitch;            // the voices' fade around a change of their built-in oscillator
    VowelSweep vowel;                   // slow sweep of the vowel filter and its coefficients

    uint32_t controlCounter = 0;
    uint32_t controlInterval = 64;

    Rng rng;                            // seeded 1234; survives prepare
    SawTables saw;                      // band-limited saw cycles, built once
    SineTable sine;                     // built once
    CycleBuilder cycleBuilder;          // rebuilds the voices' wavetable cycles (audio thread)
    std::unique_ptr<VoiceRunBuffers> voiceRun; // what a run of the voices works in, made with the engine
    std::unique_ptr<WavetableSwitches> wavetableSwitches; // switches of the oscillators, made with the engine

    bool rateRefused = false;           // the last prepare refused its rate: renders nothing until a usable one
};

// A voice's sounding pitch in semitones: glide, global offset (bend and vibrato) and drift.
inline float voicePitchNow(const Engine& engine, const Voice& voice)
{
    return glideValue(voice.glide) + engine.smoothers.pitchOffset + voice.drift * engine.settings.wash * 0.01f;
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
void installTable(Engine& engine, int slot, const float* frames, const float* spectra,
                  const float* positions, int count);
void pickUpTables(Engine& engine);
void publish(Engine& engine);

} // namespace zembrik::dsp
