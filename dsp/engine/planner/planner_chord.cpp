/*
 * Picks the chord's notes from the held and sustained note sets and derives what a chord plan
 * needs from them. When more than maxChordNotes are down, the preferred ones are kept and then put
 * back in pitch order. describeChord reads the lowest, highest and median of that ordered list,
 * and noteGain turns a note's stored velocity into gain.
 */
#include "engine/planner/planner_chord.h"

#include "engine/planner/move_shapes.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

// Which of two notes of an over-full note set is kept first.
bool keptBefore(const ChordWindow& chord, int32_t a, int32_t b)
{
    // Held notes come before notes only sustained, then the later stamp wins, then the lower note.
    const bool aHeld = chord.heldMask.has(a);
    if (aHeld != chord.heldMask.has(b))
        return aHeld;
    if (chord.noteStamp[a] != chord.noteStamp[b])
        return chord.noteStamp[a] > chord.noteStamp[b];
    return a < b;
}

} // namespace

ChordNotes selectNotes(const ChordWindow& window)
{
    int32_t all[128];
    int count = 0;
    for (int32_t note = 0; note < 128; ++note)
        if (window.heldMask.has(note) || window.sustainedMask.has(note))
            all[count++] = note;

    // An insertion sort by keptBefore puts the preferred notes first; the first maxChordNotes stay
    // and are sorted back by pitch.
    if (count > maxChordNotes) {
        for (int i = 1; i < count; ++i) {
            const int32_t note = all[i];
            int k = i;
            for (; k > 0 && keptBefore(window, note, all[k - 1]); --k)
                all[k] = all[k - 1];
            all[k] = note;
        }
        count = maxChordNotes;
        std::sort(all, all + count);
    }

    ChordNotes chord;
    std::copy(all, all + count, chord.notes);
    chord.count = count;
    return chord;
}

float excursionLimitFor(float hostedBendLimit)
{
    // Keeps one semitone inside a larger bend limit (2 gives 1), 0.4 for small limits, and 0,
    // which disables limitExcursion, otherwise.
    if (hostedBendLimit > 1.5f)
        return hostedBendLimit - 1.0f;
    if (hostedBendLimit > 0.0f)
        return 0.4f;
    return 0.0f;
}

float limitExcursion(float pitch, float target, float limit)
{
    // For example pitch 40, target 60, limit 1 gives 59.
    return limit > 0.0f ? std::clamp(pitch, target - limit, target + limit) : pitch;
}

float velocityGain(float velocity, float amount)
{
    // An amount of 0 gives gain 1 for any velocity; an amount of 1 gives (1.27 × velocity)^0.85.
    return 1.0f + (std::pow(velocity * 1.27f, 0.85f) - 1.0f) * amount;
}

float noteGain(const ChordWindow& chord, float velocityAmount, int32_t note)
{
    return velocityGain(chord.noteVelocity[note], velocityAmount);
}

ChordPlan describeChord(const EngineParams& settings, const ChordNotes& chord)
{
    const int n = chord.count;
    // Needs at least one note.
    const float lowest = static_cast<float>(chord.notes[0]);
    const float highest = static_cast<float>(chord.notes[n - 1]);

    ChordPlan plan;
    plan.chord = chord;
    // For an even count this is the lower middle note: with 4 notes, index 1.
    plan.median = static_cast<float>(chord.notes[(n - 1) / 2]);
    plan.centre = (lowest + highest) / 2.0f;
    plan.lowHub = std::max(plan.centre - kEclipseLowHubBelowCentre, 0.0f);
    plan.highHub = std::min(plan.centre + kEclipseHighHubAboveCentre, 127.0f);
    plan.topHub = std::min(highest + kSkyHubAboveTop, kSkyHubHighest);
    plan.excursionLimit = excursionLimitFor(settings.hostedBendLimit);
    plan.moveMode = std::clamp(settings.move, kMoveNormal, kMoveFold);
    plan.moveOn = settings.move > 0 && settings.moveTime > 0.01f;
    // A single note has nothing to gather or fan out: only the falling and rising moves
    // work on it.
    plan.moving = plan.moveOn && (plan.moveMode == kMoveSky || plan.moveMode == kMoveRiser || n >= 2);
    plan.progression = settings.progressionPlaying != 0;
    return plan;
}

} // namespace zembrik::dsp
