// The chord sources of the audio callback: re-voicing on a change of key, octave or scale,
// the start and stop requests, the progression player and the pad requests.
#include "processor/ChordLogic.h"
#include "processor/Progressions.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>

namespace zembrik2 {

namespace {

// Clearing the list afterwards keeps a later release from sending the same note-offs twice.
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
    // Work is done only when key, octave or scale changed since the last call.
    if (key == lastKey && octave == lastOctave && minor == lastMinor)
        return;

    // A lastKey of -1 is treated as no earlier call, so the first call only records the values and
    // re-voices nothing.
    const bool firstBlock = lastKey == -1;
    lastKey = key;
    lastOctave = octave;
    lastMinor = minor;
    if (firstBlock)
        return;

    // nextStep points at the next unplayed step, so nextStep - 1 re-plays the step currently
    // sounding in the new key.
    if (lastPad >= 0)
        playPadChord(*this, lastPad, padChordNotes);
    if (playingProgression >= 0 && nextStep >= 1)
        playProgressionStep(*this, nextStep - 1);
    for (int i = 0; i < 128; ++i) {
        if (!heldNotes.test(static_cast<size_t>(i)))
            continue;
        const int sounding = noteMap[static_cast<size_t>(i)];
        // A held note moves by whole octaves. For example, note 60 at octave 1 becomes 72. noteMap
        // is updated so the later note-off for key 60 releases 72.
        const int moved = clampNote(i + 12 * octave);
        if (moved == sounding)
            continue;
        engine_note_off(engine, sounding);
        noteMap[static_cast<size_t>(i)] = moved;
        engine_note_on(engine, moved, chordVelocity);
    }
    if (oneFingerNote >= 0)
        playOneFingerChord(*this, oneFingerNote);
}

void Zembrik2Processor::stopProgression()
{
    releaseAll(engine, progressionNotes);
    playingProgression = -1;
    link.progressionPlaying = false;
    link.progressionStep = -1;
}

void Zembrik2Processor::takeStartAndStopRequests()
{
    // exchange(false) takes each request exactly once. A start stops what plays, releases the pad
    // chord and clears padRequest, so takePadRequest finds request and lastPad both -1 and does
    // not re-trigger the pad.
    if (link.startRequest.exchange(false)) {
        stopProgression();
        releaseAll(engine, padChordNotes);
        link.padRequest = -1;
        lastPad = -1;
        link.activePad = -1;

        const int selected = link.selectedProgression.load();
        // An index outside the progression list leaves playingProgression at -1 and
        // progressionPlaying false, so nothing plays.
        playingProgression = selected >= 0 && selected < static_cast<int>(buildProgressions().size()) ? selected : -1;
        nextStep = 0;
        progressionTime = 0.0;
        link.progressionPlaying = playingProgression >= 0;
    }
    // The stop is taken after the start, so when both arrive in one block the progression ends up
    // stopped.
    if (link.stopRequest.exchange(false))
        stopProgression();
}

void Zembrik2Processor::runProgressionPlayer(int numSamples)
{
    if (playingProgression < 0)
        return;
    const Progression& p = buildProgressions()[static_cast<size_t>(playingProgression)];
    const int stepCount = static_cast<int>(p.steps.size());
    // Every step whose start time has been reached plays in this block, so a long block can fire
    // several steps at once.
    while (nextStep < stepCount && progressionTime >= p.steps[static_cast<size_t>(nextStep)].start) {
        playProgressionStep(*this, nextStep);
        link.stepProgression = playingProgression;
        link.progressionStep = nextStep;
        ++nextStep;
    }
    if (progressionTime >= p.length)
        stopProgression();
    // Time advances in seconds after the checks; at 48000 Hz, a 480-sample block adds 0.01 s.
    progressionTime += numSamples / currentRate;
}

void Zembrik2Processor::takePadRequest()
{
    const int request = link.padRequest.load();
    // Only a change from the last pad acts. A new pad stops any progression first; -1 releases the
    // pad chord and clears the editor's active pad.
    if (request == lastPad)
        return;
    if (request >= 0) {
        stopProgression();
        lastPad = request;
        playPadChord(*this, request, padChordNotes);
    } else {
        lastPad = -1;
        releaseAll(engine, padChordNotes);
        link.activePad = -1;
    }
}

} // namespace zembrik2
