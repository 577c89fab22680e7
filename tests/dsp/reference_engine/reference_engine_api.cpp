/*
 * Gives tests a plain-function interface over the engine: each call turns the handle back into the
 * engine it wraps and passes its arguments on to the matching engine function. The handle lives
 * from reference_engine_new until reference_engine_free.
 */
#include "reference_engine_api.h"

#include "engine.h"

// Adds nothing to Engine, so the handle declared only by name in the header is an Engine and binds
// to an Engine reference with no conversion.
struct ReferenceEngine : zembrik::dsp::Engine {};

ReferenceEngine* reference_engine_new()
{
    return new ReferenceEngine{};
}

void reference_engine_free(ReferenceEngine* engine)
{
    delete engine;
}

void reference_engine_prepare(ReferenceEngine* engine, double sampleRate, int maxBlock, int oversampling)
{
    zembrik::dsp::prepareEngine(*engine, sampleRate, maxBlock, oversampling);
}

void reference_engine_note_on(ReferenceEngine* engine, int note, float velocity)
{
    zembrik::dsp::noteOn(*engine, note, velocity);
}

void reference_engine_note_off(ReferenceEngine* engine, int note)
{
    zembrik::dsp::noteOff(*engine, note);
}

void reference_engine_process(ReferenceEngine* engine, float* left, float* right, size_t n,
                              const EngineParams& params)
{
    // Passes a fixed 1.0f and a ring writer built from null pointers and a zero, so this call
    // supplies no UI ring of its own.
    zembrik::dsp::processBlock(*engine, left, right, n, params, 1.0f, zembrik::dsp::UiRingWriter{nullptr, 0, nullptr});
}

void reference_engine_set_wavetable(ReferenceEngine* engine, int slot, const float* frames, const float* spectra,
                                    const float* positions, int count)
{
    zembrik::dsp::installTable(*engine, slot, frames, spectra, positions, count);
}
