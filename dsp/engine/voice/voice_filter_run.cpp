#include "engine/voice/voice_filter_run.h"

#include "engine/saw/saw_lanes.h"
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

// Each lane's coefficients over the run: those of the voice's last update, worked out again
// where the sample asks (updateFilter) or the voice has none yet. No coefficient depends on a
// filter's state, so they are all worked out before the filters run, which then make no call
// between their samples. Row 0 holds the coefficients before the run, row k + 1 those of
// sample k where it sets them.
void runCoefficients(Voices& voiceStates, VoiceFilterMemo (&memos)[voiceCount], const VoiceRunBuffers& buffers,
                     const RenderCallSetup& call, const RenderSampleInputs* in, size_t count, const int* voices,
                     int voiceTotal, CoefficientRows& rows)
{
    float(&a1)[voiceCount] = rows.a1[0];
    float(&a2)[voiceCount] = rows.a2[0];
    float(&a3)[voiceCount] = rows.a3[0];
    for (size_t v = 0; v < voiceCount; ++v) {
        a1[v] = voiceStates[v].filterA1;
        a2[v] = voiceStates[v].filterA2;
        a3[v] = voiceStates[v].filterA3;
    }
    size_t last = 0; // the row of the latest coefficients
    bool anyUnset = false; // a voice of the run without coefficients yet
    for (int n = 0; n < voiceTotal; ++n)
        anyUnset = anyUnset || voiceAt(voiceStates, voices[n]).filterA2 == 0.0f;
    for (size_t k = 0; k < count; ++k) {
        const RenderSampleInputs& at = in[k];
        rows.set[k] = at.updateFilter || anyUnset;
        if (!rows.set[k])
            continue;
        std::memcpy(rows.a1[k + 1], rows.a1[last], sizeof rows.a1[k]);
        std::memcpy(rows.a2[k + 1], rows.a2[last], sizeof rows.a2[k]);
        std::memcpy(rows.a3[k + 1], rows.a3[last], sizeof rows.a3[k]);
        last = k + 1;
        anyUnset = false;
        for (int n = 0; n < voiceTotal; ++n) {
            const int v = voices[n];
            Voice& voice = voiceAt(voiceStates, v);
            if (k < buffers.inputs.length[v] && (at.updateFilter || voice.filterA2 == 0.0f)) {
                const float logCutoff = buffers.filterEnv[k][v] * 6.0f * at.filterEnv + at.logCutoff;
                setVoiceFilterAt(voice, memos[v], logCutoff, at.damping, call.rate);
                rows.a1[last][v] = voice.filterA1;
                rows.a2[last][v] = voice.filterA2;
                rows.a3[last][v] = voice.filterA3;
            }
            anyUnset = anyUnset || voice.filterA2 == 0.0f;
        }
    }
}

// The filter of one channel for all lanes (runVoiceFilter's steps, lane by lane); lanes
// outside sounding keep their states and give silence.
template <typename Lanes, int Type>
[[gnu::always_inline]] inline typename Lanes::Floats filterLanes(typename Lanes::Floats& s1,
                                                                 typename Lanes::Floats& s2,
                                                                 const typename Lanes::Floats& x,
                                                                 const typename Lanes::Floats& a1,
                                                                 const typename Lanes::Floats& a2,
                                                                 const typename Lanes::Floats& a3, float damping,
                                                                 const typename Lanes::Mask& sounding)
{
    using Floats = typename Lanes::Floats;
    const Floats d = x - s2;
    const Floats bp = a1 * s1 + a2 * d;
    const Floats lp = s2 + a2 * s1 + a3 * d;
    s1 = Lanes::select(sounding, 2.0f * bp - s1, s1);
    s2 = Lanes::select(sounding, 2.0f * lp - s2, s2);
    if constexpr (Type == filterBandPass)
        return (damping + 0.5f) * bp;
    else if constexpr (Type == filterHighPass)
        return x - damping * bp - lp;
    else
        return lp;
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
    Floats s1Left = Lanes::load(state[0]), s1Right = Lanes::load(state[1]);
    Floats s2Left = Lanes::load(state[2]), s2Right = Lanes::load(state[3]);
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

        const Floats yLeft = filterLanes<Lanes, Type>(s1Left, s2Left, xLeft, a1, a2, a3, at.damping, sounding);
        const Floats yRight = filterLanes<Lanes, Type>(s1Right, s2Right, xRight, a1, a2, a3, at.damping, sounding);
        const Floats outLeft = (directLeft + at.filterOutputGain * yLeft) * gain;
        const Floats outRight = (directRight + at.filterOutputGain * yRight) * gain;
        left[k] += Lanes::sum(Lanes::select(sounding, outLeft, Floats{}));
        right[k] += Lanes::sum(Lanes::select(sounding, outRight, Floats{}));
    }

    Lanes::store(state[0], s1Left);
    Lanes::store(state[1], s1Right);
    Lanes::store(state[2], s2Left);
    Lanes::store(state[3], s2Right);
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
    runCoefficients(voiceStates, memos, buffers, call, in, count, voices, voiceTotal, coefficients);
    if (voiceTotal == 1) {
        const int v = voices[0];
        byFilterType(call.filterType, [&](auto t) {
            filterAndSumLone<t>(voiceAt(voiceStates, v), buffers, coefficients, in, count, v, left, right);
        });
    } else if (useWideBuild()) {
        filterAndSumWide(voiceStates, buffers, coefficients, call.filterType, in, count, voices, voiceTotal, left,
                         right);
    } else {
        filterAndSumBaseline(voiceStates, buffers, coefficients, call.filterType, in, count, voices, voiceTotal, left,
                             right);
    }
}

} // namespace zembrik::dsp
