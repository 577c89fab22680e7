// The chord sources of the audio callback: re-voicing on a change of key, octave or scale,
// the start and stop requests, the progression player and the pad requests.
#include "processor/chords/ChordLogic.h"
#include "processor/chords/Progressions.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>

namespace zembrik2 {

namespace {

// Switches off every note of one chord source and empties its list; the editor's flags are left to
// the caller.
void releaseAll(Engine* engine, NoteList& notes)
{
    for (const int note : notes)
        engine_note_off(engine, note);
    notes.clear();
}

} // namespace

void Zembrik2Processor::revoiceOnKeyChange()
{
    const int key = cached["key"].whole();
    const int octave = cached["octave"].whole();
    const bool minor = cached["minor"].on();
    // Unchanged key, octave and scale make repeated calls do nothing.
    if (key == chords.lastKey && octave == chords.lastOctave && minor == chords.lastMinor)
        return;

    // lastKey is -1 only before the first block or after ChordState::restart; that block records
    // the settings and replays nothing.
    const bool firstBlock = chords.lastKey == -1;
    chords.lastKey = key;
    chords.lastOctave = octave;
    chords.lastMinor = minor;
    if (firstBlock)
        return;

    if (chords.lastPad >= 0)
        playPadChord(chordPlayer(), chords.lastPad, chords.padChordNotes);
    // nextStep is one past the sounding step, so nextStep - 1 is replayed at the new octave; at 0
    // no step has sounded yet.
    if (chords.playingProgression >= 0 && chords.nextStep >= 1)
        playProgressionStep(chordPlayer(), chords.nextStep - 1);
    // Directly played keys move only with the octave: key 60 at octave -1 sounds 48. When a pad
    // chord was replayed above, its playChord has already cleared heldNotes, so this loop finds no
    // key.
    for (int i = 0; i < 128; ++i) {
        if (!chords.heldNotes.test(static_cast<size_t>(i)))
            continue;
        const int sounding = chords.noteMap[static_cast<size_t>(i)];
        const int moved = clampNote(i + 12 * octave);
        if (moved == sounding)
            continue;
        engine_note_off(engine, sounding);
        chords.noteMap[static_cast<size_t>(i)] = moved;
        engine_note_on(engine, moved, chordVelocity);
    }
    if (chords.oneFingerNote >= 0)
        playOneFingerChord(chordPlayer(), chords.oneFingerNote);
}

void Zembrik2Processor::stopProgression()
{
    releaseAll(engine, chords.progressionNotes);
    chords.playingProgression = -1;
    link.progressionPlaying = false;
    link.progressionStep = -1;
}

void Zembrik2Processor::takeStartAndStopRequests()
{
    // exchange(false) consumes each request once. Start is handled before stop, so both arriving
    // in one block end stopped.
    if (link.startRequest.exchange(false)) {
        stopProgression();
        releaseAll(engine, chords.padChordNotes);
        // padRequest and lastPad both become -1, so takePadRequest sees no change and does not
        // bring the released pad chord back.
        link.padRequest = -1;
        chords.lastPad = -1;
        link.activePad = -1;

        const int selected = link.selectedProgression.load();
        const bool known = selected >= 0 && selected < static_cast<int>(buildProgressions().size());
        // An unknown selection leaves playingProgression at -1 and progressionPlaying false.
        chords.playingProgression = known ? selected : -1;
        chords.nextStep = 0;
        chords.progressionTime = 0.0;
        link.progressionPlaying = chords.playingProgression >= 0;
    }
    if (link.stopRequest.exchange(false))
        stopProgression();
}

void Zembrik2Processor::runProgressionPlayer(int numSamples)
{
    if (chords.playingProgression < 0)
        return;
    const Progression& p = buildProgressions()[static_cast<size_t>(chords.playingProgression)];
    const int stepCount = static_cast<int>(p.steps.size());
    // Every step whose start has passed plays in list order, so one long block can pass several
    // steps; only the last stays sounding, because each playProgressionStep releases the previous
    // one.
    while (chords.nextStep < stepCount
           && chords.progressionTime >= p.steps[static_cast<size_t>(chords.nextStep)].start) {
        playProgressionStep(chordPlayer(), chords.nextStep);
        link.stepProgression = chords.playingProgression;
        link.progressionStep = chords.nextStep;
        ++chords.nextStep;
    }
    if (chords.progressionTime >= p.length)
        stopProgression();
    // Time advances after the checks, so the step at 0.0 plays in the first block; at 48000 Hz a
    // 512-sample block adds about 0.0107 s.
    chords.progressionTime += numSamples / currentRate;
}

void Zembrik2Processor::takePadRequest()
{
    const int request = link.padRequest.load();
    // An unchanged request does nothing; a new pad stops the progression before it plays, and -1
    // releases the pad chord.
    if (request == chords.lastPad)
        return;
    if (request >= 0) {
        stopProgression();
        chords.lastPad = request;
        playPadChord(chordPlayer(), request, chords.padChordNotes);
    } else {
        chords.lastPad = -1;
        releaseAll(engine, chords.padChordNotes);
        link.activePad = -1;
    }
}

} // namespace zembrik2
