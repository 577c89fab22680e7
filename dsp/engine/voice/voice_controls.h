// The control steps of the voices over a run of samples: drift, note effects, glide pitch,
// filter envelope, detune bloom, fade-in, envelope and gains, and what each sample's sound
// takes of them (the oscillators' inputs, the filter envelope, the output gain).
#pragma once

#include "engine/voice/voice_render.h"

#include <cstddef>

namespace zembrik::dsp {

// Steps voices[0 .. voiceTotal) (those active at the run's start) over in[0 .. count) and keeps
// each sample's values in the run buffers, lane v for voice v: the inputs of its oscillators,
// its pitch, its filter envelope and its output gain. A voice ends after the sample in which
// its envelope ends (its length is then shorter than count). Reads the note effects' ranks;
// writes the voices, the buffers and the display's detune shown and gain steps.
void runVoiceControls(const VoiceRenderPieces& pieces, const RenderCallSetup& call, const RenderSampleInputs* in,
                      size_t count, const int* voices, int voiceTotal);

} // namespace zembrik::dsp
