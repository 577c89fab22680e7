/*
 * Computes two per-note effects, a vibrato and a rhythmic volume dip, applied only to voices
 * picked by their rank in the sorted chord. rankNotes gives each sounding voice its place.
 * prepareNoteEffects captures the settings for one render call. advanceNoteEffects then runs once
 * per voice per sample, keeping a per-voice note clock and vibrato phase. Both restart whenever
 * the voice's target pitch or generation changes. The volume effect takes a pulse value that the
 * caller derives with pulsePhase and notePulse.
 */
#include "engine/planner/note_effects.h"

#include "common/clamps.h"
#include "common/math_constants.h"
#include "engine/math/oscillator_math.h"
#include "engine/planner/planner_voices.h"
#include "common/smootherstep.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

constexpr float kVibratoRampSeconds = 0.15f;
constexpr float kVolumeRampSeconds = 0.02f;
constexpr float kNeverEndsSeconds = 8.0f; // an end time from here on keeps the effect on
// With 0.06, the pulse rises over phase 0..0.06, holds 1 until 0.5, falls over 0.5..0.56 and stays
// 0 for the rest of the period.
constexpr double kPulseRise = 0.06;       // fraction of the period for the rise and for the fall

float usableDepth(float depth)
{
    // NaN, infinite, zero and negative depths all become 0, which switches that effect off.
    return std::isfinite(depth) && depth > 0.0f ? depth : 0.0f;
}

} // namespace

bool noteEffectsOn(const EngineParams& settings)
{
    return usableDepth(settings.nvDepth) > 0.0f || usableDepth(settings.nlDepth) > 0.0f;
}

void rankNotes(NoteRanks& ranks, const Voices& voices)
{
    VoiceList listed;
    // While any voice is gated, only active gated voices are ranked.
    for (int v = 0; v < voiceCount; ++v)
        if (voiceAt(voices, v).active && voiceAt(voices, v).gate)
            listed.add(v);
    // Once the chord is let go, the fading voices keep their effects.
    if (listed.count == 0)
        for (int v = 0; v < voiceCount; ++v)
            if (voiceAt(voices, v).active)
                listed.add(v);
    sortByTargetPitch(listed, voices);
    // Unlisted voices keep kNoRank, which noteChosen always rejects.
    std::fill(std::begin(ranks.rank), std::end(ranks.rank), kNoRank);
    for (int k = 0; k < listed.count; ++k)
        ranks.rank[listed.index[k]] = static_cast<uint8_t>(k);
    ranks.count = static_cast<uint8_t>(listed.count);
}

bool noteChosen(int32_t choice, uint8_t rank, uint8_t rankCount)
{
    if (rank == kNoRank)
        return false;
    if (choice == noteAll)
        return true;
    // noteTop picks the last rank, count - 1.
    if (choice == noteTop)
        return rank + 1 == rankCount;
    // Other choices are 1-based places: choice 1 picks rank 0 and choice 3 picks rank 2. A choice
    // beyond the chord's size matches no voice.
    return int64_t{rank} + 1 == int64_t{choice};
}

float noteWindow(float t, float start, float end, float rampSeconds)
{
    // A NaN start or end time clamps to 0 and so switches the effect off.
    const float fadeIn = smootherstep(clamp01((t - start) / rampSeconds));
    // An end at or past kNeverEndsSeconds skips the fade-out. Example: with start 0.5 and ramp
    // 0.15, t = 0.575 gives a fade-in argument of 0.5.
    const float fadeOut = end < kNeverEndsSeconds ? smootherstep(clamp01((end - t) / rampSeconds)) : 1.0f;
    return fadeIn * fadeOut;
}

double pulsePhase(double songPositionBeats, double periodBeats)
{
    // A NaN period takes the shortest one rather than poisoning the phase.
    const double period = periodBeats > 1e-6 ? periodBeats : 1e-6;
    // Example: song position 5 beats with a period of 2 gives 2.5, wrapped to phase 0.5.
    return wrapPhase(songPositionBeats / period);
}

float notePulse(double phase)
{
    if (phase < kPulseRise)
        return smootherstep(static_cast<float>(phase / kPulseRise));
    if (phase < 0.5)
        return 1.0f;
    if (phase < 0.5 + kPulseRise)
        return 1.0f - smootherstep(static_cast<float>((phase - 0.5) / kPulseRise));
    return 0.0f;
}

NoteEffectsSetup prepareNoteEffects(const EngineParams& settings, double rate)
{
    NoteEffectsSetup setup;
    setup.secondsPerSample = 1.0 / rate;
    setup.vibratoNote = settings.nvNote;
    setup.vibratoDepth = usableDepth(settings.nvDepth);
    // The increment is in cycles per sample, so 6 Hz at 48000 gives 0.000125. A non-finite result
    // freezes the phase instead of corrupting it.
    const double increment = settings.nvRate / rate;
    setup.vibratoIncrement = std::isfinite(increment) ? increment : 0.0;
    setup.vibratoStart = settings.nvStart;
    setup.vibratoEnd = settings.nvEnd;
    setup.volumeNote = settings.nlNote;
    setup.volumeDepth = usableDepth(settings.nlDepth);
    setup.volumePeriod = settings.nlPeriod;
    setup.volumeStart = settings.nlStart;
    setup.volumeEnd = settings.nlEnd;
    setup.on = setup.vibratoDepth > 0.0f || setup.volumeDepth > 0.0f;
    return setup;
}

NoteEffectValues advanceNoteEffects(Voice& voice, uint8_t rank, uint8_t rankCount, const NoteEffectsSetup& setup,
                                    float pulse)
{
    // Resetting here makes the start and end times count from each note's own beginning, including
    // a voice retargeted or restarted mid-sound.
    if (voice.glide.targetPitch != voice.noteTarget || voice.generation != voice.noteGeneration) {
        voice.noteTarget = voice.glide.targetPitch;
        voice.noteGeneration = voice.generation;
        voice.nvPhase = 0.0;
        voice.noteTime = 0.0f;
    }
    // The clock advances before use, so a note's first sample sees t equal to one sample period.
    voice.noteTime += static_cast<float>(setup.secondsPerSample);
    const float t = voice.noteTime;

    NoteEffectValues values;
    if (setup.vibratoDepth > 0.0f && noteChosen(setup.vibratoNote, rank, rankCount)) {
        const float m = noteWindow(t, setup.vibratoStart, setup.vibratoEnd, kVibratoRampSeconds);
        if (m > 0.0f) {
            // The phase advances only while the window is open, so the vibrato resumes from where
            // it stopped.
            voice.nvPhase = wrapPhase(voice.nvPhase + setup.vibratoIncrement);
            values.pitchOffset =
                m * setup.vibratoDepth * static_cast<float>(std::sin(kTwoPi * voice.nvPhase));
        } else if (t < setup.vibratoStart) {
            voice.nvPhase = 0.0; // every note's vibrato begins at the same phase
        }
    }
    if (setup.volumeDepth > 0.0f && noteChosen(setup.volumeNote, rank, rankCount)) {
        const float m = noteWindow(t, setup.volumeStart, setup.volumeEnd, kVolumeRampSeconds);
        // The volume falls by depth × (1 - pulse). For example, depth 0.5, m = 1 and pulse 0 give
        // 0.5, while pulse 1 leaves it at 1.
        values.volume = 1.0f - m * setup.volumeDepth * (1.0f - pulse);
    }
    return values;
}

} // namespace zembrik::dsp
