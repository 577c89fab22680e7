#pragma once

#include "processor/parameters/ParameterTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace zembrik2 {

struct EditorLink;

// The property of the parameters' state that keeps the selected progression's index.
inline const juce::Identifier progressionProperty{"progression"};

// One chord of a progression: from `start` (seconds) until the next step starts.
struct ProgressionStep {
    double start;
    std::vector<int> notes; // absolute MIDI notes, ascending
};

// A factory chord progression with the glide settings it is meant to be played with.
struct Progression {
    const char* title;
    const char* description;
    int move;      // choice index of "move"
    float glide;   // seconds
    float zembrik; // "Move Time", seconds
    float detune;  // cents
    float wash;    // cents
    double length; // seconds; the progression plays once and stops here
    std::vector<ProgressionStep> steps;
};

// The 13 factory progressions, built once on first use and constant afterwards.
const std::vector<Progression>& buildProgressions();

// Selects progression i (wrapped into the table) and sets its glide settings, notifying the
// host; a negative i clears the selection and stops playback. Message thread.
void selectProgression(ParameterTree& parameters, EditorLink& link, int i);

// Selects a progression other than the selected one, drawn from random, and asks for it to
// start. Message thread.
void selectRandomProgression(ParameterTree& parameters, EditorLink& link, juce::Random& random);

} // namespace zembrik2
