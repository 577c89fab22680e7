/*
 * Works out the voice filter's coefficients from a cutoff, a damping and a rate: the cutoff is
 * held in range, g = tan(π × cutoff / rate) comes from a series, and a1..a3 follow from g and the
 * damping. The vector path repeats these steps for eight lanes and flags the lanes it could not
 * work out. setVoiceFilterAndMemo keeps the inputs beside the result so that setVoiceFilterAt can
 * copy them later.
 */
#include "engine/voice/voice_filter.h"

#include "common/exp2_series.h"
#include "common/math_constants.h"
#include "common/wide_build.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

float filterDamping(float resonance)
{
    // Resonance 0 gives 1 / 0.55 ≈ 1.82; resonance 1 gives 1 / 12 ≈ 0.083.
    return 1.0f / (0.55f + 11.45f * resonance * resonance);
}

double tanSeries(double x)
{
    // The negated test also sends NaN to std::tan.
    if (!(x >= 0.0 && x < 1.5))
        return std::tan(x);
    return tanInRange(x);
}

void setVoiceFilter(Voice& voice, float cutoffHz, float damping, double rate)
{
    // At 48000 Hz the ceiling is 21600 Hz, so x stays below 0.45π ≈ 1.41, inside the series'
    // range.
    const float highest = static_cast<float>(0.45 * rate);
    // A NaN cutoff is held at the bottom rather than poisoning the filter states.
    const float cutoff = cutoffHz > 20.0f ? std::min(cutoffHz, highest) : 20.0f;
    voice.cutoff = cutoff;
    const float g = static_cast<float>(tanSeries(kPi * cutoff / rate));
    // These are the a1, a2 and a3 that runVoiceFilter takes.
    voice.filterA1 = 1.0f / (1.0f + g * (g + damping));
    voice.filterA2 = g * voice.filterA1;
    voice.filterA3 = g * voice.filterA2;
}

namespace {

// voiceFilterLanes' steps for four lanes from first, compiled for each build.
[[gnu::always_inline]] inline void voiceFilterFour(const float* logCutoff, float damping, double rate,
                                                   VoiceFilterLanes& out, int first)
{
    // exp2Series of each float, in range.
    const Double4 log2Hz = __builtin_convertvector(loadLanes<Float4>(logCutoff + first), Double4);
    // A NaN or out-of-range log2 cutoff feeds 0 to the series, and its lane's worked flag is
    // cleared.
    const Int64x4 exp2Worked = (log2Hz > -1000.0) & (log2Hz < 1000.0);
    const Double4 hz = exp2InRange<Double4, Int64x4>(exp2Worked ? log2Hz : Double4{});
    const Float4 cutoffHz = __builtin_convertvector(hz, Float4);
    // setVoiceFilter's steps.
    const float highest = static_cast<float>(0.45 * rate);
    // The same limits as setVoiceFilter, where a NaN compares false and becomes 20.
    const Float4 cutoff = cutoffHz > 20.0f ? (highest < cutoffHz ? highest : cutoffHz) : 20.0f;
    const Double4 x = kPi * __builtin_convertvector(cutoff, Double4) / rate;
    // This is tanSeries' range test; lanes outside it take 0 and are flagged.
    const Int64x4 tanWorked = (x >= 0.0) & (x < 1.5);
    const Float4 g = __builtin_convertvector(tanInRange(tanWorked ? x : Double4{}), Float4);
    const Float4 a1 = 1.0f / (1.0f + g * (g + damping));
    const Float4 a2 = g * a1;
    storeLanes(out.cutoff + first, cutoff);
    storeLanes(out.a1 + first, a1);
    storeLanes(out.a2 + first, a2);
    storeLanes(out.a3 + first, g * a2);
    // Nonzero only where both series ran.
    storeLanes(out.worked + first, __builtin_convertvector(exp2Worked & tanWorked, Int4));
}

// Both fours in one body, so that their chains overlap; the same in each build.
void voiceFilterLanesBaseline(const float (&logCutoff)[voiceCount], float damping, double rate,
                              VoiceFilterLanes& out)
{
    voiceFilterFour(logCutoff, damping, rate, out, 0);
    voiceFilterFour(logCutoff, damping, rate, out, 4);
}

ZEMBRIK_WIDE_BUILD void voiceFilterLanesWide(const float (&logCutoff)[voiceCount], float damping, double rate,
                                             VoiceFilterLanes& out)
{
    voiceFilterFour(logCutoff, damping, rate, out, 0);
    voiceFilterFour(logCutoff, damping, rate, out, 4);
}

} // namespace

void voiceFilterLanes(const float (&logCutoff)[voiceCount], float damping, double rate, VoiceFilterLanes& out)
{
    if (useWideBuild())
        voiceFilterLanesWide(logCutoff, damping, rate, out);
    else
        voiceFilterLanesBaseline(logCutoff, damping, rate, out);
}

void setVoiceFilterAndMemo(Voice& voice, VoiceFilterMemo& memo, float logCutoff, float damping, double rate)
{
    // The memo keeps the log2 cutoff from before the limits, so the same input later matches it.
    setVoiceFilter(voice, exp2Series(logCutoff), damping, rate);
    memo = {logCutoff, damping, rate, voice.cutoff, voice.filterA1, voice.filterA2, voice.filterA3};
}

} // namespace zembrik::dsp
