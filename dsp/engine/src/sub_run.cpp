/*
 * Renders the subs of several voices side by side, one voice per lane, in chunks of up to
 * kSubChunk samples. Each chunk gathers every lane's phase and its frequency and level at each
 * sample, hands them to renderSubLanes, writes the moved phases back to the voices, and copies
 * each sample into both channels. A runtime check picks the baseline, wide or widest build of that
 * body, and renderSubRun drives a single voice through the same path.
 */
#include "sub_osc.h"

#include "sub_chunk.h"
#include "wide_build.h"

#include <algorithm>
#include <cstring>

namespace zembrik::dsp {

namespace {

// The subs of lanes 0 .. voiceTotal - 1 in groups of Lanes: lane m's phase at phase[m], its
// inputs in[m][0 .. length[m]); out[k] gets each lane's sample k in both channels.
template <typename Lanes>
[[gnu::always_inline]] inline void renderSubsBody(double* const* phase, const VoiceOscillatorInputs* const* in,
                                                  const size_t* length, int voiceTotal, const SineTable& sine,
                                                  double rate, size_t count, StereoLanes* out)
{
    // With at most four voices and groups of four, only four lanes are worked; otherwise all
    // voiceCount lanes are, those past voiceTotal fed zeros.
    const int lanes = voiceTotal <= 4 && Lanes::kGroup == 4 ? 4 : voiceCount;
    for (size_t done = 0; done < count; done += kSubChunk) {
        const size_t n = std::min(kSubChunk, count - done);
        SubLanes<kSubChunk> subs;
        // Zeroed so that lanes without a voice start at phase 0.
        double phases[voiceCount] = {};
        for (int m = 0; m < lanes; ++m) {
            if (m < voiceTotal)
                phases[m] = *phase[m];
            for (size_t k = 0; k < n; ++k) {
                // A lane takes real inputs only for an existing voice and a sample within its
                // length; at sample 40 of a 32-sample voice it is fed frequency and level 0.
                const bool sounds = m < voiceTotal && done + k < length[m];
                subs.frequency[k][m] = sounds ? in[m][done + k].frequencyHz : 0.0;
                subs.level[k][m] = sounds ? in[m][done + k].sub : 0.0f;
            }
        }
        renderSubLanes<Lanes>(phases, sine, rate, n, lanes, subs);
        // Only real voices get their phase back; the phases of the padding lanes are dropped.
        for (int m = 0; m < voiceTotal; ++m)
            *phase[m] = phases[m];
        for (size_t k = 0; k < n; ++k) {
            // The sub is mono: the same lanes floats of sample k go to both the left and the right
            // channel.
            std::memcpy(out[done + k].left, subs.out[k], sizeof(float) * lanes);
            std::memcpy(out[done + k].right, subs.out[k], sizeof(float) * lanes);
        }
    }
}

void renderSubsBaseline(double* const* phase, const VoiceOscillatorInputs* const* in, const size_t* length,
                        int voiceTotal, const SineTable& sine, double rate, size_t count, StereoLanes* out)
{
    renderSubsBody<BaselineLanes>(phase, in, length, voiceTotal, sine, rate, count, out);
}

ZEMBRIK_WIDE_BUILD void renderSubsWide(double* const* phase, const VoiceOscillatorInputs* const* in,
                                       const size_t* length, int voiceTotal, const SineTable& sine, double rate,
                                       size_t count, StereoLanes* out)
{
    renderSubsBody<WideLanes>(phase, in, length, voiceTotal, sine, rate, count, out);
}

ZEMBRIK_WIDEST_BUILD void renderSubsWidest(double* const* phase, const VoiceOscillatorInputs* const* in,
                                           const size_t* length, int voiceTotal, const SineTable& sine, double rate,
                                           size_t count, StereoLanes* out)
{
    renderSubsBody<WidestLanes>(phase, in, length, voiceTotal, sine, rate, count, out);
}

void renderSubsIn(double* const* phase, const VoiceOscillatorInputs* const* in, const size_t* length, int voiceTotal,
                  const SineTable& sine, double rate, size_t count, StereoLanes* out)
{
    // The widest build needs the wide build, more than four voices and the full-width check, so
    // three voices on such a machine still take the wide build.
    if (useWideBuild() && voiceTotal > 4 && useFullWidthBuild())
        renderSubsWidest(phase, in, length, voiceTotal, sine, rate, count, out);
    else if (useWideBuild())
        renderSubsWide(phase, in, length, voiceTotal, sine, rate, count, out);
    else
        renderSubsBaseline(phase, in, length, voiceTotal, sine, rate, count, out);
}

} // namespace

void renderSubs(const OscillatorLane* voices, int voiceTotal, const SineTable& sine, double rate, size_t count,
                StereoLanes* out)
{
    // Sized for voiceCount voices, so voiceTotal must not exceed voiceCount.
    double* phase[voiceCount];
    const VoiceOscillatorInputs* in[voiceCount];
    size_t length[voiceCount];
    for (int m = 0; m < voiceTotal; ++m) {
        phase[m] = &voices[m].state->subPhase;
        in[m] = voices[m].in;
        length[m] = voices[m].length;
    }
    renderSubsIn(phase, in, length, voiceTotal, sine, rate, count, out);
}

void renderSubRun(double& phase, const SineTable& sine, double rate, const VoiceOscillatorInputs* in, size_t count,
                  StereoSample* out)
{
    double* phases[1] = {&phase};
    // Runs of at most kRunLength samples, the size of the lanes buffer below.
    for (size_t done = 0; done < count; done += kRunLength) {
        const size_t n = std::min(kRunLength, count - done);
        const VoiceOscillatorInputs* ins[1] = {in + done};
        StereoLanes lanes[kRunLength];
        // The length given is the run's own n, so every sample of the run reads its own inputs.
        renderSubsIn(phases, ins, &n, 1, sine, rate, n, lanes);
        for (size_t k = 0; k < n; ++k)
            out[done + k] = {lanes[k].left[0], lanes[k].right[0]};
    }
}

} // namespace zembrik::dsp
