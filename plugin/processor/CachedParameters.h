#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace zembrik2 {

// One parameter's live value, looked up once. A value that is not a finite number (a host
// may send one) reads as the parameter's default.
struct CachedValue {
    const std::atomic<float>* value = nullptr;
    float fallback = 0.0f;

    float get() const;
    int getInt(int lo, int hi) const; // truncated toward zero, kept within lo..hi
    bool on() const { return get() > 0.5f; }
};

struct CachedOscillator {
    CachedValue on, frame, level, pan, semi, fine, unison, detune, blend, stereo, phase, random, warp, warpAmt, morph,
        morphAmt, route, motion, speed;
};

// The parameters the audio thread reads every block. "key", "octave", "minor" and "source"
// are not here: they are looked up by id when used.
struct CachedParameters {
    CachedValue glide, detune, zembrik, space, tone, width, move, oneFinger, release, wash, output, glideCurve,
        glideCascade, sub, attack, vibrato, vibRate, sound, arpOn, arpPattern, arpGate, arpSync, arpRate, arpSpeed,
        chorus, chorusDepth, chorusRate, delayTime, delayMix, delayFeedback, delayPingPong, delayTone, spaceSize,
        preDelay, nvNote, nvDepth, nvRate, nvStart, nvEnd, nlNote, nlDepth, nlRate, nlStart, nlEnd;
    std::array<CachedOscillator, 3> osc;
};

// Looks every parameter up in the tree; each of them must exist in the layout.
CachedParameters cacheParameters(const juce::AudioProcessorValueTreeState& parameters);

} // namespace zembrik2
