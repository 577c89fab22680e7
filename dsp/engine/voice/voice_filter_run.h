// The voice filters, gains and sum of a run. Each voice's filter is a chain from sample to
// sample; the eight voices' chains step side by side, a lane per voice, and each sample's
// voices are then summed across the lanes. A voice alone in its run steps by itself.
#pragma once

#include "engine/voice/voice_render.h"

#include <cstddef>

namespace zembrik::dsp {

// For the voices[0 .. voiceTotal) (those active at the run's start) over their samples of the
// run: works out a voice's filter coefficients where the sample asks (updateFilter) or the
// voice has none yet, filters its filtered bus, adds its direct bus, scales the sum by the
// voice's gain and adds the voices' sum into left and right [0 .. count). The same samples
// as one voice after another, but for the rounding of the sum across voices.
// Reads the run buffers; writes the voices' filter states and coefficients and their memos.
void filterAndSumRun(Voices& voiceStates, VoiceFilterMemo (&memos)[voiceCount], const VoiceRunBuffers& buffers,
                     const RenderCallSetup& call, const RenderSampleInputs* in, size_t count, const int* voices,
                     int voiceTotal, float* left, float* right);

} // namespace zembrik::dsp
