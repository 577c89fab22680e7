#include "sub_osc.h"

#include "sub_chunk.h"
#include "wide_build.h"

#include <algorithm>

namespace zembrik::dsp {

namespace {

[[gnu::always_inline]] inline void renderSubRunBody(double& phase, const SineTable& sine, double rate,
                                                    const VoiceOscillatorInputs* in, size_t count,
                                                    StereoSample* out)
{
    for (size_t done = 0; done < count; done += kSubChunk) {
        const size_t length = std::min(kSubChunk, count - done);
        float sub[kSubChunk];
        renderSubChunk(phase, sine, rate, in + done, length, sub);
        for (size_t k = 0; k < length; ++k)
            out[done + k] = {sub[k], sub[k]};
    }
}

void renderSubRunBaseline(double& phase, const SineTable& sine, double rate, const VoiceOscillatorInputs* in,
                          size_t count, StereoSample* out)
{
    renderSubRunBody(phase, sine, rate, in, count, out);
}

ZEMBRIK_WIDE_BUILD void renderSubRunWide(double& phase, const SineTable& sine, double rate,
                                         const VoiceOscillatorInputs* in, size_t count, StereoSample* out)
{
    renderSubRunBody(phase, sine, rate, in, count, out);
}

} // namespace

void renderSubRun(double& phase, const SineTable& sine, double rate, const VoiceOscillatorInputs* in, size_t count,
                  StereoSample* out)
{
    if (useWideBuild())
        renderSubRunWide(phase, sine, rate, in, count, out);
    else
        renderSubRunBaseline(phase, sine, rate, in, count, out);
}

} // namespace zembrik::dsp
