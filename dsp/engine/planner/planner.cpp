#include "engine/planner/planner.h"

#include "engine/planner/move_shapes.h"
#include "engine/planner/note_effects.h"
#include "engine/planner/planner_change.h"
#include "engine/planner/planner_chord.h"
#include "engine/planner/planner_voices.h"

#include <algorithm>

namespace zembrik::dsp {

namespace {

// How a voice of a fresh chord reaches note i of n: it jumps there, or, with a move effect,
// comes in from a hub pitch.
GlideRecord freshGlide(const ChordPlan& plan, int i, double moveTime)
{
    const int n = plan.chord.count;
    const float x = static_cast<float>(plan.chord.notes[i]);
    const float limit = plan.excursionLimit;
    if (!plan.moving)
        return jumpGlide(x);

    const int32_t mode = plan.moveMode;
    const double duration = moveDuration(mode, moveTime, n, i, x, plan.median);
    switch (mode) {
    case kMoveSky:
        // Every voice falls from above the chord; the top note lands first.
        return plainGlide(limitExcursion(plan.topHub, x, limit), x, duration, 0.5f);
    case kMoveRiser: {
        GlideRecord glide =
            plainGlide(limitExcursion(std::max(x - kRiserDropSemitones, 0.0f), x, limit), x, duration, 0.5f);
        glide.exponential = kMoveShapes[kMoveRiser].exponential;
        return glide;
    }
    case kMoveFold:
        // Voices fan out from the median note; farther notes take longer.
        return plainGlide(limitExcursion(plan.median, x, limit), x, duration, 0.5f);
    default: {
        // "Eclipse": the lower half comes up from far below, the upper half down from far
        // above; they meet at the centre, hold, and spread with the outer notes last.
        const float hub = i < n / 2 ? plan.lowHub : plan.highHub;
        GlideRecord glide = plainGlide(limitExcursion(hub, x, limit), x, duration, 0.5f);
        glide.midPitch = limitExcursion(plan.centre, x, limit);
        glide.attackPart = kMoveShapes[kMoveEclipse].attackPart;
        glide.holdPart = kMoveShapes[kMoveEclipse].holdPart;
        return glide;
    }
    }
}

// A voice picked for a fresh-chord note: an idle voice gets its random start state and
// starts from silence; a stolen one keeps its envelope and dips before fading back in.
void takeVoice(Voice& voice, Rng& rng, const OscParams (&osc)[voiceOscillatorCount])
{
    const bool wasActive = voice.active;
    if (!wasActive)
        initVoice(voice, rng, osc);
    advanceGeneration(voice);
    restartNoteEnvelopes(voice, FmRestart::jump);
    voice.fadeProgress = 0.0f;
    if (wasActive) {
        voice.fadeStart = std::min(0.3f, voice.fadeValue);
    } else {
        voice.envValue = 0.0f;
        clearFilterState(voice);
        voice.fadeStart = 0.0f;
    }
    restartAttack(voice);
}

// A chord that starts the voices afresh rather than moving them from an old chord. Within
// a burst of plans (reuse) the sounding voices are taken again in pitch order.
void playFreshChord(const PlannerPieces& planner, const ChordPlan& plan, const VoiceList& active, bool recent,
                    bool reuse)
{
    Voices& voices = planner.voices;
    const EngineParams& settings = planner.settings;
    if (!(active.count > 0 && recent))
        planner.chord.samplesSinceBurst = 0;
    planner.chord.mergeArmed = false;

    const int n = plan.chord.count;
    if (reuse)
        for (int k = n; k < active.count; ++k)
            releaseVoice(voiceAt(voices, active.index[k]), planner.sampleClock);

    for (int i = 0; i < n; ++i) {
        int v;
        if (reuse && i < active.count) {
            v = active.index[i];
            restartAttack(voiceAt(voices, v));
        } else {
            v = pickVoice(voices);
            takeVoice(voiceAt(voices, v), planner.rng, settings.osc);
        }
        Voice& voice = voiceAt(voices, v);
        const int32_t note = plan.chord.notes[i];
        voice.gain = voice.targetGain = noteGain(planner.chord, settings.velocityAmount, note);
        voice.active = true;
        voice.gate = true;
        voice.moving = plan.moving;
        voice.mode = plan.moveMode;
        voice.note = note;
        voice.snapSounding = voice.extra = voice.inNewChord = voice.claimed = false;
        voice.glide = freshGlide(plan, i, settings.moveTime);
    }
}

// No note is held: every gated voice lets go. With "Fold" the voices also gather at their
// mean pitch while they fade.
void releaseEveryVoice(Voices& voices, ChordWindow& chord, uint64_t sampleClock, int32_t move)
{
    VoiceList gated;
    double pitchSum = 0.0;
    for (int v = 0; v < voiceCount; ++v) {
        Voice& voice = voiceAt(voices, v);
        if (!voice.gate)
            continue;
        gated.add(v);
        pitchSum += glideValue(voice.glide);
        releaseVoice(voice, sampleClock);
    }
    if (move >= kMoveFold && gated.count >= 2) {
        const float mean = static_cast<float>(pitchSum / gated.count);
        for (int k = 0; k < gated.count; ++k) {
            GlideRecord& glide = voiceAt(voices, gated.index[k]).glide;
            glide = plainGlide(glideValue(glide), mean, 0.9, 0.5f);
        }
    }
    chord.mergeArmed = false;
}

void assignVoices(const PlannerPieces& planner)
{
    const ChordWindow& window = planner.chord;
    const ChordNotes chord = selectNotes(window);
    if (chord.count == 0) {
        releaseEveryVoice(planner.voices, planner.chord, planner.sampleClock, planner.settings.move);
        return;
    }
    const ChordPlan plan = describeChord(planner.settings, chord);
    const VoiceList active = activeVoicesByPitch(planner.voices);

    bool anySounding = false;
    for (const Voice& voice : planner.voices)
        anySounding = anySounding || (voice.active && voice.gate);
    // Plans that follow each other within the burst window are one gesture: a chord
    // pressed in pieces, or re-voiced right after it started.
    const bool recent = window.samplesSinceBurst < window.burstWindow;

    if (active.count == 0) {
        playFreshChord(planner, plan, active, recent, false);
    } else if (!anySounding && plan.moving) {
        // Only fading voices: a moving chord starts afresh, except that a progression step
        // after a pause glides on from the fading chord (without a move effect).
        if (plan.progression && !recent)
            changeChord(planner, plan, false);
        else
            playFreshChord(planner, plan, active, recent, recent && plan.progression);
    } else if (recent && plan.moving) {
        playFreshChord(planner, plan, active, recent, recent);
    } else {
        changeChord(planner, plan, plan.moveOn && !plan.progression);
    }
}

} // namespace

bool stepChordWindow(const PlannerPieces& planner)
{
    // The window is reached through planner each time rather than held across the plan: the
    // sample without a plan, nearly every one, then needs no saved register.
    bool planned = false;
    if (planner.chord.countdown >= 0) {
        --planner.chord.countdown;
        if (planner.chord.countdown < 0) {
            planChord(planner);
            planned = true;
        }
    }
    if (planner.chord.samplesSinceBurst < (1 << 30))
        ++planner.chord.samplesSinceBurst;
    ++planner.sampleClock;
    return planned;
}

void planChord(const PlannerPieces& planner)
{
    assignVoices(planner);
    // The note effects follow the notes of the chord just planned.
    if (noteEffectsOn(planner.settings))
        rankNotes(planner.ranks, planner.voices);
}

} // namespace zembrik::dsp
