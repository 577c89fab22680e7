// The control steps of one voice over a run of samples: drift, note effects, glide pitch,
// filter envelope, detune bloom, fade-in, envelope and gains, and what each sample's sound
// takes of them (the oscillators' inputs, the filter envelope, the output gain).
#pragma once

#include "voice_render.h"

#include <cstddef>

namespace zembrik::dsp {

// Steps voice v over in[0 .. count) and keeps each sample's values in values; the voice ends
// after the sample in which its envelope ends (values.length is then shorter than count).
void runVoiceControls(Engine& engine, int v, const RenderCallSetup& call, const RenderSampleInputs* in, size_t count,
                      VoiceRunValues& values);

} // namespace zembrik::dsp
