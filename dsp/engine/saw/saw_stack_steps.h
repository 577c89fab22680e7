// Where the saw stacks' saws read over a chunk of consecutive samples, the voices side by
// side, a lane per voice: first what each voice takes at each sample (the phase step at
// its frequency, the spread, the read level, its sub and noise), then each saw's phase
// moved on sample by sample with the table sample and fraction it reads noted. Worked out
// for the whole chunk before any table is read, so that the reads of one sample never wait
// on the phases of the one before.
#pragma once

#include "engine/math/lane_math.h"
#include "engine/math/oscillator_math.h"
#include "engine/saw/saw.h"
#include "engine/saw/saw_lanes.h"
#include "engine/saw/saw_stack.h"
#include "engine/osc/sub_chunk.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <utility>

namespace zembrik::dsp {

// A blend toward the upper level below this reads the lower level alone: its weight is 0.
inline constexpr float kSawBlendGate = 1e-4f;

// The pulse sounds while its level is above this.
inline constexpr float kPulseGate = 0.001f;

// The samples of a call are worked out in chunks of up to this many: a whole run, so that
// what each chunk sets up (the phases loaded and stored, the bounds of the steps) is done
// once per call. The chunk's steps and reads then take about 60 KB of the stack with voices
// in lanes. A lone sample (the one-sample call) is a chunk of its own size, which the
// compiler lays out flat.
constexpr size_t kSawRunChunk = kRunLength;

// Voices side by side make a group, the unit the phases and the reads work in: four in the
// baseline and wide builds, eight in the AVX-512 one. A call whose voices all lie in the first
// four lanes takes one group of four; others take two, or one of eight.
inline constexpr int kSawSmallGroup = 4;
inline constexpr int kSawGroupsMost = voiceCount / kSawSmallGroup;

// How a call lays its stacks out in lanes. Voices in lanes: lane m plays the voice of lane m
// of the rows, and slot k of every lane its k-th saw. Saws in lanes, for one or two voices: the
// four lanes of group g play the g-th voice of the call, and slot s of lane 4g + m its saw
// 4s + m; a voice then takes three slots where it would take nine.
enum class SawLayout { voicesInLanes, sawsInLanes };

// The voices of a call: which lanes of the rows (and of the output) hold them, their states
// and how many of the call's samples each sounds.
struct SawCallVoices {
    int total = 0;
    int lane[voiceCount] = {};                    // the lanes that hold voices, ascending
    VoiceOscillatorState* state[voiceCount] = {}; // by lane, null for a lane without a voice
    size_t length[voiceCount] = {};               // by lane, 0 for a lane without a voice
};

// What a chunk's voices take (SawChunkSteps) is laid out a lane per voice either way: with
// voices in lanes as in the rows, with saws in lanes the g-th voice of the call in lane g, and a
// group's lanes all take their voice's.
template <SawLayout Layout>
struct SawLaneMap {
    static constexpr bool kSawsInLanes = Layout == SawLayout::sawsInLanes;

    // The state of the voice a lane plays, in groups of groupSize lanes; null for none.
    static VoiceOscillatorState* state(const SawCallVoices& voices, int lane, int groupSize)
    {
        if constexpr (kSawsInLanes)
            return lane / groupSize < voices.total ? voices.state[voices.lane[lane / groupSize]] : nullptr;
        else
            return voices.state[lane];
    }
    // A group's lanes of a voice value, from the value of its first voice lane on.
    template <typename Lanes, typename Lane, typename Value>
    [[gnu::always_inline]] static Lane lanes(const Value* first)
    {
        if constexpr (kSawsInLanes) {
            if constexpr (std::is_same_v<Lane, typename Lanes::Doubles>)
                return Lanes::sameDoubles(*first);
            else
                return Lane{} + *first;
        } else {
            return loadLanes<Lane>(first);
        }
    }
    // The voices' lanes of group g: lane g alone with saws in lanes.
    template <typename Lanes>
    static constexpr int firstVoiceLane(int g)
    {
        return kSawsInLanes ? g : g * Lanes::kGroup;
    }
    template <typename Lanes>
    static constexpr int voiceLanes()
    {
        return kSawsInLanes ? 1 : Lanes::kGroup;
    }
    // The saw place m of a group plays in slot s, -1 for none.
    static constexpr int saw(const SawStackSettings& settings, int slot, int m)
    {
        if (!kSawsInLanes)
            return slot;
        const int k = kSawSmallGroup * slot + m;
        return k < settings.count ? k : -1;
    }
    static constexpr int slots(const SawStackSettings& settings)
    {
        return kSawsInLanes ? settings.slots : settings.count;
    }
};

// What bounds the phase steps of group g over the chunk's count samples: whether every lane's
// spread holds, whether every step is >= 0 (none is NaN), and the largest step.
struct SawStepBounds {
    bool spreadHeld = true;
    bool cyclesNonNegative = true;
    double maxCycles = 0.0;

    [[gnu::always_inline]] void add(bool held, bool nonNegative, double most)
    {
        spreadHeld = spreadHeld && held;
        cyclesNonNegative = cyclesNonNegative && nonNegative;
        maxCycles = std::max(maxCycles, most);
    }
};

// A value of each lane of the chunk's steps at each of its samples. With voices in lanes, row
// by row as the input rows hold them (lane m of sample i at i x voiceCount + m). With saws in
// lanes, where a lane stands for a whole voice, voice by voice: a voice's values follow one
// another over the chunk (sample i of lane g at g x kPadded + i), so that four samples go
// in and out as one vector; its row is padded to a whole number of fours.
template <typename T, size_t N, SawLayout Layout>
struct SawChunkValues {
    static constexpr bool kByVoice = Layout == SawLayout::sawsInLanes;
    static constexpr size_t kPadded = (N + 3) / 4 * 4;
    alignas(64) T values[kByVoice ? kSawGroupsMost * kPadded : N * voiceCount];

    static constexpr size_t index(size_t i, int lane)
    {
        return kByVoice ? static_cast<size_t>(lane) * kPadded + i : i * voiceCount + static_cast<size_t>(lane);
    }
    [[gnu::always_inline]] T* at(size_t i, int lane) { return values + index(i, lane); }
    [[gnu::always_inline]] const T* at(size_t i, int lane) const { return values + index(i, lane); }
    [[gnu::always_inline]] T operator()(size_t i, int lane) const { return values[index(i, lane)]; }
};

// What each lane takes at each sample of a chunk. Past a voice's samples (and in the lanes
// without a voice) the phase step is 0, so that the phases stand still, and the voice is
// silent: no spread, level 0, no sub and no noise.
template <size_t N, SawLayout Layout>
struct SawChunkSteps {
    template <typename T>
    using Values = SawChunkValues<T, N, Layout>;
    Values<double> cycles;    // a saw's phase step at the voice frequency, cycles
    Values<float> spread;     // cents, scaled by each saw's offset
    Values<int32_t> level;    // the read level's first float in the read and rise copies
    Values<float> blend;      // the weight of the level above
    Values<double> subFrequency; // Hz
    Values<float> subLevel;
    Values<float> sub;        // the sub's sample
    Values<float> noiseLeft;
    Values<float> noiseRight;
    float pulse[N];      // 0 at or below the gate
    float pulseLevel[N]; // 1 / (1 + 0.55 pulse) keeps the blend's level near the saw's; 1 while off
    SawStepBounds bounds[kSawGroupsMost]; // what bounds the phase steps of each group over the chunk
};

// Where each lane reads its table in each slot (SawLaneMap) at each sample: the sample at or
// before its phase, as the first of its neighbours in the read copy (saw.h) of its level,
// and the fraction of the way to the next one. With saws in lanes a stack takes at most
// kSawSlots slots.
template <size_t N, SawLayout Layout>
struct SawChunkReads {
    static constexpr size_t kSlots = Layout == SawLayout::sawsInLanes ? size_t{kSawSlots} : size_t{kSawStackSize};
    alignas(32) int32_t at[N][kSlots][voiceCount];
    alignas(32) float fraction[N][kSlots][voiceCount];
};

[[gnu::always_inline]] inline bool bitsEqual(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

[[gnu::always_inline]] inline bool bitsEqual(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The read levels of lanes at frequencies (Hz) and detunes (|cents|), L the lanes of the
// float vector V: the level's first float in the read and rise copies, and the weight of the
// level above (0 below the gate, where the lower level is read alone).
template <typename V>
struct SawReadLevels {
    IntLanes<V> at;
    V blend;
};

// One above the band level of sawBandLevel (a quarter octave of margin under the ceiling),
// within 0..40, NaN reading level 0, worked out in floats. 4 log2(ratio) + 1 =
// log2(2 ratio^4), so the whole level is the exponent of 2 ratio^4 and the blend toward the
// next level the log2 of its mantissa m, as 2 atanh(s) / ln 2 with s = (m - 1) / (m + 1) <=
// 1/3, the series to s^13 (within 2e-8). The floats keep the level within 5e-6 of the one
// worked out in doubles, which moves a saw's sample by about 1e-6 of its peak or less.
template <typename V>
[[gnu::always_inline]] inline SawReadLevels<V> sawReadLevels(const SawStackSettings& settings, V frequency,
                                                             V detune)
{
    using Ints = IntLanes<V>;
    const V zero{};
    // sawBandRatio, lane by lane: std::max and std::min as they compare, NaN passing through.
    const V widened = frequency * (1.0f + detune * static_cast<float>(kSawDetuneWidening));
    const V widest = widened < 1.0f ? zero + 1.0f : widened;
    const V scaled = widest * static_cast<float>(settings.bandScale);
    const V ratio = 1024.0f < scaled ? zero + 1024.0f : scaled;
    const V squared = ratio * ratio;
    const V raw = 2.0f * (squared * squared);
    const V power = raw >= 1.0f ? (raw < 0x1p40f ? raw : zero + 0x1p40f) : zero + 1.0f;

    const Ints bits = bitsOf<Ints>(power);
    const V m = floatOfBits<V>((bits & 0x7fffff) | 0x3f800000);
    const V s = (m - 1.0f) / (m + 1.0f);
    const V s2 = s * s;
    constexpr float c = static_cast<float>(2.0 / std::numbers::ln2);
    V series = zero + c / 13;
    for (const float k : {11.0f, 9.0f, 7.0f, 5.0f, 3.0f, 1.0f})
        series = series * s2 + c / k;
    const V blend = s * series;
    return {((bits >> 23) - 127) * kSawReadStride, blend >= kSawBlendGate ? blend : zero};
}

// The doubles and the 64-bit integers of as many lanes as the float vector F.
template <typename F>
struct SawStepLanes;
template <>
struct SawStepLanes<Float4> {
    using Doubles = Double4;
    using Longs = Int64x4;
};
template <>
struct SawStepLanes<Float8> {
    using Doubles = Double8;
    using Longs = Int64x8;
};

// Four lanes' inputs at a sample (or one lane's at four samples), and what they take of them;
// with F = Float8, eight lanes'.
template <typename F = Float4>
struct SawQuadInputs {
    IntLanes<F> sounds; // -1 where the voice sounds
    typename SawStepLanes<F>::Doubles frequencyHz;
    F bloom, extraSpreadCents, detuneCents, sub, noise, noiseLeft, noiseRight;
};

template <typename F = Float4>
struct SawQuadSteps {
    typename SawStepLanes<F>::Doubles cycles;
    typename SawStepLanes<F>::Doubles subFrequency;
    F spread, subLevel, noiseLeft, noiseRight;
    IntLanes<F> level;
    F blend;
    IntLanes<F> subSounds, noiseSounds; // -1 where the sub or the noise sounds
};

// Whether a sub or noise sounds in any lane of the quads seen so far.
struct SawQuadSounds {
    Int4 sub{};
    Int4 noise{};

    template <typename F>
    void add(const SawQuadSteps<F>& steps)
    {
        sub |= fours(steps.subSounds);
        noise |= fours(steps.noiseSounds);
    }
    // Eight lanes folded into four, lane m with lane m + 4.
    static Int4 fours(Int4 x) { return x; }
    static Int4 fours(Int8 x)
    {
        return __builtin_shufflevector(x, x, 0, 1, 2, 3) | __builtin_shufflevector(x, x, 4, 5, 6, 7);
    }
};

template <typename F>
[[gnu::always_inline]] inline SawQuadSteps<F> sawQuadSteps(const SawStackSettings& settings,
                                                           const SawQuadInputs<F>& in)
{
    using Doubles = typename SawStepLanes<F>::Doubles;
    const auto sounds = __builtin_convertvector(in.sounds, typename SawStepLanes<F>::Longs);
    const Doubles frequency = sounds ? in.frequencyHz : Doubles{};
    const F detune = in.sounds ? in.detuneCents : F{};
    const F noise = in.sounds & (in.noise > kNoiseGate) ? 0.45f * in.noise : F{};
    const F sub = in.sounds ? in.sub : F{};
    const SawReadLevels<F> levels =
        sawReadLevels(settings, __builtin_convertvector(frequency, F), detune < 0.0f ? -detune : detune);
    return {frequency * settings.samplePeriod,
            frequency,
            in.sounds ? unfused(in.bloom * in.detuneCents) + in.extraSpreadCents : F{},
            sub,
            noise != 0.0f ? noise * in.noiseLeft : F{},
            noise != 0.0f ? noise * in.noiseRight : F{},
            levels.at,
            levels.blend,
            sub > kSubGate,
            noise != 0.0f};
}

// The bounds of groups 0 .. groups - 1 of lanes: with saws in lanes a voice each, its values
// taken in a row; with voices in lanes kGroup lanes each, the lanes taken four at a time.
template <typename Lanes, SawLayout Layout, size_t N>
[[gnu::always_inline]] inline void sawStepBounds(int groups, size_t count, SawChunkSteps<N, Layout>& steps)
{
    if constexpr (Layout == SawLayout::sawsInLanes) {
        for (int g = 0; g < groups; ++g) {
            const float* spread = steps.spread.at(0, g);
            const double* cycles = steps.cycles.at(0, g);
            bool held = true, nonNegative = true;
            double most = 0.0;
            for (size_t i = 0; i < count; ++i) {
                held = held && bitsEqual(spread[i], spread[0]);
                nonNegative = nonNegative && cycles[i] >= 0.0;
                most = most < cycles[i] ? cycles[i] : most;
            }
            SawStepBounds bounds;
            bounds.add(held, nonNegative, most);
            steps.bounds[g] = bounds;
        }
    } else {
        Int4 held[2] = {Int4{} - 1, Int4{} - 1};
        Int64x4 nonNegative[2] = {Int64x4{} - 1, Int64x4{} - 1};
        Double4 maxCycles[2] = {};
        // The fours of lanes that hold the groups' lanes.
        const int halves = groups * Lanes::kGroup > 4 ? 2 : 1;
        for (size_t i = 0; i < count; ++i)
            for (int half = 0; half < halves; ++half) {
                const Int4 spread = loadLanes<Int4>(steps.spread.at(i, 4 * half));
                held[half] &= spread == loadLanes<Int4>(steps.spread.at(0, 4 * half));
                const Double4 cycles = loadLanes<Double4>(steps.cycles.at(i, 4 * half));
                nonNegative[half] &= cycles >= 0.0;
                maxCycles[half] = maxCycles[half] < cycles ? cycles : maxCycles[half];
            }
        for (int g = 0; g < groups; ++g) {
            SawStepBounds bounds;
            for (int m = g * Lanes::kGroup; m < (g + 1) * Lanes::kGroup; ++m)
                bounds.add(held[m / 4][m % 4] != 0, nonNegative[m / 4][m % 4] != 0, maxCycles[m / 4][m % 4]);
            steps.bounds[g] = bounds;
        }
    }
}

// A quad's steps into the chunk's: four lanes from lane m on at sample i with voices in lanes,
// four samples from sample i on of lane m with saws in lanes. WithLevels false leaves the read
// levels out, and with them their arithmetic, for the caller to take otherwise.
template <bool WithLevels = true, size_t N, SawLayout Layout, typename F>
[[gnu::always_inline]] inline void storeSawQuad(SawChunkSteps<N, Layout>& steps, size_t i, int m,
                                                const SawQuadSteps<F>& out)
{
    storeLanes(steps.cycles.at(i, m), out.cycles);
    storeLanes(steps.subFrequency.at(i, m), out.subFrequency);
    storeLanes(steps.spread.at(i, m), out.spread);
    storeLanes(steps.subLevel.at(i, m), out.subLevel);
    storeLanes(steps.noiseLeft.at(i, m), out.noiseLeft);
    storeLanes(steps.noiseRight.at(i, m), out.noiseRight);
    if constexpr (WithLevels) {
        storeLanes(steps.level.at(i, m), out.level);
        storeLanes(steps.blend.at(i, m), out.blend);
    }
}

// The read levels of eight lanes at sample i of the chunk (or of sixteen, lanes 0..7 at samples
// i and i + 1, with V = Float16), from their frequencies (0 where silent, as the steps hold
// them) and the rows' detune, as sawQuadSteps takes them.
template <typename V, size_t N>
[[gnu::always_inline]] inline void storeEightLaneLevels(const SawStackSettings& settings,
                                                        const OscillatorInputRows& rows, const int32_t* length,
                                                        size_t first, size_t i,
                                                        SawChunkSteps<N, SawLayout::voicesInLanes>& steps)
{
    // Sample i + j's detune in the lanes that sound.
    const auto detuneAt = [&](size_t j) {
        const Int8 sounds = loadLanes<Int8>(length) > static_cast<int32_t>(i + j);
        return sounds ? sameInEveryLane<Float8>(&rows.detuneCents[first + i + j]) : Float8{};
    };
    const auto frequencyAt = [&](size_t j) {
        return __builtin_convertvector(loadLanes<Double8>(steps.subFrequency.at(i + j, 0)), Float8);
    };
    V frequency, detune;
    if constexpr (std::is_same_v<V, Float16>) {
        frequency = WidestLanes::join(frequencyAt(0), frequencyAt(1));
        detune = WidestLanes::join(detuneAt(0), detuneAt(1));
    } else {
        frequency = frequencyAt(0);
        detune = detuneAt(0);
    }
    const SawReadLevels<V> levels = sawReadLevels(settings, frequency, detune < 0.0f ? -detune : detune);
    storeLanes(steps.level.at(i, 0), levels.at);
    storeLanes(steps.blend.at(i, 0), levels.blend);
}

// The steps of lanes 0 .. lanes - 1 (a lane per voice, lanes a whole number of the lanes of F)
// from the rows, rows[first + i] at chunk sample i; length[m] the samples lane m sounds in the
// chunk. F is Float4, or Float8 in the AVX-512 build, whose groups are of eight.
template <typename F, size_t N>
[[gnu::always_inline]] inline void sawLaneSteps(const SawStackSettings& settings, const OscillatorInputRows& rows,
                                                const int32_t* length, int lanes, size_t first, size_t count,
                                                SawChunkSteps<N, SawLayout::voicesInLanes>& steps,
                                                SawQuadSounds& sounds)
{
    using Ints = IntLanes<F>;
    constexpr int kLanes = sizeof(F) / sizeof(float);
    // Eight lanes are all of the AVX-512 build's lanes.
    constexpr bool kLevelsInPairs = kLanes == 8;
    for (size_t i = 0; i < count; ++i) {
        const size_t k = first + i;
        for (int m = 0; m < lanes; m += kLanes) {
            const SawQuadInputs<F> in{
                loadLanes<Ints>(length + m) > static_cast<int32_t>(i),
                loadLanes<typename SawStepLanes<F>::Doubles>(rows.frequencyHz[k] + m),
                loadLanes<F>(rows.bloom[k] + m),
                loadLanes<F>(rows.extraSpreadCents[k] + m),
                sameInEveryLane<F>(&rows.detuneCents[k]),
                sameInEveryLane<F>(&rows.sub[k]),
                sameInEveryLane<F>(&rows.noise[k]),
                loadLanes<F>(rows.noiseLeft[k] + m),
                loadLanes<F>(rows.noiseRight[k] + m),
            };
            const SawQuadSteps<F> out = sawQuadSteps(settings, in);
            sounds.add(out);
            storeSawQuad<!kLevelsInPairs>(steps, i, m, out);
        }
        // Each sample's read levels hang on a long chain of dependent steps (a division and a
        // series): taken two samples at a time in sixteen lanes, more of them are under way at
        // once.
        if constexpr (kLevelsInPairs) {
            if (i % 2 == 1)
                storeEightLaneLevels<Float16>(settings, rows, length, first, i - 1, steps);
            else if (i + 1 == count)
                storeEightLaneLevels<Float8>(settings, rows, length, first, i, steps);
        }
    }
}

// Lane `lane` of rows[k[0]] .. rows[k[3]] as one vector, made in registers.
template <typename V, typename T>
[[gnu::always_inline]] inline V columnOf(const T (*rows)[voiceCount], const size_t (&k)[4], int lane)
{
    return V{rows[k[0]][lane], rows[k[1]][lane], rows[k[2]][lane], rows[k[3]][lane]};
}

// values[k[0]] .. values[k[3]] of a value every voice takes alike, as one vector.
[[gnu::always_inline]] inline Float4 samplesOf(const float* values, const size_t (&k)[4])
{
    return Float4{values[k[0]], values[k[1]], values[k[2]], values[k[3]]};
}

// The steps of lane g alone from lane `lane` of the rows, four samples at a time; length the
// samples it sounds in the chunk. A quad past the chunk's last sample repeats that sample's
// row, silent, into the padding of lane g's values.
template <size_t N>
[[gnu::always_inline]] inline void sawVoiceSteps(const SawStackSettings& settings, const OscillatorInputRows& rows,
                                                 int lane, int32_t length, int g, size_t first, size_t count,
                                                 SawChunkSteps<N, SawLayout::sawsInLanes>& steps,
                                                 SawQuadSounds& sounds)
{
    const size_t last = first + count - 1;
    for (size_t i = 0; i < count; i += 4) {
        const size_t k[4] = {first + i, std::min(first + i + 1, last), std::min(first + i + 2, last),
                             std::min(first + i + 3, last)};
        const SawQuadInputs<> in{
            Int4{0, 1, 2, 3} + static_cast<int32_t>(i) < length,
            columnOf<Double4>(rows.frequencyHz, k, lane),
            columnOf<Float4>(rows.bloom, k, lane),
            columnOf<Float4>(rows.extraSpreadCents, k, lane),
            samplesOf(rows.detuneCents, k),
            samplesOf(rows.sub, k),
            samplesOf(rows.noise, k),
            columnOf<Float4>(rows.noiseLeft, k, lane),
            columnOf<Float4>(rows.noiseRight, k, lane),
        };
        const SawQuadSteps<> out = sawQuadSteps(settings, in);
        sounds.add(out);
        storeSawQuad(steps, i, g, out);
    }
}

// The subs of the chunk's lanes: with saws in lanes voice by voice.
template <typename Lanes, SawLayout Layout, size_t N>
[[gnu::always_inline]] inline void sawChunkSubs(const SawCallVoices& voices, const SineTable& sine,
                                                const SawStackSettings& settings, size_t count, int groups, int lanes,
                                                SawChunkSteps<N, Layout>& steps)
{
    using Map = SawLaneMap<Layout>;
    if constexpr (Map::kSawsInLanes) {
        for (int g = 0; g < groups; ++g)
            renderSubRow<Lanes, N>(voices.state[voices.lane[g]]->subPhase, sine, settings.rate, count,
                            steps.subFrequency.at(0, g), steps.subLevel.at(0, g), steps.sub.at(0, g));
    } else {
        double phase[voiceCount] = {};
        for (int m = 0; m < lanes; ++m)
            if (voices.state[m] != nullptr)
                phase[m] = voices.state[m]->subPhase;
        renderSubLanes<Lanes, N>(phase, sine, settings.rate, count, lanes, steps.subFrequency.values,
                                 steps.subLevel.values, steps.sub.values);
        for (int m = 0; m < lanes; ++m)
            if (voices.state[m] != nullptr)
                voices.state[m]->subPhase = phase[m];
    }
}

// What sounds in a chunk besides the saws.
struct SawChunkSounds {
    bool pulse = false;
    bool sub = false;
    bool noise = false;
};

// Everything the chunk's lanes take, for the call's voices from sample first on, and what
// bounds the phase steps of each of the groups of Lanes; gives what sounds in it.
template <typename Lanes, SawLayout Layout, size_t N>
[[gnu::always_inline]] inline SawChunkSounds sawChunkSteps(const SawCallVoices& voices,
                                                           const OscillatorInputRows& rows, const SineTable& sine,
                                                           const SawStackSettings& settings, size_t first,
                                                           size_t count, int groups,
                                                           SawChunkSteps<N, Layout>& steps)
{
    using Map = SawLaneMap<Layout>;
    // A lane per voice, in groups of four for the subs.
    const int lanes = Map::kSawsInLanes ? kSawSmallGroup : groups * Lanes::kGroup;
    // The samples each lane of the steps sounds in the chunk.
    alignas(16) int32_t length[voiceCount] = {};
    for (int m = 0; m < lanes; ++m) {
        const int lane = Map::kSawsInLanes ? (m < voices.total ? voices.lane[m] : -1) : m;
        if (lane >= 0 && voices.length[lane] > first)
            length[m] = static_cast<int32_t>(std::min(voices.length[lane] - first, count));
    }
    SawQuadSounds sounds;
    // With saws in lanes, each group plays a voice.
    if constexpr (Map::kSawsInLanes) {
        for (int g = 0; g < groups; ++g)
            sawVoiceSteps(settings, rows, voices.lane[g], length[g], g, first, count, steps, sounds);
    } else {
        sawLaneSteps<std::conditional_t<Lanes::kGroup == 8, Float8, Float4>>(settings, rows, length, lanes, first,
                                                                              count, steps, sounds);
    }
    SawChunkSounds chunk;
    chunk.sub = anyLane(sounds.sub);
    chunk.noise = anyLane(sounds.noise);
    if (chunk.sub)
        sawChunkSubs<Lanes, Layout>(voices, sine, settings, count, groups, lanes, steps);

    // The pulse, over the samples of the voice that sounds longest.
    int longestLane = 0;
    for (int m = 1; m < lanes; ++m)
        longestLane = length[m] > length[longestLane] ? m : longestLane;
    for (size_t i = 0; i < count; ++i) {
        const float pulse = static_cast<int32_t>(i) < length[longestLane] ? rows.pulse[first + i] : 0.0f;
        const bool on = pulse > kPulseGate;
        chunk.pulse |= on;
        steps.pulse[i] = on ? pulse : 0.0f;
        steps.pulseLevel[i] = on ? 1.0f / (1.0f + 0.55f * pulse) : 1.0f;
    }
    sawStepBounds<Lanes>(groups, count, steps);
    return chunk;
}

// One slot of a group's lanes (Lanes::kGroup lanes from lane first), its phases kept in
// registers over a chunk. The walks stay put over a call, so the cent factors change only
// with the spread.
template <typename Lanes>
struct SawPhases {
    using Doubles = typename Lanes::Doubles;
    using GroupFloats = typename Lanes::GroupFloats;
    int slot;
    VoiceOscillatorState* voice[Lanes::kGroup]; // the voice each lane plays, null for none
    int position[Lanes::kGroup];                // the stack position each lane plays
    GroupFloats offset;          // kSawOffset of each lane's position
    GroupFloats walk;
    Doubles phase;
    Doubles factor;
};

// The values of x as the lanes of a vector, built from them one by one.
template <typename V, typename T, size_t Size>
[[gnu::always_inline]] inline V lanesOf(const T (&x)[Size])
{
    return [&]<size_t... M>(std::index_sequence<M...>) { return V{x[M]...}; }(std::make_index_sequence<Size>{});
}

template <typename Lanes, SawLayout Layout>
[[gnu::always_inline]] inline SawPhases<Lanes> loadSawPhases(const SawCallVoices& voices,
                                                             const SawStackSettings& settings, int first, int slot)
{
    using Map = SawLaneMap<Layout>;
    constexpr int group = Lanes::kGroup;
    SawPhases<Lanes> phases;
    phases.slot = slot;
    // A bound from a template argument, as size_t{...}: the compiler checks it is no narrowing.
    double phase[size_t{group}] = {};
    float walk[size_t{group}] = {}, offset[size_t{group}] = {};
    for (int m = 0; m < group; ++m) {
        VoiceOscillatorState* state = Map::state(voices, first + m, group);
        const int k = Map::saw(settings, slot, m);
        const bool plays = state != nullptr && k >= 0;
        phases.voice[m] = plays ? state : nullptr;
        phases.position[m] = plays ? settings.positions[k] : 0;
        if (plays) {
            phase[m] = state->sawPhase[phases.position[m]];
            walk[m] = state->walk[phases.position[m]];
            offset[m] = settings.offset[k];
        }
    }
    if constexpr (group == 8) {
        // In the AVX-512 build the lanes are put together in registers: written to memory one by
        // one and read back as a vector, each vector waited for its lanes' stores (a load is not
        // forwarded from several stores), for every slot of every chunk.
        phases.offset = lanesOf<typename Lanes::GroupFloats>(offset);
        phases.walk = lanesOf<typename Lanes::GroupFloats>(walk);
        phases.phase = lanesOf<typename Lanes::Doubles>(phase);
    } else {
        phases.offset = loadLanes<typename Lanes::GroupFloats>(offset);
        phases.walk = loadLanes<typename Lanes::GroupFloats>(walk);
        phases.phase = Lanes::groupDoubles(phase);
    }
    return phases;
}

template <typename Lanes>
[[gnu::always_inline]] inline void storeSawPhases(const SawPhases<Lanes>& saw)
{
    for (int m = 0; m < Lanes::kGroup; ++m)
        if (saw.voice[m] != nullptr)
            saw.voice[m]->sawPhase[saw.position[m]] = Lanes::lane(saw.phase, m);
}

template <typename Lanes>
[[gnu::always_inline]] inline void setSpread(SawPhases<Lanes>& saw, typename Lanes::GroupFloats spreadCents)
{
    saw.factor = centFactorLanes(Lanes::toDoubles(unfused(spreadCents * saw.offset) + saw.walk));
}

// Whether the saw's phases, all in [+0, 1), stay below 2 when moved on by steps of at most
// maxCycles cycles at the voice frequency (see advanceSaws). A phase of -0 is left to the
// checked steps, so that no move gives -0 (a step of -0 keeps it), which the AVX-512 build's
// wrap would turn into +0.
template <typename Lanes>
[[gnu::always_inline]] inline bool movesBelowTwo(const SawPhases<Lanes>& saw, double maxCycles)
{
    bool below = true;
    for (int m = 0; m < Lanes::kGroup; ++m) {
        const double phase = Lanes::lane(saw.phase, m);
        const double factor = Lanes::lane(saw.factor, m);
        below &= !std::signbit(phase) && phase < 1.0 && factor >= 0.0 && factor * maxCycles < 1.0;
    }
    return below;
}

// Moves the slot's phases on by sample i of the chunk and notes where they read. Unless
// Checked, every phase is known to move to below 2.
template <typename Lanes, SawLayout Layout, bool Checked, size_t N>
[[gnu::always_inline]] inline void stepSaw(SawPhases<Lanes>& saw, const SawChunkSteps<N, Layout>& steps, int g,
                                           size_t i, SawChunkReads<N, Layout>& reads)
{
    using Map = SawLaneMap<Layout>;
    using Doubles = typename Lanes::Doubles;
    using GroupInts = typename Lanes::GroupInts;
    const int lane = Map::template firstVoiceLane<Lanes>(g);
    const Doubles moved = saw.phase + saw.factor * Map::template lanes<Lanes, Doubles>(steps.cycles.at(i, lane));
    // The usual case: every phase moved less than a cycle forward. The read position is then
    // taken from the phase before its wrap, which gives the same sample and fraction a cycle
    // on (moved - 1 and the scaling by 2048 are exact) without waiting for the wrap.
    Doubles reading;
    if (!Checked || Lanes::allBelowTwo(moved)) {
        saw.phase = Lanes::wrapOnce(moved);
        reading = moved;
    } else {
        double wrapped[Lanes::kGroup];
        for (int m = 0; m < Lanes::kGroup; ++m)
            wrapped[m] = wrapPhase(Lanes::lane(moved, m));
        saw.phase = Lanes::groupDoubles(wrapped);
        reading = saw.phase;
    }
    GroupInts whole; // phase >= 0: truncation is floor
    typename Lanes::GroupFloats fraction;
    // Unless Checked, the phases moved from [+0, 1) by steps of +0 or more: none is -0.
    if constexpr (Checked)
        Lanes::split(reading * double(kSawCycleLength), whole, fraction);
    else
        Lanes::splitSignClear(reading * double(kSawCycleLength), whole, fraction);
    const GroupInts at =
        (whole & (kSawCycleLength - 1)) * 2 + Map::template lanes<Lanes, GroupInts>(steps.level.at(i, lane));
    const int first = g * Lanes::kGroup;
    storeLanes(reads.at[i][saw.slot] + first, at);
    storeLanes(reads.fraction[i][saw.slot] + first, fraction);
}

// Slots of a group stepped side by side over the chunk, each phase a chain of its own.
template <typename Lanes, SawLayout Layout, int Saws, bool Checked, size_t N>
[[gnu::always_inline]] inline void stepSaws(SawPhases<Lanes> (&saws)[size_t{Saws}],
                                            const SawChunkSteps<N, Layout>& steps, int g, size_t count,
                                            SawChunkReads<N, Layout>& reads)
{
    using Map = SawLaneMap<Layout>;
    const int first = Map::template firstVoiceLane<Lanes>(g);
    const size_t lanes = Map::template voiceLanes<Lanes>();
    for (size_t i = 0; i < count; ++i) {
        if (Checked && i > 0 &&
            std::memcmp(steps.spread.at(i, first), steps.spread.at(i - 1, first), sizeof(float) * lanes) != 0)
            for (SawPhases<Lanes>& saw : saws)
                setSpread(saw, Map::template lanes<Lanes, typename Lanes::GroupFloats>(steps.spread.at(i, first)));
        for (SawPhases<Lanes>& saw : saws)
            stepSaw<Lanes, Layout, Checked>(saw, steps, g, i, reads);
    }
}

// Slots from the slot-th on of group g over the chunk. The walks stay put over a call, so the
// cent factors change only with the spread. While the spread holds over the chunk, every
// phase starts in [0, 1) and no step (factor x cycles, rounded, at most factor x maxCycles,
// rounded) reaches a cycle, each phase moves to below 2 at every sample (a sum below 2
// rounds to below 2) and wraps back into [0, 1): the phases are moved on without checking
// for the rare phase that needs the full wrap.
template <typename Lanes, SawLayout Layout, int Saws, size_t N>
[[gnu::always_inline]] inline void advanceSaws(const SawCallVoices& voices, const SawStackSettings& settings,
                                               const SawChunkSteps<N, Layout>& steps, int g, int slot, size_t count,
                                               SawChunkReads<N, Layout>& reads)
{
    using Map = SawLaneMap<Layout>;
    SawPhases<Lanes> saws[size_t{Saws}];
    const SawStepBounds& bounds = steps.bounds[g];
    bool belowTwo = N > 1 && bounds.spreadHeld && bounds.cyclesNonNegative;
    for (int s = 0; s < Saws; ++s) {
        saws[s] = loadSawPhases<Lanes, Layout>(voices, settings, g * Lanes::kGroup, slot + s);
        setSpread(saws[s], Map::template lanes<Lanes, typename Lanes::GroupFloats>(
                               steps.spread.at(0, Map::template firstVoiceLane<Lanes>(g))));
        belowTwo = belowTwo && movesBelowTwo(saws[s], bounds.maxCycles);
    }
    if (belowTwo)
        stepSaws<Lanes, Layout, Saws, false>(saws, steps, g, count, reads);
    else
        stepSaws<Lanes, Layout, Saws, true>(saws, steps, g, count, reads);
    for (const SawPhases<Lanes>& phases : saws)
        storeSawPhases(phases);
}

// Where every lane of every group reads in each slot at each sample of the chunk,
// Lanes::kSawsAtOnce slots of a group side by side: enough chains to keep the processor busy,
// few enough to stay in registers.
template <typename Lanes, SawLayout Layout, int Saws = Lanes::kSawsAtOnce, size_t N>
[[gnu::always_inline]] inline void advanceGroup(const SawCallVoices& voices, const SawStackSettings& settings,
                                                const SawChunkSteps<N, Layout>& steps, int g, int slot, size_t count,
                                                SawChunkReads<N, Layout>& reads)
{
    if constexpr (Saws > 0) {
        for (; SawLaneMap<Layout>::slots(settings) - slot >= Saws; slot += Saws)
            advanceSaws<Lanes, Layout, Saws>(voices, settings, steps, g, slot, count, reads);
        advanceGroup<Lanes, Layout, Saws - 1>(voices, settings, steps, g, slot, count, reads);
    }
}

template <typename Lanes, SawLayout Layout, size_t N>
[[gnu::always_inline]] inline void sawChunkReads(const SawCallVoices& voices, const SawStackSettings& settings,
                                                 const SawChunkSteps<N, Layout>& steps, int groups, size_t count,
                                                 SawChunkReads<N, Layout>& reads)
{
    for (int g = 0; g < groups; ++g)
        advanceGroup<Lanes, Layout>(voices, settings, steps, g, 0, count, reads);
}

} // namespace zembrik::dsp
