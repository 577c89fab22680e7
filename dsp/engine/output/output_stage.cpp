/*
 * Sizes and clears the internal-rate scratch buffers, then turns their contents into host-rate
 * output added onto the caller's buffers. prepareOutputStage runs first. Each block then needs
 * clearScratch, rendering into the scratch, and addOutputStage, in that order. clearOutputStage
 * resets the filter memories and leaves the buffers alone. With oversampling 1 the scratch passes
 * straight through the DC blockers; otherwise each channel is first halved in rate through its own
 * half-band history.
 */
#include "engine/output/output_stage.h"

#include "common/math_constants.h"

#include <algorithm>

namespace zembrik::dsp {

namespace {

// Both channels' DC blockers over a run of host samples, added into left and right. The
// blockers' memories stay in registers for the run; the two recursions interleave.
void addDcBlocked(DcBlocker (&dc)[2], const float* inLeft, const float* inRight, float* left, float* right,
                  size_t n)
{
    // Working on local copies and writing them back after the loop lets the next run continue both
    // recursions seamlessly.
    const float coefficientLeft = dc[0].coefficient;
    const float coefficientRight = dc[1].coefficient;
    float x1Left = dc[0].x1, y1Left = dc[0].y1;
    float x1Right = dc[1].x1, y1Right = dc[1].y1;
    for (size_t i = 0; i < n; ++i) {
        const float xLeft = inLeft[i];
        const float xRight = inRight[i];
        y1Left = coefficientLeft * y1Left + (xLeft - x1Left);
        y1Right = coefficientRight * y1Right + (xRight - x1Right);
        x1Left = xLeft;
        x1Right = xRight;
        left[i] += y1Left;
        right[i] += y1Right;
    }
    dc[0].x1 = x1Left;
    dc[0].y1 = y1Left;
    dc[1].x1 = x1Right;
    dc[1].y1 = y1Right;
}

} // namespace

void prepareOutputStage(OutputStage& stage, double hostRate, uint32_t oversampling, int maxBlock)
{
    // Example: oversampling 2 and maxBlock 512 give 1024 floats per channel; a maxBlock below 1
    // still sizes for one host sample.
    const size_t scratchLength = oversampling * static_cast<size_t>(std::max(1, maxBlock));
    stage.scratchLeft.assign(scratchLength, 0.0f);
    stage.scratchRight.assign(scratchLength, 0.0f);
    // At 48000 Hz, R = 1 - 10 pi / 48000, about 0.99935.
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
        // The coefficient survives a clear; only the memories are zeroed.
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
    std::fill_n(stage.scratchLeft.begin(), samples, 0.0f);
    std::fill_n(stage.scratchRight.begin(), samples, 0.0f);
}

void addOutputStage(OutputStage& stage, uint32_t oversampling, float* left, float* right, size_t n)
{
    const float* scratchLeft = stage.scratchLeft.data();
    const float* scratchRight = stage.scratchRight.data();
    if (oversampling == 1) {
        // Without oversampling, the scratch holds exactly n host-rate samples.
        addDcBlocked(stage.dc, scratchLeft, scratchRight, left, right, n);
        return;
    }

    // Decimated in runs that fit a small buffer on the stack.
    float decimatedLeft[kHalfbandPass];
    float decimatedRight[kHalfbandPass];
    // Each chunk of up to kHalfbandPass host samples consumes twice as many scratch samples. For
    // example, n = 150 runs as 64, 64 and 22, reading scratch from offsets 0, 128 and 256.
    for (size_t start = 0; start < n; start += kHalfbandPass) {
        const size_t count = std::min(n - start, static_cast<size_t>(kHalfbandPass));
        halfbandDecimate(stage.history[0], scratchLeft + 2 * start, decimatedLeft, count, stage.halfband);
        halfbandDecimate(stage.history[1], scratchRight + 2 * start, decimatedRight, count, stage.halfband);
        // The DC blockers keep their state across chunks, so the chunking does not change the
        // result.
        addDcBlocked(stage.dc, decimatedLeft, decimatedRight, left + start, right + start, count);
    }
}

} // namespace zembrik::dsp
