#include "engine/planner/planner_change.h"

#include "engine/planner/planner_voices.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zembrik::dsp {

namespace {

constexpr float shortestGlideSeconds = 0.02f; // below this a chord change counts as a jump

// A note of the change that found no free voice: it gets a voice of its own, starting
// from startPitch.
struct ExtraNote {
    int32_t note = 0;
    int32_t index = 0;      // place among the change's new notes
    float startPitch = 0.0f;
};

// At most eight notes.
struct NoteList {
    int32_t notes[maxChordNotes] = {};
    int count = 0;
};

// Records where every voice stands when a change begins: what it sounds and where.
void takeSnapshot(ChordWindow& chord, Voices& voices)
{
    chord.mergeArmed = true;
    chord.snapshotStart = chord.windowStart;
    for (Voice& voice : voices) {
        voice.snapSounding = voice.active && voice.gate;
        voice.extra = false;
        voice.inNewChord = false;
        voice.snapPitch = glideValue(voice.glide);
        voice.oldNote = voice.snapSounding ? voice.note : -1;
    }
}

// The voice that sounded note at the snapshot and is still free to keep it, or null.
Voice* voiceOfOldNote(Voices& voices, int32_t note)
{
    for (Voice& voice : voices)
        if (voice.snapSounding && !voice.extra && !voice.claimed && voice.oldNote == note)
            return &voice;
    return nullptr;
}

// Old notes (pressed before the snapshot) keep the voices that sounded them; the other
// notes are new.
NoteList keepOldNotes(Voices& voices, const ChordWindow& window, const ChordNotes& chord, float glideSeconds)
{
    NoteList newNotes;
    for (int i = 0; i < chord.count; ++i) {
        const int32_t note = chord.notes[i];
        const bool oldNote = window.noteStamp[note] < window.snapshotStart;
        Voice* keeper = oldNote ? voiceOfOldNote(voices, note) : nullptr;
        if (keeper == nullptr) {
            newNotes.notes[newNotes.count++] = note;
            continue;
        }
        keeper->claimed = true;
        if (!keeper->gate)
            restartAttack(*keeper);
        keeper->gate = true;
        if (keeper->note != note) {
            // An earlier pass of this change had given the voice another note.
            keeper->note = note;
            keeper->glide = plainGlide(glideValue(keeper->glide), static_cast<float>(note), glideSeconds, 0.5f);
        }
    }
    return newNotes;
}

// A chord pressed just after the old one was let go still glides out of the old voices:
// the voices released last (within the recruit window of the latest release) become
// available as if they had been sounding at the snapshot.
void recruitReleasedVoices(Voices& voices, int32_t recruitWindow, VoiceList& available)
{
    VoiceList released;
    uint64_t latest = 0;
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voiceAt(voices, v);
        if (voice.active && !voice.gate && !voice.snapSounding) {
            released.add(v);
            latest = std::max(latest, voice.releaseStamp);
        }
    }
    for (int k = 0; k < released.count; ++k) {
        Voice& voice = voiceAt(voices, released.index[k]);
        if (static_cast<int64_t>(voice.releaseStamp) + recruitWindow >= static_cast<int64_t>(latest)) {
            voice.snapSounding = true;
            voice.snapPitch = glideValue(voice.glide);
            voice.oldNote = -1;
            available.add(released.index[k]);
        }
    }
}

// The available voice (position among nAvail, in pitch order) that new note j of nNew
// takes: a single note takes the middle voice, several spread evenly from the lowest to
// the highest voice.
int slotOf(int j, int nNew, int nAvail)
{
    if (nNew == 1)
        return (nAvail - 1) / 2;
    return static_cast<int>(std::lround(static_cast<double>(j) * (nAvail - 1) / (nNew - 1)));
}

// The note of the chord nearest to pitch; of two equally near, the lower.
float nearestNote(const ChordNotes& chord, float pitch)
{
    float best = static_cast<float>(chord.notes[0]);
    for (int i = 1; i < chord.count; ++i) {
        const float note = static_cast<float>(chord.notes[i]);
        if (std::fabs(note - pitch) < std::fabs(best - pitch))
            best = note;
    }
    return best;
}

bool contains(const NoteList& list, int32_t note)
{
    for (int i = 0; i < list.count; ++i)
        if (list.notes[i] == note)
            return true;
    return false;
}

// The voice for an extra note: an idle voice; else the quietest released voice that was
// not part of the old chord; else the quietest released voice; else the quietest of all.
int voiceForExtra(const Voices& voices)
{
    int best[3] = {-1, -1, -1};
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voiceAt(voices, v);
        if (!voice.active)
            return v;
        const bool tiers[3] = {!voice.gate && !voice.snapSounding, !voice.gate, true};
        for (int t = 0; t < 3; ++t)
            if (tiers[t] && (best[t] < 0 || voice.level < voiceAt(voices, best[t]).level))
                best[t] = v;
    }
    return best[0] >= 0 ? best[0] : best[1] >= 0 ? best[1] : best[2];
}

// Gives the voice the glide of a chord change, and the move effect's flags with it.
void glideToNote(Voice& voice, const GlideSetup& setup, int32_t note, int32_t index)
{
    setupGlide(voice.glide, setup, static_cast<float>(note), index);
    if (setup.wholeChordMove) {
        voice.moving = true;
        voice.mode = setup.moveMode;
    }
}

// Where the new notes of a change go: a place among the available voices, or an extra.
struct Distribution {
    int slotNote[voiceCount];        // new-note index per available position; -1: none
    ExtraNote extras[maxChordNotes];
    int extraCount = 0;

    bool assigns(int32_t note, const NoteList& newNotes, int nAvail) const
    {
        for (int k = 0; k < nAvail; ++k)
            if (slotNote[k] >= 0 && newNotes.notes[slotNote[k]] == note)
                return true;
        return false;
    }

    bool hasExtra(int32_t note) const
    {
        for (int e = 0; e < extraCount; ++e)
            if (extras[e].note == note)
                return true;
        return false;
    }
};

// New notes spread over the available voices in pitch order; a note whose voice is already
// taken becomes an extra that splits off from that voice's pitch.
Distribution distribute(const Voices& voices, const NoteList& newNotes, const VoiceList& available)
{
    Distribution d;
    std::fill(std::begin(d.slotNote), std::end(d.slotNote), -1);
    for (int j = 0; j < newNotes.count; ++j) {
        const int32_t note = newNotes.notes[j];
        if (available.count == 0) {
            d.extras[d.extraCount++] = {note, j, static_cast<float>(note)};
            continue;
        }
        const int slot = slotOf(j, newNotes.count, available.count);
        if (d.slotNote[slot] < 0)
            d.slotNote[slot] = j;
        else
            d.extras[d.extraCount++] = {note, j, glideValue(voiceAt(voices, available.index[slot]).glide)};
    }
    return d;
}

// Extras of an earlier pass of this change: gone at once when an available voice now plays
// their note, kept when their note is again an extra, otherwise let go. Returns the notes
// of the kept ones.
NoteList settleEarlierExtras(Voices& voices, uint64_t sampleClock, const Distribution& d, const NoteList& newNotes,
                             int nAvail)
{
    NoteList kept;
    for (Voice& voice : voices) {
        if (!voice.extra || !voice.gate)
            continue;
        if (d.assigns(voice.note, newNotes, nAvail)) {
            releaseVoice(voice, sampleClock);
            voice.fastRelease = true;
            voice.snapSounding = false;
            voice.extra = false;
        } else if (d.hasExtra(voice.note) && kept.count < maxChordNotes) {
            kept.notes[kept.count++] = voice.note;
        } else {
            releaseVoice(voice, sampleClock);
        }
    }
    return kept;
}

// An available voice takes new note j, whose velocity gives it gain.
void moveToNote(Voice& voice, const GlideSetup& setup, int32_t note, int32_t j, float gain)
{
    const bool wasGated = voice.gate;
    voice.gate = true;
    // A voice that already travels to this note since an earlier pass keeps its glide, and
    // with it the move it performs.
    if (!(voice.inNewChord && voice.note == note)) {
        voice.moving = false;
        voice.note = note;
        glideToNote(voice, setup, note, j);
    }
    voice.targetGain = gain; // the renderer slides the gain there
    if (!voice.inNewChord) {
        voice.inNewChord = true;
        restartAttack(voice);
        restartNoteEnvelopes(voice, FmRestart::rise);
    } else if (!wasGated) {
        restartAttack(voice);
    }
}

// An extra note starts a new voice life on a voice of its own.
void startExtra(const PlannerPieces& planner, const ExtraNote& extra, const GlideSetup& setup, float fadeTime)
{
    Voice& voice = voiceAt(planner.voices, voiceForExtra(planner.voices));
    const bool wasActive = voice.active;
    if (!wasActive)
        initVoice(voice, planner.rng, planner.settings.osc);
    voice.mode = kMoveNormal;
    voice.note = extra.note;
    voice.active = voice.gate = voice.snapSounding = voice.extra = voice.inNewChord = true;
    voice.moving = voice.claimed = false;
    voice.oldNote = -1;
    voice.glide = jumpGlide(extra.startPitch);
    if (extra.startPitch != static_cast<float>(extra.note) || setup.wholeChordMove)
        glideToNote(voice, setup, extra.note, extra.index);
    voice.gain = voice.targetGain = noteGain(planner.chord, planner.settings.velocityAmount, extra.note);
    advanceGeneration(voice);
    if (!wasActive)
        clearFilterState(voice);
    restartNoteEnvelopes(voice, FmRestart::jump);
    voice.envValue = 0.0f;
    restartAttack(voice);
    voice.fadeProgress = 0.0f;
    voice.fadeStart = 0.0f;
    voice.fadeTime = fadeTime;
}

} // namespace

void changeChord(const PlannerPieces& planner, const ChordPlan& plan, bool moveWanted)
{
    const EngineParams& settings = planner.settings;
    ChordWindow& chord = planner.chord;
    Voices& voices = planner.voices;
    const bool longGlide = settings.glide >= shortestGlideSeconds;
    const bool shortGlide = settings.glide < shortestGlideSeconds;
    const bool mergeCandidate = moveWanted || longGlide;

    // A change whose window opened soon after the previous change's is the rest of the
    // same gesture (a chord pressed in two groups): it is planned again against the same
    // snapshot rather than against what the first group set in motion.
    const bool merge = chord.mergeArmed && mergeCandidate &&
                       static_cast<int64_t>(chord.windowStart) < static_cast<int64_t>(chord.snapshotStart) + chord.mergeWindow;
    if (!merge)
        takeSnapshot(chord, voices);
    for (Voice& voice : voices)
        voice.claimed = false;

    const NoteList newNotes = keepOldNotes(voices, chord, plan.chord, settings.glide);
    const int nNew = newNotes.count;

    VoiceList available;
    bool anyClaimed = false;
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voiceAt(voices, v);
        anyClaimed = anyClaimed || voice.claimed;
        if (voice.active && voice.snapSounding && !voice.extra && !voice.claimed)
            available.add(v);
    }
    if (available.count == 0 && nNew > 0 && mergeCandidate)
        recruitReleasedVoices(voices, chord.recruitWindow, available);
    sortBySnapshotPitch(available, voices);
    const int nAvail = available.count;

    // The move effect belongs to changes of the whole chord.
    const bool moveNow = moveWanted && nNew > 0 && !anyClaimed;
    GlideSetup setup;
    setup.baseDuration = moveNow ? settings.moveTime : settings.glide;
    setup.wholeChordMove = moveNow;
    setup.moveMode = plan.moveMode;
    setup.newNoteCount = nNew;
    setup.excursionLimit = plan.excursionLimit;
    setup.topHub = plan.topHub;
    setup.shape = settings.glideCurve;
    setup.median = plan.median;
    setup.centre = plan.centre;
    setup.cascade = settings.glideCascade;
    setup.progressionPlaying = plan.progression;

    const Distribution d = distribute(voices, newNotes, available);

    // Old voices left without a note fade out, gliding toward the new chord as they go.
    for (int k = 0; k < nAvail; ++k) {
        Voice& voice = voiceAt(voices, available.index[k]);
        if (d.slotNote[k] >= 0 || !voice.gate)
            continue;
        releaseVoice(voice, planner.sampleClock);
        if (voice.oldNote >= 0 && ((longGlide && nNew > 0) || (shortGlide && moveNow))) {
            const float from = glideValue(voice.glide);
            const float to = settings.move >= kMoveFold ? plan.median : nearestNote(plan.chord, from);
            voice.glide = plainGlide(from, to, setup.baseDuration, 0.5f);
        }
    }

    const NoteList keptExtras = settleEarlierExtras(voices, planner.sampleClock, d, newNotes, nAvail);

    for (int k = 0; k < nAvail; ++k) {
        if (d.slotNote[k] < 0)
            continue;
        const int32_t note = newNotes.notes[d.slotNote[k]];
        moveToNote(voiceAt(voices, available.index[k]), setup, note, d.slotNote[k],
                   noteGain(chord, settings.velocityAmount, note));
    }

    // New notes added beside kept old notes, with no old voice to glide out of, fade in
    // over 80 ms rather than the shortest fade.
    const bool slowFade = nAvail == 0 && anyClaimed && nNew >= 2 && longGlide;
    for (int e = 0; e < d.extraCount; ++e)
        if (!contains(keptExtras, d.extras[e].note))
            startExtra(planner, d.extras[e], setup, slowFade ? 0.08f : 0.0f);
}

} // namespace zembrik::dsp
