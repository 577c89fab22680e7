// The effect chain: built-in and hosted effects in rack order, then the dynamics stage.
#include "processor/audio/EffectSettings.h"
#include "processor/audio/NanScan.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <array>

namespace zembrik2 {

namespace {

// Delay times in beats per "delayTime" choice, in the choice list's order.
constexpr std::array<double, 10> delayBeats{1.0 / 8, 1.0 / 4, 3.0 / 8, 1.0 / 3, 1.0 / 2,
                                            3.0 / 4, 2.0 / 3, 1.0,     3.0 / 2, 2.0};

} // namespace

// Example: choice 7 (one beat) at 120 BPM gives 1 × 60 / 120 = 0.5 s. The choice and tempo are
// clamped first, so the index never leaves the table.
double delaySeconds(int delayTime, double bpm)
{
    return delayBeats[static_cast<size_t>(std::clamp(delayTime, 0, 9))] * 60.0 / std::clamp(bpm, 30.0, 300.0);
}

ReverbParams reverbSettings(float spaceSize, float preDelay)
{
    // The first value runs from 0.5 to 2.0 linearly with spaceSize and the second from 1.2 to 11.2
    // quadratically (spaceSize 0.5 gives 3.7); the last three are fixed.
    return {0.5f + 1.5f * spaceSize, 1.2f + 10.0f * spaceSize * spaceSize, preDelay, 140.0f, 11000.0f, 0.6f};
}

void Zembrik2Processor::runEffects(float* left, float* right, int numSamples)
{
    // Refreshes the audio thread's copy of the rack order each block, before the chain reads it.
    rackPlayback.copyOrder(rack);
    // A built-in effect switched on or off fades in or out; the chain runs it meanwhile.
    effects.followSwitches(rack.builtinOn, currentRate);
    // Dispatches one built-in effect by rack id; any id other than chorus or delay is run as the
    // reverb.
    const auto stage = [&](int id, float* l, float* r, int count) {
        const auto size = static_cast<size_t>(count);
        if (id == rackIdChorus) {
            chorus_process(effects.chorusFx, l, r, size, cached["chorus"].get(), cached["chorusDepth"].get(),
                           cached["chorusRate"].get());
        } else if (id == rackIdDelay) {
            // The delay follows the song clock's tempo, so the beat-based choices stay in time.
            const auto seconds = delaySeconds(cached["delayTime"].whole(), clocks.tempo);
            delay_process(effects.delayFx, l, r, size, cached["delayMix"].get(), static_cast<float>(seconds),
                          cached["delayFeedback"].get(), cached["delayPingPong"].get(), cached["delayTone"].get());
        } else {
            runReverb(l, r, count);
        }
    };
    const auto builtin = [&](int id, float* l, float* r, int count) {
        static constexpr const char* names[] = {"chorus", "delay", "reverb"};
        // Relies on the built-in ids running chorus, delay, reverb upward from rackIdChorus, the
        // same order as names and switchFades.
        const auto k = static_cast<size_t>(id - rackIdChorus);
        // The fade wraps the stage, so a switched effect blends in or out instead of cutting.
        runThroughFade(effects.switchFades[k], l, r, count,
                       [&](float* cl, float* cr, int c) { stage(id, cl, cr, c); });
        // Scanning after each stage names the stage that produced a non-finite sample.
        scanForNonFinite(names[k], l, r, count);
    };
    // Hosted and built-in effects run in rack order; effects.running tells which built-ins take
    // part in this block.
    runEffectChain(rackPlayback.rackOrder(), rack.fxSlots, rack.fxOn, effects.running, left, right, numSamples,
                   getPlayHead(), builtin);

    // Dynamics always runs last, after the whole chain, whatever the rack order.
    dynamics_process(effects.dynamicsFx, left, right, static_cast<size_t>(numSamples));
    scanForNonFinite("dynamics", left, right, numSamples);
}

void Zembrik2Processor::runReverb(float* left, float* right, int numSamples)
{
    const ReverbParams settings = reverbSettings(cached["spaceSize"].get(), cached["preDelay"].get());
    reverb_set_params(effects.reverbFx, &settings);
    // When a block is longer than prepareToPlay sized it for, the wet buffer grows, reusing its
    // memory where it can.
    if (effects.reverbBuffer.getNumSamples() < numSamples)
        effects.reverbBuffer.setSize(2, numSamples, false, false, true);
    float* wetLeft = effects.reverbBuffer.getWritePointer(0);
    float* wetRight = effects.reverbBuffer.getWritePointer(1);
    reverb_process(effects.reverbFx, left, right, wetLeft, wetRight, static_cast<size_t>(numSamples));

    const float amount = cached["space"].get();
    for (int i = 0; i < numSamples; ++i) {
        // Moves the mix 0.0005 of the way toward "space" each sample, a time constant of about
        // 2000 samples, so changes glide.
        effects.reverbAmount += (amount - effects.reverbAmount) * 0.0005f;
        // At mix 0.5, dry and wet both get 0.8; at full mix, dry drops to 0.6 and wet rises to
        // 1.6.
        left[i] = left[i] * (1.0f - 0.4f * effects.reverbAmount) + wetLeft[i] * 1.6f * effects.reverbAmount;
        right[i] = right[i] * (1.0f - 0.4f * effects.reverbAmount) + wetRight[i] * 1.6f * effects.reverbAmount;
    }
}

} // namespace zembrik2
