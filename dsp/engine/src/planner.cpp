#include "planner.h"

#include "move_shapes.h"
#include "note_effects.h"
#include "planner_change.h"
#include "planner_chord.h"
#include "planner_voices.h"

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
void takeVoice(Engine& engine, int v)
{
    Voice& voice = voiceAt(engine, v);
    const bool wasActive = voice.active;
    if (!wasActive)
        initVoice(engine, v);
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
void playFreshChord(Engine& engine, const ChordPlan& plan, const VoiceList& active, bool recent, bool reuse)
{
    if (!(active.count > 0 && recent))
        engine.chord.samplesSinceBurst = 0;
    engine.chord.mergeArmed = false;

    const int n = plan.chord.count;
    if (reuse)
        for (int k = n; k < active.count; ++k)
            releaseVoice(voiceAt(engine, active.index[k]), engine.sampleClock);

    for (int i = 0; i < n; ++i) {
        int v;
        if (reuse && i < active.count) {
            v = active.index[i];
            restartAttack(voiceAt(engine, v));
        } else {
            v = pickVoice(engine);
            takeVoice(engine, v);
        }
        Voice& voice = voiceAt(engine, v);
        const int32_t note = plan.chord.notes[i];
        voice.gain = voice.targetGain = noteGain(engine, note);
        voice.active = true;
        voice.gate = true;
        voice.moving = plan.moving;
        voice.mode = plan.moveMode;
        voice.note = note;
        voice.snapSounding = voice.extra = voice.inNewChord = voice.claimed = false;
        voice.glide = freshGlide(plan, i, engine.settings.moveTime);
    }
}

// No note is held: every gated voice lets go. With "Fold" the voices also gather at their
// mean pitch while they fade.
void releaseEveryVoice(Engine& engine)
{
    VoiceList gated;
    double pitchSum = 0.0;
    for (int v = 0; v < voiceCount; ++v) {
        Voice& voice = voiceAt(engine, v);
        if (!voice.gate)
            continue;
        gated.add(v);
        pitchSum += glideValue(voice.glide);
        releaseVoice(voice, engine.sampleClock);
    }
    if (engine.settings.move >= kMoveFold && gated.count >= 2) {
        const float mean = static_cast<float>(pitchSum / gated.count);
        for (int k = 0; k < gated.count; ++k) {
            GlideRecord& glide = voiceAt(engine, gated.index[k]).glide;
            glide = plainGlide(glideValue(glide), mean, 0.9, 0.5f);
        }
    }
    engine.chord.mergeArmed = false;
}

void assignVoices(Engine& engine)
{
    const ChordNotes chord = selectNotes(engine.chord);
    if (chord.count == 0) {
        releaseEveryVoice(engine);
        return;
    }
    const ChordPlan plan = describeChord(engine, chord);
    const VoiceList active = activeVoicesByPitch(engine);

    bool anySounding = false;
    for (const Voice& voice : engine.voices)
        anySounding = anySounding || (voice.active && voice.gate);
    // Plans that follow each other within the burst window are one gesture: a chord
    // pressed in pieces, or re-voiced right after it started.
    const bool recent = engine.chord.samplesSinceBurst < engine.chord.burstWindow;

    if (active.count == 0) {
        playFreshChord(engine, plan, active, recent, false);
    } else if (!anySounding && plan.moving) {
        // Only fading voices: a moving chord starts afresh, except that a progression step
        // after a pause glides on from the fading chord (without a move effect).
        if (plan.progression && !recent)
            changeChord(engine, plan, false);
        else
            playFreshChord(engine, plan, active, recent, recent && plan.progression);
    } else if (recent && plan.moving) {
        playFreshChord(engine, plan, active, recent, recent);
    } else {
        changeChord(engine, plan, plan.moveOn && !plan.progression);
    }
}

} // namespace

bool stepChordWindow(Engine& engine)
{
    bool planned = false;
    if (engine.chord.countdown >= 0) {
        --engine.chord.countdown;
        if (engine.chord.countdown < 0) {
            planChord(engine);
            planned = true;
        }
    }
    if (engine.chord.samplesSinceBurst < (1 << 30))
        ++engine.chord.samplesSinceBurst;
    ++engine.sampleClock;
    return planned;
}

void planChord(Engine& engine)
{
    assignVoices(engine);
    // The note effects follow the notes of the chord just planned.
    if (noteEffectsOn(engine.settings))
        rankNotes(engine);
}

} // namespace zembrik::dsp
