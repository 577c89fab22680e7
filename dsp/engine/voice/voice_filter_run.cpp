#include "engine/voice/voice_filter_run.h"

#include "engine/saw/saw_lanes.h"
#include "common/wide_build.h"

#include <cstdint>

namespace zembrik::dsp {

namespace {

// The lanes' filter coefficients, from each voice's last update.
struct CoefficientLanes {
    alignas(32) float a1[voiceCount];
    alignas(32) float a2[voiceCount];
    alignas(32) float a3[voiceCount];
};

// The filter of one channel for all lanes (runVoiceFilter's steps, lane by lane); lanes
// outside sounding keep their states and give silence.
template <typename Lanes, int Type>
[[gnu::always_inline]] inline typename Lanes::Floats filterLanes(typename Lanes::Floats& s1,
                                                                 typename Lanes::Floats& s2,
                                                                 const typename Lanes::Floats& x,
                                                                 const CoefficientLanes& c, float damping,
                                                                 const typename Lanes::Mask& sounding)
{
    using Floats = typename Lanes::Floats;
    const Floats a1 = Lanes::load(c.a1), a2 = Lanes::load(c.a2), a3 = Lanes::load(c.a3);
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
[[gnu::always_inline]] inline void filterAndSumBody(Voices& voiceStates, VoiceFilterMemo (&memos)[voiceCount],
                                                    const VoiceRunBuffers& buffers, const RenderCallSetup& call,
                                                    const RenderSampleInputs* in, size_t count, const int* voices,
                                                    int voiceTotal, float* left, float* right)
{
    using Floats = typename Lanes::Floats;
    alignas(32) int32_t length[voiceCount] = {}; // 0 for the voices not in the run
    alignas(32) float state[4][voiceCount];      // left-1, right-1, left-2, right-2 (Voice::filterState)
    CoefficientLanes coefficients;
    for (size_t v = 0; v < voiceCount; ++v) {
        const Voice& voice = voiceStates[v];
        for (int j = 0; j < 4; ++j)
            state[j][v] = voice.filterState[j];
        coefficients.a1[v] = voice.filterA1;
        coefficients.a2[v] = voice.filterA2;
        coefficients.a3[v] = voice.filterA3;
    }
    bool anyUnset = false; // a voice of the run without coefficients yet
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        length[v] = static_cast<int32_t>(buffers.inputs.length[v]);
        anyUnset = anyUnset || voiceAt(voiceStates, v).filterA2 == 0.0f;
    }
    Floats s1Left = Lanes::load(state[0]), s1Right = Lanes::load(state[1]);
    Floats s2Left = Lanes::load(state[2]), s2Right = Lanes::load(state[3]);

    for (size_t k = 0; k < count; ++k) {
        const RenderSampleInputs& at = in[k];
        if (at.updateFilter || anyUnset) {
            anyUnset = false;
            for (int n = 0; n < voiceTotal; ++n) {
                const int v = voices[n];
                Voice& voice = voiceAt(voiceStates, v);
                if (k < static_cast<size_t>(length[v]) && (at.updateFilter || voice.filterA2 == 0.0f)) {
                    const float logCutoff = buffers.filterEnv[k][v] * 6.0f * at.filterEnv + at.logCutoff;
                    setVoiceFilterAt(voice, memos[v], logCutoff, at.damping, call.rate);
                    coefficients.a1[v] = voice.filterA1;
                    coefficients.a2[v] = voice.filterA2;
                    coefficients.a3[v] = voice.filterA3;
                }
                anyUnset = anyUnset || voice.filterA2 == 0.0f;
            }
        }
        const auto sounding = Lanes::below(static_cast<int32_t>(k), length);
        const Floats xLeft = Lanes::load(buffers.filtered[k].left);
        const Floats xRight = Lanes::load(buffers.filtered[k].right);
        const Floats directLeft = Lanes::load(buffers.direct[k].left);
        const Floats directRight = Lanes::load(buffers.direct[k].right);
        const Floats gain = Lanes::load(buffers.scale[k]);

        const Floats yLeft = filterLanes<Lanes, Type>(s1Left, s2Left, xLeft, coefficients, at.damping, sounding);
        const Floats yRight = filterLanes<Lanes, Type>(s1Right, s2Right, xRight, coefficients, at.damping, sounding);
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

template <typename Lanes>
[[gnu::always_inline]] inline void filterAndSumByType(Voices& voiceStates, VoiceFilterMemo (&memos)[voiceCount],
                                                      const VoiceRunBuffers& buffers, const RenderCallSetup& call,
                                                      const RenderSampleInputs* in, size_t count, const int* voices,
                                                      int voiceTotal, float* left, float* right)
{
    switch (call.filterType) {
    case filterBandPass:
        filterAndSumBody<Lanes, filterBandPass>(voiceStates, memos, buffers, call, in, count, voices, voiceTotal, left,
                                                right);
        break;
    case filterHighPass:
        filterAndSumBody<Lanes, filterHighPass>(voiceStates, memos, buffers, call, in, count, voices, voiceTotal, left,
                                                right);
        break;
    default:
        filterAndSumBody<Lanes, filterLowPass>(voiceStates, memos, buffers, call, in, count, voices, voiceTotal, left,
                                               right);
    }
}

void filterAndSumBaseline(Voices& voiceStates, VoiceFilterMemo (&memos)[voiceCount], const VoiceRunBuffers& buffers,
                          const RenderCallSetup& call, const RenderSampleInputs* in, size_t count, const int* voices,
                          int voiceTotal, float* left, float* right)
{
    filterAndSumByType<BaselineLanes>(voiceStates, memos, buffers, call, in, count, voices, voiceTotal, left, right);
}

ZEMBRIK_WIDE_BUILD void filterAndSumWide(Voices& voiceStates, VoiceFilterMemo (&memos)[voiceCount],
                                         const VoiceRunBuffers& buffers, const RenderCallSetup& call,
                                         const RenderSampleInputs* in, size_t count, const int* voices, int voiceTotal,
                                         float* left, float* right)
{
    filterAndSumByType<WideLanes>(voiceStates, memos, buffers, call, in, count, voices, voiceTotal, left, right);
}

} // namespace

void filterAndSumRun(Voices& voiceStates, VoiceFilterMemo (&memos)[voiceCount], const VoiceRunBuffers& buffers,
                     const RenderCallSetup& call, const RenderSampleInputs* in, size_t count, const int* voices,
                     int voiceTotal, float* left, float* right)
{
    if (useWideBuild())
        filterAndSumWide(voiceStates, memos, buffers, call, in, count, voices, voiceTotal, left, right);
    else
        filterAndSumBaseline(voiceStates, memos, buffers, call, in, count, voices, voiceTotal, left, right);
}

} // namespace zembrik::dsp
