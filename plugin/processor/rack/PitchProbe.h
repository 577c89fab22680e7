#pragma once

#include "processor/rack/InstrumentSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace zembrik2 {

// One test note of the pitch-bend probe: 1-based channel, note, 14-bit bend (8192 centre).
struct ProbeNote {
    int channel = 1;
    int note = 60;
    int bend = bendCentre;
};

// Glide status of an instrument slot, as the probe leaves it in `InstrumentSlot::glide`.
enum GlideStatus : int {
    glideNotProbed = 0,
    glideFullRange = 1,  // follows bend with a range of 12 semitones or more
    glideSmallRange = 2, // follows bend with a range below 12 semitones
    glideNoBend = 3,
    glideSilent = 4,     // made no sound although it accepts MIDI
    glideSilentNoMidi = 5,
};

// Renders the test notes through `instance` with the slot's rate and block size and returns
// their spectrum: one level every 10 cents from 30 Hz to 0.45 times the rate, in dB above
// a floor 60 dB under the peak (0 at or below it). Empty when the notes were silent.
// Message thread, while the instance is out of the slot.
void renderProbeSpectrum(InstrumentSlot& slot, std::vector<float>& result,
                         juce::AudioPluginInstance& instance, const std::vector<ProbeNote>& notes);

// Listens to how the slot's plug-in follows pitch bend and sets the slot's bend mode, range
// and glide status accordingly; `message` is the report for the player (empty for an empty
// slot). Takes the instances out of the slot for the measurement, so the layer is silent
// meanwhile; the caller recomputes the latency afterwards. Message thread.
void probePitchBend(InstrumentSlot& slot, juce::String& message);

// Moves every pitch-bend-range parameter it recognises by name to 48 semitones, or to the
// nearest value the parameter offers.
void findPitchBendRange(juce::AudioProcessorParameter* const* parameters, int count);

} // namespace zembrik2
