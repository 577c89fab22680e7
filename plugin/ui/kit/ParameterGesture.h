// How every widget of the face changes a parameter: as one host gesture.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zembrik2ui {

// Begins a change gesture, sets the normalised value (0..1) notifying the host, and ends
// the gesture, so a host records one automation step per change.
void setParameterWithGesture(juce::RangedAudioParameter& parameter, float value);

} // namespace zembrik2ui
