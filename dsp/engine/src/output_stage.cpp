/*
 * Adds the engine's internal scratch buffers into the host's output. At oversampling 1, a host
 * sample is the scratch sample. At any other value, a halfband filter decimates each pair of
 * scratch samples to one. A one-pole DC blocker per channel then removes offset. Prepare sizes the
 * scratch and sets the coefficients; clear resets only the filter memory.
 */
#include "output_stage.h"

#include "math_constants.h"

#include <algorithm>

namespace zembrik::dsp {

namespace {

float decimateAndBlock(OutputStage& stage, uint32_t oversampling, int channel, const float* scratch, size_t i)
{
    float x;
    if (oversampling == 1)
        x = scratch[i];
    else
        x = halfbandPush(stage.history[channel], scratch[2 * i], scratch[2 * i + 1], stage.halfband);

    DcBlocker& dc = stage.dc[channel];
    // A high-pass: y = c*y1 + x - x1. With c = 1 - 10π/rate, at 48000 Hz c is about 0.99935.
    const float y = dc.coefficient * dc.y1 + (x - dc.x1);
    dc.x1 = x;
    dc.y1 = y;
    return y;
}

} // namespace

void prepareOutputStage(OutputStage& stage, double hostRate, uint32_t oversampling, int maxBlock)
{
    // Scratch holds oversampling times the largest block: at 2 and 512, it holds 1024 per channel.
    const size_t scratchLength = oversampling * static_cast<size_t>(std::max(1, maxBlock));
    stage.scratchLeft.assign(scratchLength, 0.0f);
    stage.scratchRight.assign(scratchLength, 0.0f);
    const float dcCoefficient = static_cast<float>(1.0 - 10.0 * kPi / hostRate); // corner near 5 Hz
    for (int channel = 0; channel < 2; ++channel) {
        stage.dc[channel] = DcBlocker{0.0f, 0.0f, dcCoefficient};
        stage.history[channel] = HalfbandHistory{};
    }
}

void clearOutputStage(OutputStage& stage)
{
    for (int channel = 0; channel < 2; ++channel) {
        stage.history[channel] = HalfbandHistory{};
        stage.dc[channel].x1 = 0.0f;
        stage.dc[channel].y1 = 0.0f;
    }
}

void clearScratch(OutputStage& stage, size_t samples)
{
    if (stage.scratchLeft.size() < samples) {
        // Only when the caller exceeds the block size it announced.
        stage.scratchLeft.resize(samples);
        stage.scratchRight.resize(samples);
    }
    // samples counts internal samples, not host samples.
    std::fill_n(stage.scratchLeft.begin(), samples, 0.0f);
    std::fill_n(stage.scratchRight.begin(), samples, 0.0f);
}

void addOutputStage(OutputStage& stage, uint32_t oversampling, float* left, float* right, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // Adds, so the caller's buffers must already hold something valid, such as zeros.
        left[i] += decimateAndBlock(stage, oversampling, 0, stage.scratchLeft.data(), i);
        right[i] += decimateAndBlock(stage, oversampling, 1, stage.scratchRight.data(), i);
    }
}

} // namespace zembrik::dsp
