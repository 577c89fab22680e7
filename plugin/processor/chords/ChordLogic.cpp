/*
 * Turns pad numbers, single keys and progression steps into chords and plays them through the
 * engine. chordNotes looks up a pad's row in padChordTable, puts its root on chordBase and adds
 * the six intervals. playOneFingerChord first maps a key to a pad through degreeTable. playChord
 * hands the notes to one chord source's NoteList, silencing that list's old chord, the directly
 * played keys and any engine note that no chord source owns. playProgressionStep keeps its own
 * list and releases only its own notes.
 */
#include "processor/chords/ChordLogic.h"

#include "processor/chords/Progressions.h"

#include <algorithm>

namespace zembrik2 {

namespace {

// Keys A, Bb and B sit below C, so the tonic's bass lies between A2 (45) and Ab3 (56).
int chordBase(int key, int octave) { return (key < 9 ? key : key - 12) + 12 * octave + 48; }

// Each note is clamped to 0..127, so a voicing at a range edge can repeat a note; the list keeps
// such duplicates.
NoteList notesOn(int base, const std::array<int, 6>& intervals)
{
    NoteList notes;
    for (const int interval : intervals)
        notes.push(clampNote(base + interval));
    return notes;
}

struct ChordSettings {
    int key;
    int octave;
    bool minor;
};

ChordSettings readChordSettings(const CachedParameters& cached)
{
    return {cached["key"].whole(), cached["octave"].whole(), cached["minor"].on()};
}

} // namespace

const std::array<std::array<ChordRow, 7>, 2> padChordTable{{
    {{
        {"I", 0, {0, 7, 14, 16, 19, 23}, "maj9", false, false},
        {"bIII", 3, {0, 7, 14, 16, 19, 23}, "maj9", false, true},
        {"IV", 5, {0, 7, 14, 16, 18, 23}, "maj9#11", false, false},
        {"V", 7, {0, 7, 14, 16, 21, 24}, "6/9", false, false},
        {"bVI", 8, {0, 7, 14, 16, 19, 23}, "maj9", false, true},
        {"bVII", 10, {0, 7, 14, 16, 21, 24}, "6/9", false, true},
        {"I", 0, {0, 19, 26, 28, 31, 35}, "maj9", false, false},
    }},
    {{
        {"i", 0, {0, 7, 14, 15, 19, 22}, "m9", false, false},
        {"ii", 2, {0, 7, 14, 15, 19, 22}, "m9", false, false},
        {"iv", 5, {0, 7, 14, 15, 19, 22}, "m9", false, false},
        {"v", 7, {0, 7, 14, 15, 19, 22}, "m9", false, false},
        {"vi", 9, {0, 7, 14, 15, 19, 22}, "m9", false, false},
        {"bvii", 10, {0, 7, 14, 15, 19, 22}, "m9", false, true},
        {"i", 0, {0, 19, 26, 27, 31, 34}, "m9", false, false},
    }},
}};

// Values 0..6 are pad indices and -1 marks a pitch class with no pad. Example: in major, a key 7
// semitones above the key's root gives pad 3, the row whose rootOffset is 7.
const std::array<std::array<int, 12>, 2> degreeTable{{
    {0, -1, 6, 1, -1, 2, -1, 3, 4, -1, 5, -1},
    {0, -1, 1, 6, -1, 2, -1, 3, -1, 4, 5, -1},
}};

NoteList chordNotes(int pad, int key, int octave, bool minor)
{
    // A pad outside 0..6 yields an empty chord, so playChord then only releases notes.
    if (pad < 0 || pad > 6)
        return {};
    const ChordRow& row = padChordTable[minor ? 1 : 0][static_cast<size_t>(pad)];
    const int root = row.fixedRoot ? 0 : row.rootOffset;
    return notesOn(chordBase(key, octave) + root, row.intervals);
}

void playChord(const ChordPlayer& player, const NoteList& notes, int pad, NoteList& store)
{
    Engine* engine = player.engine;

    for (const int note : store)
        engine_note_off(engine, note);
    // The old notes go off before store takes the new chord, so the sweep below keeps any held
    // note that the new chord also plays.
    store = notes;

    // A chord silences the keys played directly.
    for (int key = 0; key < 128; ++key) {
        if (!player.chords.heldNotes.test(static_cast<size_t>(key)))
            continue;
        engine_note_off(engine, player.chords.noteMap[static_cast<size_t>(key)]);
        player.chords.noteMap[static_cast<size_t>(key)] = -1;
    }
    player.chords.heldNotes.reset();

    // Bit n of low is note n and bit n of high is note n + 64. A held note named by none of the
    // four chord-source lists is switched off, so afterwards the engine holds only notes that some
    // list names.
    uint64_t low = 0, high = 0;
    engine_held_notes(engine, &low, &high);
    for (int note = 0; note < 128; ++note) {
        const bool held = ((note < 64 ? low >> note : high >> (note - 64)) & 1u) != 0;
        if (held && !store.contains(note) && !player.chords.padChordNotes.contains(note)
            && !player.chords.oneFingerNotes.contains(note) && !player.chords.progressionNotes.contains(note))
            engine_note_off(engine, note);
    }

    for (const int note : store)
        engine_note_on(engine, note, chordVelocity);
    engine_flush_chord(engine);

    // The out-of-scale mark is cleared here, so a caller that wants it must set it after this
    // call.
    player.link.activePad = pad;
    player.link.oneFingerOutOfScale = -1;
}

void playPadChord(const ChordPlayer& player, int pad, NoteList& store)
{
    const ChordSettings s = readChordSettings(player.parameters);
    playChord(player, chordNotes(pad, s.key, s.octave, s.minor), pad, store);
}

void playOneFingerChord(const ChordPlayer& player, int note)
{
    const ChordSettings s = readChordSettings(player.parameters);
    // Octave of note relative to 60..71, rounded down: 72 gives 1, 59 gives -1 and 48 gives -1.
    // Plain division would round 59 toward 0, hence the separate negative branch.
    const int shift = (note - 60 >= 0) ? (note - 60) / 12 : -((60 - note + 11) / 12);
    // Pitch class above the key, kept in 0..11 when note is below key: key 9 and note 60 give 51 %
    // 12 = 3.
    const int distance = ((note - s.key) % 12 + 12) % 12;
    const int pad = degreeTable[s.minor ? 1 : 0][static_cast<size_t>(distance)];

    // A key outside the pad chords plays the scale's first voicing rooted on the key itself: in C
    // major, note 61 gives distance 1, pad -1 and that voicing from chordBase + 1.
    const NoteList notes = pad >= 0
        ? chordNotes(pad, s.key, shift + s.octave, s.minor)
        : notesOn(chordBase(s.key, shift + s.octave) + distance, padChordTable[s.minor ? 1 : 0][0].intervals);
    playChord(player, notes, pad, player.chords.oneFingerNotes);

    // Set after playChord, which clears it; it holds the pressed key's own pitch class, not its
    // distance from the key.
    if (pad < 0)
        player.link.oneFingerOutOfScale = ((note % 12) + 12) % 12;
}

void playProgressionStep(const ChordPlayer& player, int step)
{
    Engine* engine = player.engine;
    for (const int note : player.chords.progressionNotes)
        engine_note_off(engine, note);
    player.chords.progressionNotes.clear();

    const auto& progressions = buildProgressions();
    const int index = player.chords.playingProgression;
    if (index < 0 || index >= static_cast<int>(progressions.size()))
        return;
    const auto& steps = progressions[static_cast<size_t>(index)].steps;
    if (step < 0 || step >= static_cast<int>(steps.size()))
        return;

    // Step notes are absolute, so only the octave moves them, 12 semitones per octave, clamped to
    // 0..127; key and scale leave them unchanged.
    const int octave = player.parameters["octave"].whole();
    for (const int note : steps[static_cast<size_t>(step)].notes)
        player.chords.progressionNotes.push(clampNote(note + 12 * octave));
    for (const int note : player.chords.progressionNotes)
        engine_note_on(engine, note, chordVelocity);
    engine_flush_chord(engine);
}

} // namespace zembrik2
