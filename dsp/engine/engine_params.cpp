/*
 * Builds the settings an engine runs with before a caller sends its own. Each struct is zeroed
 * byte by byte first, so padding and any field not assigned read 0; the fields are then set one by
 * one. Every oscillator entry gets the same defaults from defaultOscParams.
 */
#include "zembrik_dsp_defaults.h"

#include <cstring>

namespace zembrik::dsp {

namespace {
OscParams defaultOscParams()
{
    OscParams o;
    std::memset(&o, 0, sizeof o); // padding bytes are part of the contract: zero
    o.on = 0;
    o.frame = 0.0f;
    o.level = 0.7f;
    o.pan = 0.0f;
    o.semi = 0.0f;
    o.fine = 0.0f;
    o.unison = 1;
    o.detune = 0.25f;
    o.blend = 0.7f;
    o.stereo = 0.5f;
    o.phase = 0.0f;
    o.random = 1.0f;
    o.warp = 0;
    o.warpAmt = 0.0f;
    o.morph = 0;
    o.morphAmt = 0.0f;
    o.route = 0;
    o.motion = 0.0f;
    o.speed = 0.4f;
    return o;
}
} // namespace

EngineParams defaultEngineParams()
{
    EngineParams p;
    // Zeroed the same way as each oscillator, so padding and fields never named below stay 0.
    std::memset(&p, 0, sizeof p);
    p.glide = 0.6f;
    p.glideCurve = 0.5f;
    p.glideCascade = 0.0f;
    p.detune = 24.0f;
    p.moveTime = 1.5f;
    p.spare = 0.0f;
    p.velocityAmount = 1.0f;
    p.bendRange = 2.0f;
    p.move = 0;
    p.wash = 24.0f;
    p.arpOn = 0;
    p.arpPattern = 0;
    p.arpStep = 0.25;
    p.arpGate = 0.6f;
    p.arpPosition = 0.0;
    p.arpBlockPosition = 0.0;
    p.arpIncrement = 1.0 / 24000.0;
    p.attack = 0.02f;
    p.release = 0.9f;
    p.decay = 0.4f;
    p.sustain = 1.0f;
    p.sawCount = 9;
    p.pulse = 0.0f;
    p.sub = 0.0f;
    p.noise = 0.0f;
    p.filterType = 0;
    p.vibRate = 5.5f;
    p.vibrato = 0.0f;
    p.filterVibrato = 0.0f;
    p.tone = 6200.0f;
    p.resonance = 0.0f;
    p.filterEnv = 0.0f;
    p.filterEnvDecay = 0.6f;
    p.width = 1.0f;
    p.voiceMode = 0;
    p.fmRatio = 1.0f;
    p.fmIndexStart = 0.0f;
    p.fmIndexEnd = 0.0f;
    p.fmDecay = 0.5f;
    p.fm2Ratio = 14.0f;
    p.fm2Index = 0.0f;
    p.fm2Decay = 0.04f;
    p.fm2Level = 0.0f;
    p.harmonic2 = 0.0f;
    p.harmonic3 = 0.0f;
    p.fmStack = 3;
    p.vowel = 0.0f;
    p.voiceLevel = 1.0f;
    p.engineIsSource = 1;
    // Every entry of osc is overwritten with the oscillator defaults, so all start off (on = 0)
    // with one unison member.
    for (OscParams& o : p.osc)
        o = defaultOscParams();
    p.progressionPlaying = 0;
    p.hostedBendLimit = 0.0f;
    p.nvNote = 5;
    p.nvDepth = 0.0f;
    p.nvRate = 5.5f;
    p.nvStart = 0.5f;
    p.nvEnd = 8.0f;
    p.nlNote = 0;
    p.nlDepth = 0.0f;
    p.nlPeriod = 0.25;
    p.nlStart = 0.0f;
    p.nlEnd = 8.0f;
    p.songPosition = 0.0;
    p.beatIncrement = 1.0 / 24000.0;
    return p;
}

} // namespace zembrik::dsp
