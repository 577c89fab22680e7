/*
 * Renders one call in pieces around a change of the built-in oscillator's settings. While steady
 * and nothing changed (or no voice is active), the rest of the call goes to renderInternal at
 * once. Otherwise it renders the fade-out with the old settings, then the fade-in with the new
 * ones, and scales the scratch samples each piece wrote. SoundSwitch keeps the stage and the
 * fade's progress between calls, so one fade can span several calls.
 */
#include "engine/sound_switch.h"

#include "engine/engine.h"
#include "engine/render.h"
#include "common/switch_fade.h"

#include <algorithm>
#include <bit>

namespace zembrik::dsp {

namespace {

// The settings that choose and shape what the built-in oscillator plays, taken per call as
// they stand; compared bit for bit, so that a NaN that stays is no change.
template <typename Params, typename Visit>
void visitVoiceSound(Params& a, const EngineParams& b, Visit visit)
{
    visit(a.voiceMode, b.voiceMode);
    visit(a.sawCount, b.sawCount);
    visit(a.filterType, b.filterType);
    visit(a.fmRatio, b.fmRatio);
    visit(a.fmIndexStart, b.fmIndexStart);
    visit(a.fmIndexEnd, b.fmIndexEnd);
    visit(a.fm2Ratio, b.fm2Ratio);
    visit(a.fm2Index, b.fm2Index);
    visit(a.fm2Level, b.fm2Level);
    visit(a.harmonic2, b.harmonic2);
    visit(a.harmonic3, b.harmonic3);
    visit(a.fmStack, b.fmStack);
    visit(a.vowel, b.vowel);
}

bool voiceSoundChanged(const EngineParams& playing, const EngineParams& block)
{
    bool changed = false;
    visitVoiceSound(playing, block, [&](const auto& a, const auto& b) {
        // Each visited field is read as 4 bytes, so each must be 4 bytes wide. Because the bits
        // are compared, +0 and -0 count as a change.
        changed |= std::bit_cast<uint32_t>(a) != std::bit_cast<uint32_t>(b);
    });
    return changed;
}

// Puts from's built-in oscillator settings into `to`.
void takeVoiceSound(EngineParams& to, const EngineParams& from)
{
    visitVoiceSound(to, from, [](auto& a, const auto& b) { a = b; });
}

// Scales count scratch samples from `first` along the fade, after `done` of its samples.
void fadeScratch(OutputStage& output, size_t first, size_t count, uint32_t done, uint32_t length, bool rising)
{
    for (size_t i = 0; i < count; ++i) {
        // The +1 makes the first faded sample one step into the fade and the last reach length:
        // with done 0 and length 240, the gains are fadeInGain(1) to fadeInGain(240).
        const float rise = fadeInGain(done + static_cast<uint32_t>(i) + 1, length);
        const float gain = rising ? rise : 1.0f - rise;
        output.scratchLeft[first + i] *= gain;
        output.scratchRight[first + i] *= gain;
    }
}

} // namespace

void renderThroughSoundSwitches(Engine& engine, EngineParams block, size_t internalSamples, float driftScale,
                                const UiRingWriter& ring)
{
    SoundSwitch& change = engine.soundSwitch;
    size_t first = 0;
    for (;;) {
        if (change.stage == SoundSwitch::Stage::steady) {
            // Taking the new settings at once cannot click on the first call, when nothing
            // changed, or when no voice sounds.
            if (!change.known || !voiceSoundChanged(change.playing, block) || !anyVoiceActive(engine.voices)) {
                takeVoiceSound(change.playing, block);
                change.known = true;
                renderInternal(engine, block, internalSamples - first, driftScale, ring, first);
                return;
            }
            change.stage = SoundSwitch::Stage::fadingOut;
            change.done = 0;
            change.length = switchFadeSamples(engine.internalRate);
        }
        // Both halves of the fade hold the settings of their sound.
        const size_t count = std::min<size_t>(internalSamples - first, change.length - change.done);
        EngineParams held = block;
        takeVoiceSound(held, change.playing);
        renderInternal(engine, held, count, driftScale, ring, first);
        fadeScratch(engine.output, first, count, change.done, change.length,
                    change.stage == SoundSwitch::Stage::fadingIn);
        change.done += static_cast<uint32_t>(count);
        first += count;
        // renderInternal moved engine.settings' positions on, so the next piece starts where this
        // one stopped, not at the call's start.
        block.arpPosition = engine.settings.arpPosition;
        block.songPosition = engine.settings.songPosition;
        if (change.done == change.length) {
            if (change.stage == SoundSwitch::Stage::fadingOut) {
                change.stage = SoundSwitch::Stage::fadingIn;
                // From here on, the fade-in renders with the new settings.
                takeVoiceSound(change.playing, block);
            } else {
                change.stage = SoundSwitch::Stage::steady;
            }
            change.done = 0;
        }
        if (first == internalSamples)
            return;
    }
}

} // namespace zembrik::dsp
