#include "engine/voice/voice_filter_run.h"

#include "engine/saw/saw_lanes.h"
#include "common/vector_types.h"
#include "common/wide_build.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace zembrik::dsp {

namespace {

// The lanes' filter coefficients over a run: those before its first sample, then a row for
// each sample at which they are worked out again (set[k]), the lanes of the voices not
// worked out there carried over.
struct CoefficientRows {
    alignas(32) float a1[kRunLength + 1][voiceCount];
    alignas(32) float a2[kRunLength + 1][voiceCount];
    alignas(32) float a3[kRunLength + 1][voiceCount];
    bool set[kRunLength];
};

// The lanes' memos (VoiceFilterMemo) as the coefficients' step compares them, four lanes at
// a time: the inputs each one was worked out from and its coefficients.
struct MemoLanes {
    alignas(16) float logCutoff[voiceCount];
    alignas(16) float damping[voiceCount];
    alignas(16) int32_t otherRate[voiceCount]; // -1 where the memo is of another rate than the call's
    alignas(16) float a1[voiceCount];
    alignas(16) float a2[voiceCount];
    alignas(16) float a3[voiceCount];
};

void takeMemo(MemoLanes& lanes, const VoiceFilterMemo& memo, double rate, int v)
{
    lanes.logCutoff[v] = memo.logCutoff;
    lanes.damping[v] = memo.damping;
    lanes.otherRate[v] = memo.rate == rate ? 0 : -1;
    lanes.a1[v] = memo.a1;
    lanes.a2[v] = memo.a2;
    lanes.a3[v] = memo.a3;
}

// The voices whose memo does not hold (miss[v]) at a sample: their filters for cutoffs of
// 2^logCutoff[v] Hz, eight lanes at once, into their memos (the voices take them after the
// run); a lane outside the series' ranges one voice at a time.
void workOutMisses(Voices& voiceStates, VoiceFilterMemo (&memos)[voiceCount], MemoLanes& memo,
                   const float (&logCutoff)[voiceCount], const int32_t* miss, float damping, double rate)
{
    VoiceFilterLanes worked;
    voiceFilterLanes(logCutoff, damping, rate, worked);
    for (int v = 0; v < voiceCount; ++v) {
        if (miss[v] == 0)
            continue;
        if (worked.worked[v] != 0)
            memos[v] = {logCutoff[v], damping, rate, worked.cutoff[v], worked.a1[v], worked.a2[v], worked.a3[v]};
        else
            setVoiceFilterAndMemo(voiceAt(voiceStates, v), memos[v], logCutoff[v], damping, rate);
        takeMemo(memo, memos[v], rate, v);
    }
}

// Each lane's coefficients over the run: those of the voice's last update, worked out again
// where the sample asks (updateFilter) or the voice has none yet (setVoiceFilterAt's steps,
// four lanes at a time while the memos hold; the voices whose memo does not hold are worked
// out together by workOutMisses). No coefficient depends on a filter's state, so they are all worked out
// before the filters run, which then make no call between their samples. Row 0 holds the
// coefficients before the run, row k + 1 those of sample k where it sets them. The voices
// updated in the run are left with their memo's coefficients and cutoff, as each update
// leaves them.
void runCoefficients(Voices& voiceStates, VoiceFilterMemo (&memos)[voiceCount], const VoiceRunBuffers& buffers,
                     const RenderCallSetup& call, const RenderSampleInputs* in, size_t count, const int* voices,
                     int voiceTotal, CoefficientRows& rows)
{
    alignas(16) int32_t length[voiceCount] = {}; // 0 for the voices not in the run
    alignas(16) int32_t inRun[voiceCount] = {};  // -1 for the voices in the run
    MemoLanes memo;
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voiceAt(voiceStates, v);
        rows.a1[0][v] = voice.filterA1;
        rows.a2[0][v] = voice.filterA2;
        rows.a3[0][v] = voice.filterA3;
        takeMemo(memo, memos[v], call.rate, v);
    }
    bool anyUnset = false; // a voice of the run without coefficients yet
    for (int n = 0; n < voiceTotal; ++n) {
        length[voices[n]] = static_cast<int32_t>(buffers.inputs.length[voices[n]]);
        inRun[voices[n]] = -1;
        anyUnset = anyUnset || voiceAt(voiceStates, voices[n]).filterA2 == 0.0f;
    }
    size_t last = 0; // the row of the latest coefficients
    Int4 updated[2] = {}; // the lanes set at some sample of the run
    for (size_t k = 0; k < count; ++k) {
        const RenderSampleInputs& at = in[k];
        rows.set[k] = at.updateFilter || anyUnset;
        if (!rows.set[k])
            continue;
        // The lanes set at this sample, their log2 cutoffs and those whose memo does not hold.
        Int4 set[2];
        alignas(16) float logCutoff[voiceCount];
        alignas(16) int32_t miss[voiceCount];
        for (int half = 0; half < 2; ++half) {
            const int first = 4 * half;
            const Int4 sounding = loadLanes<Int4>(length + first) > static_cast<int32_t>(k);
            const Int4 unset = load4(rows.a2[last] + first) == 0.0f;
            set[half] = at.updateFilter ? sounding : sounding & unset;
            const Float4 log2Hz = load4(buffers.filterEnv[k] + first) * 6.0f * at.filterEnv + at.logCutoff;
            const Int4 held = (log2Hz == load4(memo.logCutoff + first)) & (at.damping == load4(memo.damping + first)) &
                              ~loadLanes<Int4>(memo.otherRate + first);
            storeLanes(logCutoff + first, log2Hz);
            storeLanes(miss + first, set[half] & ~held);
        }
        if (anyLane(loadLanes<Int4>(miss) | loadLanes<Int4>(miss + 4)))
            workOutMisses(voiceStates, memos, memo, logCutoff, miss, at.damping, call.rate);
        Int4 unsetAfter = {};
        for (int half = 0; half < 2; ++half) {
            const int first = 4 * half;
            const Int4 take = set[half];
            const Float4 a2 = take ? load4(memo.a2 + first) : load4(rows.a2[last] + first);
            storeLanes(rows.a1[k + 1] + first, take ? load4(memo.a1 + first) : load4(rows.a1[last] + first));
            storeLanes(rows.a2[k + 1] + first, a2);
            storeLanes(rows.a3[k + 1] + first, take ? load4(memo.a3 + first) : load4(rows.a3[last] + first));
            unsetAfter |= loadLanes<Int4>(inRun + first) & (a2 == 0.0f);
            updated[half] |= take;
        }
        last = k + 1;
        anyUnset = anyLane(unsetAfter);
    }
    alignas(16) int32_t wasUpdated[voiceCount];
    storeLanes(wasUpdated, updated[0]);
    storeLanes(wasUpdated + 4, updated[1]);
    for (int v = 0; v < voiceCount; ++v)
        if (wasUpdated[v] != 0) {
            Voice& voice = voiceAt(voiceStates, v);
            voice.cutoff = memos[v].cutoff;
            voice.filterA1 = memos[v].a1;
            voice.filterA2 = memos[v].a2;
            voice.filterA3 = memos[v].a3;
        }
}

// A voice alone in its run: its lane of the coefficient rows (runCoefficients' for it, one
// voice at a time as setVoiceFilterAt takes it); the other lanes are not read.
void runLoneCoefficients(Voice& voice, VoiceFilterMemo& memo, const VoiceRunBuffers& buffers,
                         const RenderCallSetup& call, const RenderSampleInputs* in, size_t count, int v,
                         CoefficientRows& rows)
{
    const size_t length = buffers.inputs.length[v];
    rows.a1[0][v] = voice.filterA1;
    rows.a2[0][v] = voice.filterA2;
    rows.a3[0][v] = voice.filterA3;
    for (size_t k = 0; k < count; ++k) {
        const RenderSampleInputs& at = in[k];
        rows.set[k] = at.updateFilter || voice.filterA2 == 0.0f;
        if (!rows.set[k])
            continue;
        if (k < length)
            setVoiceFilterAt(voice, memo, buffers.filterEnv[k][v] * 6.0f * at.filterEnv + at.logCutoff, at.damping,
                             call.rate);
        rows.a1[k + 1][v] = voice.filterA1;
        rows.a2[k + 1][v] = voice.filterA2;
        rows.a3[k + 1][v] = voice.filterA3;
    }
}

// One channel's integrator states for all lanes (Voice::filterState's pairs), and a sample's
// output with the states after it.
template <typename Floats>
struct FilterLanes {
    Floats s1, s2;
};

template <typename Floats>
struct FilterLanesStep {
    Floats y;
    FilterLanes<Floats> after;
};

// The filter of one channel for all lanes (runVoiceFilter's steps, lane by lane); lanes
// outside sounding keep their states and give silence. The states go by value: a vector
// wider than the baseline's, kept by reference, stays in memory in the wide build.
template <typename Lanes, int Type>
[[gnu::always_inline]] inline FilterLanesStep<typename Lanes::Floats>
filterLanes(FilterLanes<typename Lanes::Floats> state, const typename Lanes::Floats& x,
            const typename Lanes::Floats& a1, const typename Lanes::Floats& a2, const typename Lanes::Floats& a3,
            float damping, const typename Lanes::Mask& sounding)
{
    using Floats = typename Lanes::Floats;
    const Floats s1 = state.s1, s2 = state.s2;
    const Floats d = x - s2;
    const Floats bp = a1 * s1 + a2 * d;
    const Floats lp = s2 + a2 * s1 + a3 * d;
    const FilterLanes<Floats> after = {Lanes::select(sounding, 2.0f * bp - s1, s1),
                                       Lanes::select(sounding, 2.0f * lp - s2, s2)};
    if constexpr (Type == filterBandPass)
        return {(damping + 0.5f) * bp, after};
    else if constexpr (Type == filterHighPass)
        return {x - damping * bp - lp, after};
    else
        return {lp, after};
}

template <typename Lanes, int Type>
[[gnu::always_inline]] inline void filterAndSumBody(Voices& voiceStates, const VoiceRunBuffers& buffers,
                                                    const CoefficientRows& coefficients, const RenderSampleInputs* in,
                                                    size_t count, const int* voices, int voiceTotal, float* left,
                                                    float* right)
{
    using Floats = typename Lanes::Floats;
    alignas(32) int32_t length[voiceCount] = {}; // 0 for the voices not in the run
    alignas(32) float state[4][voiceCount];      // left-1, right-1, left-2, right-2 (Voice::filterState)
    for (size_t v = 0; v < voiceCount; ++v)
        for (int j = 0; j < 4; ++j)
            state[j][v] = voiceStates[v].filterState[j];
    for (int n = 0; n < voiceTotal; ++n)
        length[voices[n]] = static_cast<int32_t>(buffers.inputs.length[voices[n]]);
    FilterLanes<Floats> stateLeft = {Lanes::load(state[0]), Lanes::load(state[2])};
    FilterLanes<Floats> stateRight = {Lanes::load(state[1]), Lanes::load(state[3])};
    Floats a1 = Lanes::load(coefficients.a1[0]), a2 = Lanes::load(coefficients.a2[0]);
    Floats a3 = Lanes::load(coefficients.a3[0]);

    for (size_t k = 0; k < count; ++k) {
        const RenderSampleInputs& at = in[k];
        if (coefficients.set[k]) {
            a1 = Lanes::load(coefficients.a1[k + 1]);
            a2 = Lanes::load(coefficients.a2[k + 1]);
            a3 = Lanes::load(coefficients.a3[k + 1]);
        }
        const auto sounding = Lanes::below(static_cast<int32_t>(k), length);
        const Floats xLeft = Lanes::load(buffers.filtered[k].left);
        const Floats xRight = Lanes::load(buffers.filtered[k].right);
        const Floats directLeft = Lanes::load(buffers.direct[k].left);
        const Floats directRight = Lanes::load(buffers.direct[k].right);
        const Floats gain = Lanes::load(buffers.scale[k]);

        const auto stepLeft = filterLanes<Lanes, Type>(stateLeft, xLeft, a1, a2, a3, at.damping, sounding);
        const auto stepRight = filterLanes<Lanes, Type>(stateRight, xRight, a1, a2, a3, at.damping, sounding);
        stateLeft = stepLeft.after;
        stateRight = stepRight.after;
        const Floats outLeft = (directLeft + at.filterOutputGain * stepLeft.y) * gain;
        const Floats outRight = (directRight + at.filterOutputGain * stepRight.y) * gain;
        left[k] += Lanes::sum(Lanes::select(sounding, outLeft, Floats{}));
        right[k] += Lanes::sum(Lanes::select(sounding, outRight, Floats{}));
    }

    Lanes::store(state[0], stateLeft.s1);
    Lanes::store(state[1], stateRight.s1);
    Lanes::store(state[2], stateLeft.s2);
    Lanes::store(state[3], stateRight.s2);
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        for (int j = 0; j < 4; ++j)
            voiceAt(voiceStates, v).filterState[j] = state[j][v];
    }
}

// A voice alone in its run: its lane's steps one sample at a time (runVoiceFilter's, as
// filterLanes takes them), without the other seven lanes. The sum across the lanes, all but
// its own +0, is its value plus +0.
template <int Type>
void filterAndSumLone(Voice& voice, const VoiceRunBuffers& buffers, const CoefficientRows& coefficients,
                      const RenderSampleInputs* in, size_t count, int v, float* left, float* right)
{
    const size_t length = buffers.inputs.length[v];
    float state[4]; // in registers rather than in the voice, which the sums might alias
    std::copy(std::begin(voice.filterState), std::end(voice.filterState), state);
    float a1 = coefficients.a1[0][v], a2 = coefficients.a2[0][v], a3 = coefficients.a3[0][v];
    for (size_t k = 0; k < length; ++k) {
        const RenderSampleInputs& at = in[k];
        if (coefficients.set[k]) {
            a1 = coefficients.a1[k + 1][v];
            a2 = coefficients.a2[k + 1][v];
            a3 = coefficients.a3[k + 1][v];
        }
        const StereoSample x = {buffers.filtered[k].left[v], buffers.filtered[k].right[v]};
        const StereoSample y = runVoiceFilter(state, a1, a2, a3, x, Type, at.damping);
        const float gain = buffers.scale[k][v];
        left[k] += 0.0f + (buffers.direct[k].left[v] + at.filterOutputGain * y.left) * gain;
        right[k] += 0.0f + (buffers.direct[k].right[v] + at.filterOutputGain * y.right) * gain;
    }
    std::copy(std::begin(state), std::end(state), voice.filterState);
    for (size_t k = length; k < count; ++k) {
        left[k] += 0.0f;
        right[k] += 0.0f;
    }
}

// f(std::integral_constant<int, type>{}) for the call's filter type: the filters' steps
// are compiled for each type.
template <typename F>
[[gnu::always_inline]] inline void byFilterType(int32_t type, F f)
{
    switch (type) {
    case filterBandPass: f(std::integral_constant<int, filterBandPass>{}); break;
    case filterHighPass: f(std::integral_constant<int, filterHighPass>{}); break;
    default: f(std::integral_constant<int, filterLowPass>{});
    }
}

void filterAndSumBaseline(Voices& voiceStates, const VoiceRunBuffers& buffers, const CoefficientRows& coefficients,
                          int32_t type, const RenderSampleInputs* in, size_t count, const int* voices, int voiceTotal,
                          float* left, float* right)
{
    byFilterType(type, [&](auto t) {
        filterAndSumBody<BaselineLanes, t>(voiceStates, buffers, coefficients, in, count, voices, voiceTotal, left,
                                           right);
    });
}

ZEMBRIK_WIDE_BUILD void filterAndSumWide(Voices& voiceStates, const VoiceRunBuffers& buffers,
                                         const CoefficientRows& coefficients, int32_t type,
                                         const RenderSampleInputs* in, size_t count, const int* voices, int voiceTotal,
                                         float* left, float* right)
{
    byFilterType(type, [&](auto t) ZEMBRIK_WIDE_BUILD {
        filterAndSumBody<WideLanes, t>(voiceStates, buffers, coefficients, in, count, voices, voiceTotal, left, right);
    });
}

} // namespace

void filterAndSumRun(Voices& voiceStates, VoiceFilterMemo (&memos)[voiceCount], const VoiceRunBuffers& buffers,
                     const RenderCallSetup& call, const RenderSampleInputs* in, size_t count, const int* voices,
                     int voiceTotal, float* left, float* right)
{
    CoefficientRows coefficients;
    if (voiceTotal == 1) {
        const int v = voices[0];
        runLoneCoefficients(voiceAt(voiceStates, v), memos[v], buffers, call, in, count, v, coefficients);
        byFilterType(call.filterType, [&](auto t) {
            filterAndSumLone<t>(voiceAt(voiceStates, v), buffers, coefficients, in, count, v, left, right);
        });
        return;
    }
    runCoefficients(voiceStates, memos, buffers, call, in, count, voices, voiceTotal, coefficients);
    if (useWideBuild()) {
        filterAndSumWide(voiceStates, buffers, coefficients, call.filterType, in, count, voices, voiceTotal, left,
                         right);
    } else {
        filterAndSumBaseline(voiceStates, buffers, coefficients, call.filterType, in, count, voices, voiceTotal, left,
                             right);
    }
}

} // namespace zembrik::dsp
