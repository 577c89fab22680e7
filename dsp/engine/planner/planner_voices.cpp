#include "engine/planner/planner_voices.h"

#include "engine/math/oscillator_math.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zembrik::dsp {

namespace {

// Stable insertion sort of the list by key[voice index], ascending.
void sortByKey(VoiceList& list, const float (&key)[voiceCount])
{
    for (int i = 1; i < list.count; ++i) {
        const int voice = list.index[i];
        int k = i;
        for (; k > 0 && key[voice] < key[list.index[k - 1]]; --k)
            list.index[k] = list.index[k - 1];
        list.index[k] = voice;
    }
}

// The quietest voice that passes the filter (ties to the lower index); -1 when none does.
template <typename Filter>
int quietestVoice(const Voices& voices, Filter passes)
{
    int best = -1;
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voiceAt(voices, v);
        if (passes(voice) && (best < 0 || voice.level < voiceAt(voices, best).level))
            best = v;
    }
    return best;
}

} // namespace

VoiceList activeVoicesByPitch(const Voices& voices)
{
    VoiceList list;
    float pitch[voiceCount] = {};
    for (int v = 0; v < voiceCount; ++v) {
        pitch[v] = glideValue(voiceAt(voices, v).glide);
        if (voiceAt(voices, v).active)
            list.add(v);
    }
    sortByKey(list, pitch);
    return list;
}

void sortBySnapshotPitch(VoiceList& list, const Voices& voices)
{
    float pitch[voiceCount] = {};
    for (size_t v = 0; v < voiceCount; ++v)
        pitch[v] = voices[v].snapPitch;
    sortByKey(list, pitch);
}

void sortByTargetPitch(VoiceList& list, const Voices& voices)
{
    float pitch[voiceCount] = {};
    for (size_t v = 0; v < voiceCount; ++v)
        pitch[v] = voices[v].glide.targetPitch;
    sortByKey(list, pitch);
}

int pickVoice(const Voices& voices)
{
    for (int v = 0; v < voiceCount; ++v)
        if (!voiceAt(voices, v).active)
            return v;
    const int released = quietestVoice(voices, [](const Voice& voice) { return !voice.gate; });
    if (released >= 0)
        return released;
    return quietestVoice(voices, [](const Voice&) { return true; });
}

void initVoice(Voice& voice, Rng& rng, const OscParams (&osc)[voiceOscillatorCount])
{
    // Every value is one uniform number made of two consecutive steps of the generator.
    // The values are drawn one after another in the order they are stored: the nine saw
    // phases from the first saw to the last, then each oscillator's sixteen unison phases,
    // then the two drift phases.
    for (double& phase : voice.builtin.sawPhase)
        phase = unit(rng);
    for (int k = 0; k < voiceOscillatorCount; ++k)
        for (double& phase : voice.osc[k].unisonPhase)
            phase = wrapPhase(static_cast<double>(osc[k].phase) + static_cast<double>(osc[k].random) * unit(rng));
    for (float& phase : voice.driftPhase)
        phase = static_cast<float>(unit(rng));
    // Eight more steps are spent: every later consumer of the generator sees the sequence
    // move on by the same amount per voice start.
    for (int i = 0; i < 8; ++i)
        next(rng);
}

void releaseVoice(Voice& voice, uint64_t sampleClock)
{
    voice.gate = false;
    voice.moving = false;
    if (voice.envStage != envIdle)
        voice.envStage = envRelease;
    voice.releaseStamp = sampleClock;
}

void restartAttack(Voice& voice)
{
    voice.envStage = envAttack;
    voice.fastRelease = false;
}

void advanceGeneration(Voice& voice)
{
    // The counter wraps like the unsigned value the queries publish.
    voice.generation = static_cast<int32_t>(static_cast<uint32_t>(voice.generation) + 1u);
}

void restartNoteEnvelopes(Voice& voice, FmRestart fm)
{
    voice.justStarted = true;
    voice.builtin.fmRising = fm == FmRestart::rise;
    if (fm == FmRestart::jump) {
        voice.builtin.fmEnv[0] = 1.0f;
        voice.builtin.fmEnv[1] = 1.0f;
    }
}

void clearFilterState(Voice& voice)
{
    voice.filterEnvValue = 0.0f;
    std::fill(std::begin(voice.filterState), std::end(voice.filterState), 0.0f);
    std::fill(std::begin(voice.builtin.vowelState), std::end(voice.builtin.vowelState), 0.0f);
}

} // namespace zembrik::dsp
