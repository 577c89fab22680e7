/*
 * Translates the cached parameter values and a factory sound's fixed voice settings into the
 * engine's parameter block. Each struct is zeroed first. Choice parameters become clamped integers
 * or beat lengths, and end times at the top of their range become the engine's 8 s.
 * oscillatorSettings does the same for each of the three oscillators.
 */
#include "processor/EngineSettings.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zembrik2 {

namespace {

// "nvEnd" and "nlEnd" read "NEVER" from here up; the engine takes 8 s as never.
constexpr float neverSeconds = 8.0f;
constexpr float neverThreshold = 7.95f;

// For example, 7.97 gives 8, while 7.9 passes through unchanged.
float endSeconds(float value) { return value >= neverThreshold ? neverSeconds : value; }

// The note volume pulse's period in beats, per "nlRate" choice.
double noteVolumePeriod(int nlRate)
{
    constexpr std::array<double, 7> beats{2.0, 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 6, 1.0 / 8};
    // The choice is clamped to 0..6; for example, choice 3 gives a third of a beat.
    return beats[static_cast<size_t>(std::clamp(nlRate, 0, 6))];
}

OscParams oscillatorSettings(const CachedOscillator& o)
{
    OscParams p;
    // Zeroing also clears padding and any field not set below.
    std::memset(&p, 0, sizeof p);
    p.on = o.on.on() ? 1 : 0;
    p.frame = o.frame.get();
    p.level = o.level.get();
    p.pan = o.pan.get();
    p.semi = o.semi.get();
    p.fine = o.fine.get();
    // Unison is kept within 1..16 voices, the warp choice within 0..6 and the morph choice within
    // 0..7.
    p.unison = o.unison.getInt(1, 16);
    p.detune = o.detune.get();
    p.blend = o.blend.get();
    p.stereo = o.stereo.get();
    p.phase = o.phase.get();
    p.random = o.random.get();
    p.warp = o.warp.getInt(0, 6);
    p.warpAmt = o.warpAmt.get();
    p.morph = o.morph.getInt(0, 7);
    p.morphAmt = o.morphAmt.get();
    p.route = o.route.on() ? 1 : 0;
    p.motion = o.motion.get();
    p.speed = o.speed.get();
    return p;
}

} // namespace

double arpStepBeats(int arpRate)
{
    constexpr std::array<double, 10> beats{1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 6, 1.0 / 8, 1.0 / 12, 1.0 / 16, 1.0 / 24, 1.0 / 32};
    // For example, choice 7 gives 1/16 of a beat; an out-of-range choice is clamped to 0..9.
    return beats[static_cast<size_t>(std::clamp(arpRate, 0, 9))];
}

EngineParams engineSettings(const CachedParameters& p, const FactorySound& s)
{
    EngineParams e;
    std::memset(&e, 0, sizeof e); // padding travels as zero
    e.spare = 0.0f;
    e.velocityAmount = 1.0f;
    e.bendRange = 2.0f;
    e.filterType = 0;
    e.filterVibrato = 0.0f;

    const float glide = p.glide.get();
    const float zembrik = p.zembrik.get();
    e.glide = glide;
    e.glideCurve = p.glideCurve.get();
    e.glideCascade = p.glideCascade.get();
    e.detune = p.detune.get();
    // A "zembrik" value below 0.05 reads as 2.5, and glide wins when it is longer. For example,
    // glide 0.3 with zembrik 0.02 gives 2.5, and glide 1.0 with zembrik 0.8 gives 1.0.
    e.moveTime = std::max(glide, zembrik < 0.05f ? 2.5f : zembrik);
    e.move = p.move.getInt(0, 4);
    e.wash = p.wash.get();

    e.arpOn = p.arpOn.on() ? 1 : 0;
    e.arpPattern = p.arpPattern.getInt(0, 4);
    // Without sync, arpStep is 1.0 regardless of "arpRate".
    e.arpStep = p.arpSync.on() ? arpStepBeats(p.arpRate.getInt(-1, 10)) : 1.0;
    e.arpGate = p.arpGate.get();

    e.attack = p.attack.get();
    e.release = p.release.get();
    e.sub = p.sub.get();
    e.vibRate = p.vibRate.get();
    e.vibrato = p.vibrato.get();
    e.tone = p.tone.get();
    e.width = p.width.get();

    // These voice-design values come from the factory sound unchanged; no parameter adjusts them.
    e.voiceMode = s.voiceMode;
    e.sawCount = s.sawCount;
    e.pulse = s.pulse;
    e.decay = s.decay;
    e.sustain = s.sustain;
    e.filterEnv = s.filterEnv;
    e.filterEnvDecay = s.filterEnvDecay;
    e.resonance = s.resonance;
    e.noise = s.noise;
    e.fmRatio = s.fmRatio;
    e.fmIndexStart = s.fmIndexStart;
    e.fmIndexEnd = s.fmIndexEnd;
    e.fmDecay = s.fmDecay;
    e.fm2Ratio = s.fm2Ratio;
    e.fm2Index = s.fm2Index;
    e.fm2Decay = s.fm2Decay;
    e.fm2Level = s.fm2Level;
    e.harmonic2 = s.harmonic2;
    e.harmonic3 = s.harmonic3;
    e.fmStack = s.fmStack;
    e.vowel = s.vowel;
    e.voiceLevel = s.voiceLevel;

    for (size_t n = 0; n < 3; ++n)
        e.osc[n] = oscillatorSettings(p.osc[n]);

    e.nvNote = p.nvNote.getInt(0, 5);
    // For example, 50 cents gives 0.5 semitones.
    e.nvDepth = p.nvDepth.get() / 100.0f; // cents to semitones
    e.nvRate = p.nvRate.get();
    e.nvStart = p.nvStart.get();
    e.nvEnd = endSeconds(p.nvEnd.get());
    e.nlNote = p.nlNote.getInt(0, 5);
    e.nlDepth = p.nlDepth.get();
    // getInt allows -1..7, and noteVolumePeriod clamps again to its seven choices.
    e.nlPeriod = noteVolumePeriod(p.nlRate.getInt(-1, 7));
    e.nlStart = p.nlStart.get();
    e.nlEnd = endSeconds(p.nlEnd.get());
    return e;
}

} // namespace zembrik2
