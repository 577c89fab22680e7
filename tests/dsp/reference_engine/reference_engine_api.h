// The engine as it rendered before its render loop was restructured, kept only for the tests:
// the optimised engine must produce the same sound (float rounding aside). Its sources are a
// frozen copy compiled into their own namespace; these few functions are all the tests see.
#pragma once

#include "zembrik_dsp.h"

#include <cstddef>

struct ReferenceEngine;

ReferenceEngine* reference_engine_new();
void reference_engine_free(ReferenceEngine* engine);
void reference_engine_prepare(ReferenceEngine* engine, double sampleRate, int maxBlock, int oversampling);
void reference_engine_note_on(ReferenceEngine* engine, int note, float velocity);
void reference_engine_note_off(ReferenceEngine* engine, int note);
void reference_engine_process(ReferenceEngine* engine, float* left, float* right, size_t n,
                              const EngineParams& params);
void reference_engine_set_wavetable(ReferenceEngine* engine, int slot, const float* frames, const float* spectra,
                                    const float* positions, int count);
