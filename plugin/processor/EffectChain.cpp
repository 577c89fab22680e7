// The built-in effects in rack order, then the dynamics stage.
#include "processor/EffectSettings.h"
#include "processor/NanScan.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <array>

namespace zembrik2 {

namespace {

// Ids in the rack order that match none of these three are passed over by runEffectChain.
constexpr int rackIdChorus = 100;
constexpr int rackIdDelay = 101;
constexpr int rackIdReverb = 102;

// Delay times in beats per "delayTime" choice, in the choice list's order.
constexpr std::array<double, 10> delayBeats{1.0 / 8, 1.0 / 4, 3.0 / 8, 1.0 / 3, 1.0 / 2,
                                            3.0 / 4, 2.0 / 3, 1.0,     3.0 / 2, 2.0};

} // namespace

double delaySeconds(int delayTime, double bpm)
{
    // The choice is clamped to 0..9 and the tempo to 30..300 bpm. For example, choice 4 (half a
    // beat) at 120 bpm gives 0.5 × 60 / 120 = 0.25 s.
    return delayBeats[static_cast<size_t>(std::clamp(delayTime, 0, 9))] * 60.0 / std::clamp(bpm, 30.0, 300.0);
}

ReverbParams reverbSettings(float spaceSize, float preDelay)
{
    // The first two values rise with spaceSize, the second with its square; 0.5 gives 1.25 and
    // 3.7. The other four values are fixed.
    return {0.5f + 1.5f * spaceSize, 1.2f + 10.0f * spaceSize * spaceSize, preDelay, 140.0f, 11000.0f, 0.6f};
}

void Zembrik2Processor::runEffectChain(float* left, float* right, int numSamples)
{
    // A try-lock never waits. When rackLock is held elsewhere, this block keeps the order copied
    // last time. The count is bounded by audioRackOrder's capacity, so the copy stays in range.
    const juce::SpinLock::ScopedTryLockType orderLock(rackLock);
    if (orderLock.isLocked()) {
        audioRackCount = static_cast<int>(std::min(rackOrder.size(), audioRackOrder.size()));
        std::copy_n(rackOrder.begin(), audioRackCount, audioRackOrder.begin());
    }

    const auto size = static_cast<size_t>(numSamples);
    for (int i = 0; i < audioRackCount; ++i) {
        const int id = audioRackOrder[static_cast<size_t>(i)];
        // An effect runs only when its id is in the order and its on flag is set. Each is followed
        // by a scan labelled with its stage's name.
        if (id == rackIdChorus && builtinOn[0].load()) {
            chorus_process(chorusFx, left, right, size, cached.chorus.get(), cached.chorusDepth.get(),
                           cached.chorusRate.get());
            scanForNonFinite("chorus", left, right, numSamples);
        } else if (id == rackIdDelay && builtinOn[1].load()) {
            // getInt keeps the choice in -1..10 and delaySeconds clamps it again to 0..9.
            delay_process(delayFx, left, right, size, cached.delayMix.get(),
                          static_cast<float>(delaySeconds(cached.delayTime.getInt(-1, 10), tempo)),
                          cached.delayFeedback.get(), cached.delayPingPong.get(), cached.delayTone.get());
            scanForNonFinite("delay", left, right, numSamples);
        } else if (id == rackIdReverb && builtinOn[2].load()) {
            runReverb(left, right, numSamples);
            scanForNonFinite("reverb", left, right, numSamples);
        }
    }

    // Dynamics run after the rack on every block, whatever the rack order.
    dynamics_process(dynamicsFx, left, right, size);
    scanForNonFinite("dynamics", left, right, numSamples);
}

void Zembrik2Processor::runReverb(float* left, float* right, int numSamples)
{
    const ReverbParams settings = reverbSettings(cached.spaceSize.get(), cached.preDelay.get());
    reverb_set_params(reverbFx, &settings);
    // The buffer only grows, and only when a block is longer than any before it.
    if (reverbBuffer.getNumSamples() < numSamples)
        reverbBuffer.setSize(2, numSamples, false, false, true);
    float* wetLeft = reverbBuffer.getWritePointer(0);
    float* wetRight = reverbBuffer.getWritePointer(1);
    reverb_process(reverbFx, left, right, wetLeft, wetRight, static_cast<size_t>(numSamples));

    const float amount = cached.space.get();
    for (int i = 0; i < numSamples; ++i) {
        // The amount approaches "space" by 0.0005 of the gap per sample, a time constant of about
        // 2000 samples (about 42 ms at 48 kHz).
        reverbAmount += (amount - reverbAmount) * 0.0005f;
        // At an amount of 1 the dry signal falls to 0.6 and the wet is scaled by 1.6.
        left[i] = left[i] * (1.0f - 0.4f * reverbAmount) + wetLeft[i] * 1.6f * reverbAmount;
        right[i] = right[i] * (1.0f - 0.4f * reverbAmount) + wetRight[i] * 1.6f * reverbAmount;
    }
}

} // namespace zembrik2
