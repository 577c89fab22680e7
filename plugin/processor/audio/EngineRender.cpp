// The engine rendered in pieces up to a sample position, and its meters copied for the
// editor after every piece.
#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <cstring>

namespace zembrik2 {

// Renders the engine from renderPosition up to target. processBlock resets renderPosition to 0,
// then calls this before each MIDI event at that event's sample, and once more with the block
// length. A target at or below renderPosition renders nothing.
void Zembrik2Processor::renderUpTo(float* left, float* right, int target)
{
    while (renderPosition < target) {
        const int p = renderPosition;
        // With a hosted layer on, the range is cut into pieces of at most rackDrivePiece samples,
        // so the layers receive the voices' state that often. Otherwise one piece reaches target.
        const int end = rackPlayback.anyLayerOn() ? std::min(p + rackDrivePiece, target) : target;
        // Clocks at the piece's first sample are the block start plus p increments. For example,
        // arpBlockPosition 4.0 with arpIncrement 0.001 and p 256 gives 4.256.
        blockSettings.arpPosition = blockSettings.arpBlockPosition + p * blockSettings.arpIncrement;
        blockSettings.songPosition = blockSongPosition + p * blockSettings.beatIncrement;
        // When the library's layout differs, the engine never renders and the buffer keeps the
        // zeros it was cleared to.
        if (engineLayoutOk) {
            engine_process(engine, left + p, right + p, static_cast<size_t>(end - p), &blockSettings, 1.0f,
                           readouts.uiRing.get(), Readouts::uiRingCapacity, &readouts.uiRingCount);
            copyEngineMeters();
        }
        if (rackPlayback.anyLayerOn()) {
            VoiceSnapshots voices;
            for (int v = 0; v < rackVoiceCount; ++v)
                voices[static_cast<size_t>(v)] = {engine_voice_sounding(engine, v), engine_voice_pitch(engine, v),
                                                  engine_voice_target_pitch(engine, v),
                                                  engine_voice_generation(engine, v)};
            // Keeps the offset handed to the layers inside the block, so it is at most blockLength
            // - 1.
            const int offset = std::clamp(p, 0, std::max(0, blockLength - 1));
            rackPlayback.driveLayers(rack, voices, offset);
        }
        renderPosition = end;
    }
}

// A null meters pointer leaves the editor's readouts as they were. The stores are relaxed because
// each meter is read on its own, with no order between meters.
void Zembrik2Processor::copyEngineMeters()
{
    const EngineMeters* m = engine_meters(engine);
    if (m == nullptr)
        return;
    for (size_t v = 0; v < 8; ++v) {
        readouts.uiMeters.voicePitch[v].store(m->pitch[v], std::memory_order_relaxed);
        readouts.uiMeters.voiceLevel[v].store(m->level[v], std::memory_order_relaxed);
        readouts.uiMeters.voiceNote[v].store(m->target[v], std::memory_order_relaxed);
        readouts.uiMeters.voiceCutoff[v].store(m->cutoff[v], std::memory_order_relaxed);
        readouts.uiMeters.voiceMod1[v].store(m->fmIndex[v], std::memory_order_relaxed);
        readouts.uiMeters.voiceMod2[v].store(m->fm2Index[v], std::memory_order_relaxed);
        readouts.uiMeters.voiceMod3[v].store(m->fm2Env[v], std::memory_order_relaxed);
    }
    // An oscillator frame or a vowel position that the engine marks invalid is not stored, so the
    // editor keeps showing the last valid value.
    for (size_t o = 0; o < 3; ++o)
        if (m->oscFrameValid[o] != 0)
            readouts.uiMeters.framePosition[o].store(m->oscFrame[o], std::memory_order_relaxed);
    readouts.uiMeters.shape.store(m->pulse, std::memory_order_relaxed);
    readouts.uiMeters.subLevel.store(m->sub, std::memory_order_relaxed);
    if (m->vowelValid != 0)
        readouts.uiMeters.vowel.store(m->vowelPosition, std::memory_order_relaxed);
    readouts.uiMeters.filterDamping.store(m->damping, std::memory_order_relaxed);
    readouts.uiMeters.arpActive.store(m->arpOn != 0, std::memory_order_relaxed);
}

} // namespace zembrik2
