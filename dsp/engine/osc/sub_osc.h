// The sub oscillator: a sine one octave below the voice, added to both channels. It only
// runs (and its phase only moves) while its level is above 0.001.
#pragma once

#include "engine/math/oscillator_math.h"
#include "engine/osc/voice_osc_state.h"
#include "engine/voice/voice_run.h"

#include <cstddef>

namespace zembrik::dsp {

// The sub sounds while its level is above this.
inline constexpr float kSubGate = 0.001f;

// Moves the sub's phase on by one sample and gives its gain, 0.9 x level; 0 (and the phase
// left where it is) while the sub is silent. The step is a product with half the sample
// period, which a loop of samples works out once, not a division per sample.
inline float advanceSub(double& phase, double frequencyHz, double rate, float level)
{
    if (!(level > kSubGate))
        return 0.0f;
    phase = wrapPhase(phase + frequencyHz * (0.5 / rate));
    return 0.9f * level;
}

inline float renderSub(double& phase, const SineTable& sine, double frequencyHz, double rate, float level)
{
    const float gain = advanceSub(phase, frequencyHz, rate, level);
    if (gain == 0.0f)
        return 0.0f;
    // The phase is wrapped already: read the table without readSine's second wrap.
    return gain * readWrapped<kSineTableLength>(sine.samples.data(), phase);
}

// count samples of the sub alone, sample k from in[k] into both channels of out[k]: the same
// samples, and the same phase after, as count calls of renderSub.
void renderSubRun(double& phase, const SineTable& sine, double rate, const VoiceOscillatorInputs* in, size_t count,
                  StereoSample* out);

// The subs alone of the voices of a call over count samples (at most kRunLength), side by
// side: lane m, when states[m] holds a voice, from lane m of the rows (and the sub level the
// voices share) into both channels of lane m of out[k], as renderSubRun gives it. The lanes of samples a voice does not sound hold
// silence; those without a voice, nothing of use.
void renderSubs(VoiceOscillatorState* const (&states)[voiceCount], const OscillatorInputRows& rows,
                const SineTable& sine, double rate, size_t count, StereoLanes* out);

// The same for voices[0 .. voiceTotal) (1 to voiceCount) over any count of samples, their
// inputs as records: voice m in lane m.
void renderSubs(const OscillatorLane* voices, int voiceTotal, const SineTable& sine, double rate, size_t count,
                StereoLanes* out);

} // namespace zembrik::dsp
