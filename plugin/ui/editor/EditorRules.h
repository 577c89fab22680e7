// The editor's rules that need no component: the window size for a scale, the glide
// readout's text, and which knobs are greyed out for a set of parameter values.
#pragma once

#include "ui/kit/KnobTable.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace zembrik2ui {

// Smallest and largest editor, and the design aspect the host's resizer keeps.
inline constexpr int minEditorWidth = 588, minEditorHeight = 462;
inline constexpr int maxEditorWidth = 1470, maxEditorHeight = 1155;

// The editor size for a stored "uiScale": the scale clamped to 0.6..1.5, times the design
// size, rounded to whole pixels.
juce::Rectangle<int> editorSizeForScale(double uiScale);

// The glide time as the plate shows it: whole milliseconds with "MS" below 0.9995 s, else
// seconds with two decimals (one from 9.95 s) and "S".
struct GlideReadout {
    juce::String number;
    juce::String unit;
};
GlideReadout glideReadoutText(float glideSeconds);

// What the greying of the knobs depends on.
struct EnablementInputs {
    bool hostedSource = false;     // "source" above 0.5
    bool hostedGlides = false;     // hosted sound with no playing synth that follows pitch bend
    bool wavetableEngine = false;  // the current factory sound's engine model is 3
    float glide = 0.0f;
    bool arpOn = false;
    float vibrato = 0.0f;
    bool chorusOn = true, delayOn = true, reverbOn = true; // built-in effects in the rack
    float chorus = 0.0f, delayMix = 0.0f, space = 0.0f;
    float move = 0.0f;
    float nvDepth = 0.0f, nlDepth = 0.0f;
};

// One entry per knob of the knob table: true when that knob does nothing now.
std::array<bool, knobCount> disabledKnobs(const EnablementInputs& in);

// The hosted-glides flag from "source" and the instrument slots in order: each slot that
// holds a plug-in and whose layer is on decides whether the hosted sound still glides.
struct HostedLayer {
    bool hasInstances = false;
    bool layerOn = false;
    bool bends = false;
};
bool hostedGlidesFlag(bool hostedSource, const std::array<HostedLayer, 3>& layers);

} // namespace zembrik2ui
