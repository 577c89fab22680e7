// The audio callback: requests and MIDI become chords and notes for the engine, which is
// rendered up to every MIDI event.
#include "processor/ChordLogic.h"
#include "processor/EngineSettings.h"
#include "processor/ParameterValues.h"
#include "processor/Progressions.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <cstring>

namespace zembrik2 {

namespace {

constexpr float chordVelocity = 0.8f;

int clampNote(int note) { return std::clamp(note, 0, 127); }

void releaseAll(Engine* engine, NoteList& notes)
{
    for (const int note : notes)
        engine_note_off(engine, note);
    notes.clear();
}

} // namespace

void Zembrik2Processor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2)
        return;
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);

    revoiceOnKeyChange();
    takeStartAndStopRequests();
    runProgressionPlayer(n);
    takePadRequest();
    keyboardState.processNextMidiBuffer(midi, 0, n, true);

    blockSettings = engineSettings(cached, currentSound());
    blockSettings.engineIsSource = readSwitch(parameters.getRawParameterValue("source")) ? 0 : 1;
    blockSettings.progressionPlaying = playingProgression >= 0 ? 1 : 0;

    renderPosition = 0;
    for (const auto event : midi) {
        renderUpTo(left, right, std::clamp(event.samplePosition, 0, n));
        handleMidiEvent(event.getMessage());
    }
    renderUpTo(left, right, n);
}

void Zembrik2Processor::revoiceOnKeyChange()
{
    const int key = readKey(parameters);
    const int octave = readOctave(parameters);
    const bool minor = readMinor(parameters);
    if (key == lastKey && octave == lastOctave && minor == lastMinor)
        return;

    const bool firstBlock = lastKey == -1;
    lastKey = key;
    lastOctave = octave;
    lastMinor = minor;
    if (firstBlock)
        return;

    if (lastPad >= 0)
        playPadChord(*this, lastPad, padChordNotes);
    if (playingProgression >= 0 && nextStep >= 1)
        playProgressionStep(*this, nextStep - 1);
    for (int i = 0; i < 128; ++i) {
        if (!heldNotes.test(static_cast<size_t>(i)))
            continue;
        const int sounding = noteMap[static_cast<size_t>(i)];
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
    progressionPlaying = false;
    progressionStep = -1;
}

void Zembrik2Processor::takeStartAndStopRequests()
{
    if (startRequest.exchange(false)) {
        stopProgression();
        releaseAll(engine, padChordNotes);
        padRequest = -1;
        lastPad = -1;
        activePad = -1;

        const int selected = selectedProgression.load();
        playingProgression = selected >= 0 && selected < static_cast<int>(buildProgressions().size()) ? selected : -1;
        nextStep = 0;
        progressionTime = 0.0;
        progressionPlaying = playingProgression >= 0;
    }
    if (stopRequest.exchange(false))
        stopProgression();
}

void Zembrik2Processor::runProgressionPlayer(int numSamples)
{
    if (playingProgression < 0)
        return;
    const Progression& p = buildProgressions()[static_cast<size_t>(playingProgression)];
    const int stepCount = static_cast<int>(p.steps.size());
    while (nextStep < stepCount && progressionTime >= p.steps[static_cast<size_t>(nextStep)].start) {
        playProgressionStep(*this, nextStep);
        stepProgression = playingProgression;
        progressionStep = nextStep;
        ++nextStep;
    }
    if (progressionTime >= p.length)
        stopProgression();
    const double rate = getSampleRate();
    progressionTime += rate > 0.0 ? numSamples / rate : 0.0;
}

void Zembrik2Processor::takePadRequest()
{
    const int request = padRequest.load();
    if (request == lastPad)
        return;
    if (request >= 0) {
        stopProgression();
        lastPad = request;
        playPadChord(*this, request, padChordNotes);
    } else {
        lastPad = -1;
        releaseAll(engine, padChordNotes);
        activePad = -1;
    }
}

void Zembrik2Processor::handleMidiEvent(const juce::MidiMessage& m)
{
    if (m.isNoteOn()) {
        const int note = m.getNoteNumber();
        ignoredNotes.reset(static_cast<size_t>(note));
        if (cached.oneFinger.on()) {
            oneFingerNote = note;
            playOneFingerChord(*this, note);
            return;
        }
        const int sounding = clampNote(note + 12 * readOctave(parameters));
        noteMap[static_cast<size_t>(note)] = sounding;
        heldNotes.set(static_cast<size_t>(note));
        engine_note_on(engine, sounding, m.getVelocity() / 127.0f);
    } else if (m.isNoteOff()) {
        const int note = m.getNoteNumber();
        if (ignoredNotes.test(static_cast<size_t>(note))) {
            ignoredNotes.reset(static_cast<size_t>(note));
            return;
        }
        if (heldNotes.test(static_cast<size_t>(note)) && noteMap[static_cast<size_t>(note)] >= 0) {
            engine_note_off(engine, noteMap[static_cast<size_t>(note)]);
            heldNotes.reset(static_cast<size_t>(note));
        }
        if (note == oneFingerNote) {
            releaseAll(engine, oneFingerNotes);
            oneFingerNote = -1;
            oneFingerOutOfScale = -1;
            if (lastPad < 0)
                activePad = -1;
        }
    }
}

void Zembrik2Processor::renderUpTo(float* left, float* right, int target)
{
    if (target <= renderPosition)
        return;
    if (engineLayoutOk) {
        EngineParams piece;
        std::memcpy(&piece, &blockSettings, sizeof piece);
        engine_process(engine, left + renderPosition, right + renderPosition,
                       static_cast<size_t>(target - renderPosition), &piece, 1.0f, uiRing.get(), uiRingCapacity,
                       &uiRingCount);
    }
    renderPosition = target;
}

} // namespace zembrik2
