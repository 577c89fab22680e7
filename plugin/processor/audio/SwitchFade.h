#pragma once

#include "zembrik_dsp.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace zembrik2 {

// A switch the audio thread makes while sound plays (a built-in effect in or out of the
// chain, the engine's own sound in or out), faded over the library's switch fade instead of
// cut. Each block takes the switch's setting; the fade then moves toward it one sample at a
// time. What the switch governs runs while the fade is not fully shut, and holds still once
// it is. Audio thread only.
class SwitchFade {
public:
    // Samples handled at a time while fading (the fades are a few hundred samples long).
    static constexpr int chunk = 256;

    // The next block stands at its setting at once, as after a prepare (nothing plays yet).
    void restart() { settled = false; }

    // Takes the setting for the block at a rate; true when what it governs runs in the block
    // (switched on, or still fading out). Switched on from shut, the fade opens `openingDelay`
    // samples late: what it governs is heard that much after it starts.
    bool follow(bool on, double rate, uint32_t openingDelay = 0)
    {
        length = switch_fade_samples(rate);
        if (!settled)
            done = on ? length : 0;
        else if (on && !open && done == 0)
            waiting = openingDelay;
        settled = true;
        open = on;
        done = std::min(done, length);
        waiting = open ? waiting : 0;
        return open || done > 0;
    }

    bool isOn() const { return open; }

    // How many of the block's first samples the fade still waits or moves in (0 once it stands).
    int fadingSamples(int numSamples) const
    {
        const uint32_t left = open ? waiting + length - done : done;
        return static_cast<int>(std::min<uint32_t>(left, static_cast<uint32_t>(std::max(numSamples, 0))));
    }

    // The gains of the next `count` samples; the fade moves on by them.
    void nextGains(float* gains, int count)
    {
        const auto n = static_cast<uint32_t>(count);
        const uint32_t held = std::min(waiting, n);
        std::fill(gains, gains + held, 0.0f); // still shut
        waiting -= held;
        switch_fade_gains(&done, length, open, gains + held, n - held);
    }

private:
    uint32_t length = 1;
    uint32_t done = 0;    // samples of the fade done: 0 shut, `length` fully open
    uint32_t waiting = 0; // samples an opening fade still waits, shut
    bool open = true;
    bool settled = false;
};

// Scales a signal by its switch's fade over a block: by the fade's gains while it moves, to
// silence once it stands shut.
inline void applyFade(SwitchFade& fade, float* left, float* right, int numSamples)
{
    const int fading = fade.fadingSamples(numSamples);
    std::array<float, SwitchFade::chunk> gains;
    for (int start = 0; start < fading; start += SwitchFade::chunk) {
        const int count = std::min(SwitchFade::chunk, fading - start);
        fade.nextGains(gains.data(), count);
        float* l = left + start;
        float* r = right + start;
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            l[i] *= gains[i];
            r[i] *= gains[i];
        }
    }
    if (!fade.isOn()) {
        std::fill(left + fading, left + numSamples, 0.0f);
        std::fill(right + fading, right + numSamples, 0.0f);
    }
}

// Runs an in-place stereo effect `run(left, right, count)` through its switch's fade over a
// block. While the fade moves, the effect hears its input at the fade's gain g and adds its
// change at g again: out = dry + g (effect(g dry) - g dry). Its input so ends and starts
// smoothly in its lines and its output comes and goes without an edge. Fully open the effect
// runs as it is; shut, the rest of the block passes unchanged and the effect's state holds.
template <typename Run>
void runThroughFade(SwitchFade& fade, float* left, float* right, int numSamples, Run&& run)
{
    const int fading = fade.fadingSamples(numSamples);
    std::array<float, SwitchFade::chunk> gains, dryLeft, dryRight;
    for (int start = 0; start < fading; start += SwitchFade::chunk) {
        const int count = std::min(SwitchFade::chunk, fading - start);
        float* l = left + start;
        float* r = right + start;
        fade.nextGains(gains.data(), count);
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            dryLeft[i] = l[i];
            dryRight[i] = r[i];
            l[i] *= gains[i];
            r[i] *= gains[i];
        }
        run(l, r, count);
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            l[i] = dryLeft[i] + gains[i] * (l[i] - gains[i] * dryLeft[i]);
            r[i] = dryRight[i] + gains[i] * (r[i] - gains[i] * dryRight[i]);
        }
    }
    if (fade.isOn() && fading < numSamples)
        run(left + fading, right + fading, numSamples - fading);
}

} // namespace zembrik2
