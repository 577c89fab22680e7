/*
 * Zembrik DSP library: the flat interface.
 *
 * Free functions over opaque handles. Every function accepts a null handle and then does
 * nothing, returning a neutral result (false, 0, a null pointer, 0.0, or the pitch 60.0
 * for the voice-pitch queries; engine_is_silent returns true). Block functions do nothing
 * for a zero length, a null buffer, or two written buffers that overlap in memory.
 * Objects are made by their new call and released only by their free call. Text crosses
 * as NUL-terminated UTF-8. Nothing here throws.
 *
 * Threads. The caller serialises the calls on one object, except those marked "any thread":
 * an engine or effect is rendered by one thread at a time (the audio thread), and prepared,
 * made and freed while no block of it runs. Functions that take no object may be called from
 * any thread.
 *
 * The four data blocks below are a contract between the library and its caller: their
 * sizes and offsets are fixed, and engine_layout_info reports the sizes the library was
 * built with so that a caller built against another layout can refuse to render.
 */
#ifndef ZEMBRIK_DSP_H
#define ZEMBRIK_DSP_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

typedef struct Engine Engine;
typedef struct Chorus Chorus;
typedef struct Delay Delay;
typedef struct Reverb Reverb;
typedef struct Dynamics Dynamics;
typedef struct RawWavetable RawWavetable;

/* ---- Data blocks (little-endian, natural alignment, padding written as 0) ---------- */

/* One wavetable oscillator's settings, 76 bytes. */
typedef struct OscParams {
    uint8_t on;          /* oscillator on; sounds only while a table is installed */
    uint8_t pad0[3];
    float frame;         /* frame position 0..1 */
    float level;         /* gain grows with its square */
    float pan;           /* -1 left .. +1 right */
    float semi;          /* transposition, semitones */
    float fine;          /* transposition, cents */
    int32_t unison;      /* unison members, used clamped 1..16 */
    float detune;        /* outermost unison member's offset, semitones */
    float blend;         /* weight of the outer unison members, 0..1 */
    float stereo;        /* pan spread of the unison members */
    float phase;         /* start phase 0..1 */
    float random;        /* random start phase amount 0..1 */
    int32_t warp;        /* 0 Off, 1 Bend, 2 Sync, 3 Formant, 4 Pulse Width, 5 Squeeze, 6 Quantize */
    float warpAmt;       /* 0..1 */
    int32_t morph;       /* 0 Off, 1..7 spectral morph modes */
    float morphAmt;      /* 0..1 */
    uint8_t route;       /* 1 Direct (past the voice filter), 0 Filter */
    uint8_t pad1[3];
    float motion;        /* depth of the frame-position movement, 0..1 */
    float speed;         /* rate of the frame-position movement, Hz */
} OscParams;

/* The engine's settings for one engine_process call, 512 bytes. Seconds, hertz and beats
 * are at the host rate. */
typedef struct EngineParams {
    float glide;             /* chord-change glide time, seconds */
    float glideCurve;        /* chord-change glide shape 0..1 */
    float glideCascade;      /* start stagger of chord-change glides 0..1 */
    float detune;            /* saw-stack spread, cents */
    float moveTime;          /* duration base of move-effect glides, seconds */
    float spare;             /* not read */
    float velocityAmount;    /* velocity sensitivity of a voice's gain */
    float bendRange;         /* pitch-bend range, semitones */
    int32_t move;            /* move mode 0..4 */
    float wash;              /* drift amount */
    uint8_t arpOn;
    uint8_t pad0[3];
    int32_t arpPattern;      /* 0 Up, 1 Down, 2 Up-Down, 3 Converge, 4 Random */
    double arpStep;          /* step length in arpeggiator-position units */
    float arpGate;           /* fraction of a step during which the step's voice sounds */
    uint8_t pad1[4];
    double arpPosition;      /* arpeggiator position at this call's first sample */
    double arpBlockPosition; /* at the host block's first sample; not read by the engine */
    double arpIncrement;     /* advance of arpPosition per host sample */
    float attack;            /* seconds */
    float release;           /* seconds to -60 dB */
    float decay;             /* seconds to -60 dB toward the sustain level */
    float sustain;           /* 0..1 */
    int32_t sawCount;        /* saw-stack size selector 1..9 */
    float pulse;             /* saw-to-pulse blend 0..1 */
    float sub;               /* sub-oscillator level */
    float noise;             /* white-noise level */
    int32_t filterType;      /* 0 low-pass, 1 band-pass, 2 high-pass */
    float vibRate;           /* Hz */
    float vibrato;           /* semitones */
    float filterVibrato;     /* octaves */
    float tone;              /* voice filter cutoff, Hz (used clamped 20..20000) */
    float resonance;         /* 0..1 */
    float filterEnv;         /* -1..1 (+-6 octaves) */
    float filterEnvDecay;    /* seconds to 1 % */
    float width;             /* stereo width 0..2 */
    int32_t voiceMode;       /* 0 saw stack, 1 FM stack, 2 vowel, 3 none */
    float fmRatio;
    float fmIndexStart;
    float fmIndexEnd;
    float fmDecay;           /* seconds */
    float fm2Ratio;
    float fm2Index;
    float fm2Decay;          /* seconds */
    float fm2Level;
    float harmonic2;
    float harmonic3;
    int32_t fmStack;         /* 1..3 */
    float vowel;             /* 0..1 */
    float voiceLevel;
    uint8_t engineIsSource;  /* 1: the engine sounds; 0: it only plans for hosted instruments */
    uint8_t pad2[3];
    OscParams osc[3];
    uint8_t progressionPlaying;
    uint8_t pad3[3];
    float hostedBendLimit;   /* semitones; 0 when no hosted instrument layer is on */
    int32_t nvNote;          /* 0 ALL, 1 LOW, 2 2ND, 3 3RD, 4 4TH, 5 TOP */
    float nvDepth;           /* semitones */
    float nvRate;            /* Hz */
    float nvStart;           /* seconds after the note start */
    float nvEnd;             /* seconds after the note start; 8 or more: never */
    int32_t nlNote;
    float nlDepth;           /* 0..1 */
    double nlPeriod;         /* beats */
    float nlStart;           /* seconds */
    float nlEnd;             /* seconds; 8 or more: never */
    double songPosition;     /* beats at this call's first sample */
    double beatIncrement;    /* beats per host sample */
} EngineParams;

/* One snapshot of the eight voices, written into the caller's ring; 160 bytes. */
typedef struct UiRingRecord {
    float pitch[8];
    float level[8];
    float detune[8];
    float gate[8];
    uint32_t jumps[8];
} UiRingRecord;

/* The engine's meters, rewritten at the end of every engine_process call; 364 bytes. */
typedef struct EngineMeters {
    float pitch[8];
    float level[8];
    float detune[8];
    float target[8];
    float cutoff[8];
    float fmIndex[8];
    float fm2Index[8];
    float fm2Env[8];
    float strike[8];
    int32_t jumps[8];
    float oscFrame[3];
    uint8_t oscFrameValid[3];
    uint8_t pad0;
    float pulse;
    float sub;
    float vowelPosition;
    uint8_t vowelValid;
    uint8_t pad1[3];
    float damping;
    uint8_t arpOn;
    uint8_t pad2[3];
    float arpStepSeconds;
} EngineMeters;

/* The reverb's settings, six floats. */
typedef struct ReverbParams {
    float size;      /* line-length factor, used clamped 0.4..2 */
    float decay;     /* seconds to -60 dB, used clamped 0.1..30 */
    float preDelay;  /* seconds, used clamped 0..0.3 */
    float lowCut;    /* Hz; no high-pass at or below 20.5 */
    float highCut;   /* Hz; no low-pass at or above 19900 */
    float damping;   /* 0..1 */
} ReverbParams;

/* ---- Engine ---------------------------------------------------------------------- */

/* Made, freed and prepared while no other call runs on the engine. */
Engine* engine_new(void);
void engine_free(Engine* engine);
/* Writes the sizes of EngineParams, OscParams, UiRingRecord and EngineMeters. */
void engine_layout_info(uint32_t out[4]);
/* oversampling <= 0 chooses: 2 below 88000 Hz, else 1. */
void engine_prepare(Engine* engine, double sample_rate, int max_block, int oversampling);

/* The rendering thread (the audio thread), one call at a time; the queries read what the
 * last of these calls published. */
void engine_reset(Engine* engine);
void engine_note_on(Engine* engine, int note, float velocity);
void engine_note_off(Engine* engine, int note);
void engine_set_sustain(Engine* engine, bool on);
void engine_all_notes_off(Engine* engine);
void engine_flush_chord(Engine* engine);
void engine_set_pitch_bend(Engine* engine, float bend);
void engine_set_mod_wheel(Engine* engine, float value);
/* Renders n samples and adds them into left and right. */
void engine_process(Engine* engine, float* left, float* right, size_t n,
                    const EngineParams* params, float scale,
                    UiRingRecord* ring, uint32_t capacity, uint32_t* counter);
void engine_held_notes(Engine* engine, uint64_t* low, uint64_t* high);
bool engine_is_silent(Engine* engine);
const EngineMeters* engine_meters(Engine* engine);
bool engine_voice_sounding(Engine* engine, int voice);
uint32_t engine_voice_generation(Engine* engine, int voice);
float engine_voice_pitch(Engine* engine, int voice);
float engine_voice_target_pitch(Engine* engine, int voice);
void engine_gain_step_peaks(Engine* engine, float* rise, float* fall);

/* Any thread, at any time, also while a block renders. */
/* The output's delay in host samples from the oversampling of the last prepare; an atomic read. */
uint32_t engine_latency_samples(Engine* engine);
/* Installs a copy of a table into oscillator slot 0..2: frames holds count x 2048 floats,
 * spectra count x 2050, positions count. count <= 0 or a null array clears the slot. */
void engine_set_wavetable(Engine* engine, int slot, const float* frames, const float* spectra,
                          const float* positions, int count);

/* ---- Raw wavetables -------------------------------------------------------------- */
/* Any thread; one table is freed only once no other call reads it. */
void wavetable_free(RawWavetable* table);
int wavetable_frame_count(const RawWavetable* table);
const float* wavetable_frame(const RawWavetable* table, int index);
/* Returns the name's full length in bytes; copies what fits, cut on a character boundary. */
size_t wavetable_name(const RawWavetable* table, char* buffer, size_t size);
/* Loads a ".wav" or ".vitaltable" file. On failure returns null and, when error is not null,
 * writes the code: 1 unreadable, 2 larger than 64 MiB, 3 malformed, 4 unsupported WAV
 * encoding, 5 unsupported extension (0 on success). */
RawWavetable* wavetable_load_file(const char* path, int* error);
/* Generates the factory table of that name (32 frames); null for an unknown or invalid name. */
RawWavetable* wavetable_factory(const char* name);
/* Writes the spectra of count consecutive 2048-sample cycles into count x 2050 floats, the
 * layout engine_set_wavetable takes: bins 0..1024 as (real, imaginary), unscaled forward
 * transform. Does nothing for null arrays or count <= 0. */
void cycle_spectra(const float* cycles, int count, float* spectra);

/* ---- Switch fades ---------------------------------------------------------------- */
/* The fade of a switch made while sound plays (an effect or a source in or out): its
 * length in samples at a rate (at least 1), and the gains of n samples of it, moving *done
 * (0 shut .. length open) one sample at a time toward open or shut; *done is left where the
 * n samples end. */
uint32_t switch_fade_samples(double rate); /* 1 for an unusable rate */
void switch_fade_gains(uint32_t* done, uint32_t length, bool open, float* gains, size_t n);

/* ---- Delay ----------------------------------------------------------------------- */

Delay* delay_new(void);
void delay_free(Delay* delay);
void delay_set_sample_rate(Delay* delay, double rate);
void delay_process(Delay* delay, float* left, float* right, size_t n, float mix,
                   float time_seconds, float feedback, float ping_pong, float tone_hz);

/* ---- Chorus ---------------------------------------------------------------------- */

Chorus* chorus_new(void);
void chorus_free(Chorus* chorus);
void chorus_set_sample_rate(Chorus* chorus, double rate);
void chorus_process(Chorus* chorus, float* left, float* right, size_t n, float amount,
                    float depth, float rate_hz);

/* ---- Reverb ---------------------------------------------------------------------- */

Reverb* reverb_new(void);
void reverb_free(Reverb* reverb);
void reverb_set_sample_rate(Reverb* reverb, double rate);
void reverb_set_params(Reverb* reverb, const ReverbParams* params);
/* Writes the wet signal only. The inputs may overlap each other, never an output. */
void reverb_process(Reverb* reverb, const float* in_left, const float* in_right,
                    float* out_left, float* out_right, size_t n);

/* ---- Dynamics -------------------------------------------------------------------- */

Dynamics* dynamics_new(void);
void dynamics_free(Dynamics* dynamics);
void dynamics_set_sample_rate(Dynamics* dynamics, double rate);
int dynamics_lookahead_samples(double rate);
/* Returns the block's largest gain reduction in dB (>= 0). */
float dynamics_process(Dynamics* dynamics, float* left, float* right, size_t n);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(OscParams) == 76, "OscParams layout");
static_assert(sizeof(EngineParams) == 512, "EngineParams layout");
static_assert(sizeof(UiRingRecord) == 160, "UiRingRecord layout");
static_assert(sizeof(EngineMeters) == 364, "EngineMeters layout");
static_assert(sizeof(ReverbParams) == 24, "ReverbParams layout");
#endif

#endif /* ZEMBRIK_DSP_H */
