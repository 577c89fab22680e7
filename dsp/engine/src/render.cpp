#include "render.h"

#include "planner.h"

namespace zembrik::dsp {

namespace {

UiRingRecord snapshot(const Engine& engine)
{
    UiRingRecord record{};
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = engine.voices[v];
        record.pitch[v] = voicePitchNow(engine, voice);
        record.level[v] = voice.active ? voice.level : 0.0f;
        record.gate[v] = engine.shared->voiceSounding[v] ? 1.0f : 0.0f;
    }
    return record;
}

void writeMeters(Engine& engine)
{
    EngineMeters& meters = engine.meters;
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = engine.voices[v];
        meters.pitch[v] = voicePitchNow(engine, voice);
        meters.level[v] = voice.active ? voice.level : 0.0f;
        meters.target[v] = voice.glide.targetPitch;
    }
    meters.arpOn = engine.settings.arpOn;
}

} // namespace

void renderInternal(Engine& engine, const EngineParams& block, size_t internalSamples, float driftScale,
                    const UiRingWriter& ring)
{
    (void)driftScale; // scales the voices' drift once voices render
    engine.settings = block;
    pickUpTables(engine);

    const double sampleSeconds = 1.0 / engine.internalRate;
    for (size_t i = 0; i < internalSamples; ++i) {
        stepChordWindow(engine);
        // The voices do not render yet: the block stays silent; only their glides run.
        for (Voice& voice : engine.voices)
            if (voice.active && advanceGlide(voice.glide, sampleSeconds))
                voice.moving = false;
        if (++engine.uiCounter >= engine.uiInterval) {
            engine.uiCounter = 0;
            ring.write(snapshot(engine));
        }
    }
    writeMeters(engine);
}

} // namespace zembrik::dsp
