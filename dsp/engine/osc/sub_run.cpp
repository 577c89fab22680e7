#include "engine/osc/sub_osc.h"

#include "engine/osc/sub_chunk.h"
#include "common/wide_build.h"

#include <algorithm>

namespace zembrik::dsp {

namespace {

// What the subs of a run take and give, a lane per voice, row k for sample k: the frequency
// and the sub level, and the sub's sample.
struct SubLanes {
    alignas(64) double frequency[kSubChunk][voiceCount];
    alignas(32) float level[kSubChunk][voiceCount];
    alignas(32) float out[kSubChunk][voiceCount];
};

// A lone voice, in lane m of the rows, by itself: its values taken out of the rows into rows
// of their own, its samples put back into lane m of out[k], both channels.
template <typename Lanes>
[[gnu::always_inline]] inline void renderLoneSub(double* phase, const OscillatorInputRows& rows, int32_t length, int m,
                                                 const SineTable& sine, double rate, size_t count, StereoLanes* out)
{
    double frequency[kSubChunk];
    alignas(16) float level[kSubChunk] = {};
    alignas(16) float sample[kSubChunk];
    for (size_t k = 0; k < count; ++k) {
        const bool sounds = static_cast<int32_t>(k) < length;
        frequency[k] = sounds ? rows.frequencyHz[k][m] : 0.0;
        level[k] = sounds ? rows.sub[k] : 0.0f;
    }
    renderSubRow<Lanes, kSubChunk>(*phase, sine, rate, count, frequency, level, sample);
    for (size_t k = 0; k < count; ++k) {
        out[k].left[m] = sample[k];
        out[k].right[m] = sample[k];
    }
}

// The subs of lanes 0 .. lanes - 1 in groups of Lanes: lane m's phase at phase[m] (null: no
// voice), its inputs from lane m of the rows over its first length[m] samples; out[k] gets
// each lane's sample k in both channels. A lone voice (in lane alone, else -1) moves by itself
// rather than in a group of idle lanes, and only its lane of out is written.
template <typename Lanes>
[[gnu::always_inline]] inline void renderSubsBody(double* const* phase, const OscillatorInputRows& rows,
                                                  const int32_t* length, int lanes, int alone, const SineTable& sine,
                                                  double rate, size_t count, StereoLanes* out)
{
    // The AVX-512 build takes more than four voices, never one alone.
    if constexpr (Lanes::kGroup == 4) {
        if (alone >= 0) {
            renderLoneSub<Lanes>(phase[alone], rows, length[alone], alone, sine, rate, count, out);
            return;
        }
    }
    SubLanes subs;
    double phases[voiceCount] = {};
    for (int m = 0; m < lanes; ++m)
        phases[m] = phase[m] != nullptr ? *phase[m] : 0.0;
    for (size_t k = 0; k < count; ++k)
        for (int m = 0; m < lanes; m += 4) {
            const Int4 sounds = loadLanes<Int4>(length + m) > static_cast<int32_t>(k);
            const Int64x4 soundsWide = __builtin_convertvector(sounds, Int64x4);
            storeLanes(subs.frequency[k] + m, soundsWide ? loadLanes<Double4>(rows.frequencyHz[k] + m) : Double4{});
            const float level = rows.sub[k];
            storeLanes(subs.level[k] + m, sounds ? Float4{level, level, level, level} : Float4{});
        }
    renderSubLanes<Lanes, kSubChunk>(phases, sine, rate, count, lanes, subs.frequency[0], subs.level[0], subs.out[0]);
    for (int m = 0; m < lanes; ++m)
        if (phase[m] != nullptr)
            *phase[m] = phases[m];
    for (size_t k = 0; k < count; ++k)
        for (int m = 0; m < lanes; m += 4) {
            const Float4 sample = loadLanes<Float4>(subs.out[k] + m);
            storeLanes(out[k].left + m, sample);
            storeLanes(out[k].right + m, sample);
        }
}

void renderSubsBaseline(double* const* phase, const OscillatorInputRows& rows, const int32_t* length, int lanes,
                        int alone, const SineTable& sine, double rate, size_t count, StereoLanes* out)
{
    renderSubsBody<BaselineLanes>(phase, rows, length, lanes, alone, sine, rate, count, out);
}

ZEMBRIK_WIDE_BUILD void renderSubsWide(double* const* phase, const OscillatorInputRows& rows, const int32_t* length,
                                       int lanes, int alone, const SineTable& sine, double rate, size_t count,
                                       StereoLanes* out)
{
    renderSubsBody<WideLanes>(phase, rows, length, lanes, alone, sine, rate, count, out);
}

ZEMBRIK_WIDEST_BUILD void renderSubsWidest(double* const* phase, const OscillatorInputRows& rows,
                                           const int32_t* length, int lanes, const SineTable& sine, double rate,
                                           size_t count, StereoLanes* out)
{
    renderSubsBody<WidestLanes>(phase, rows, length, lanes, -1, sine, rate, count, out);
}

} // namespace

void renderSubs(VoiceOscillatorState* const (&states)[voiceCount], const OscillatorInputRows& rows,
                const SineTable& sine, double rate, size_t count, StereoLanes* out)
{
    double* phase[voiceCount] = {};
    alignas(16) int32_t length[voiceCount] = {};
    int voiceTotal = 0, lanes = 0, last = 0;
    for (int m = 0; m < voiceCount; ++m) {
        if (states[m] == nullptr)
            continue;
        phase[m] = &states[m]->subPhase;
        length[m] = static_cast<int32_t>(std::min(rows.length[m], count));
        ++voiceTotal;
        lanes = m < 4 ? 4 : voiceCount;
        last = m;
    }
    if (voiceTotal == 0)
        return;
    const int alone = voiceTotal == 1 ? last : -1;
    if (useEightVoiceBuild(voiceTotal))
        renderSubsWidest(phase, rows, length, voiceCount, sine, rate, count, out);
    else if (useWideBuild())
        renderSubsWide(phase, rows, length, lanes, alone, sine, rate, count, out);
    else
        renderSubsBaseline(phase, rows, length, lanes, alone, sine, rate, count, out);
}

void renderSubs(const OscillatorLane* voices, int voiceTotal, const SineTable& sine, double rate, size_t count,
                StereoLanes* out)
{
    renderFromRecords(voices, voiceTotal, count, out,
                      [&](VoiceOscillatorState* const(&states)[voiceCount], const OscillatorInputRows& rows,
                          size_t length, StereoLanes* lanes) { renderSubs(states, rows, sine, rate, length, lanes); });
}

void renderSubRun(double& phase, const SineTable& sine, double rate, const VoiceOscillatorInputs* in, size_t count,
                  StereoSample* out)
{
    VoiceOscillatorState state;
    state.subPhase = phase;
    for (size_t done = 0; done < count; done += kRunLength) {
        const size_t n = std::min(kRunLength, count - done);
        const OscillatorLane voice{&state, in + done, n};
        StereoLanes lanes[kRunLength];
        renderSubs(&voice, 1, sine, rate, n, lanes);
        for (size_t k = 0; k < n; ++k)
            out[done + k] = {lanes[k].left[0], lanes[k].right[0]};
    }
    phase = state.subPhase;
}

}  // namespace zembrik::dsp
