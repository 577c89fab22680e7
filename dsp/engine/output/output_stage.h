// The engine's output stage: the internal-rate render buffers, the half-band decimator that
// takes them to the host rate when oversampling, and the DC blocker at the host rate.
#pragma once

#include "engine/output/halfband.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zembrik::dsp {

// First-order DC blocker at the host rate: y = R y1 + (x - x1).
struct DcBlocker {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float coefficient = 0.999f;
};

struct OutputStage {
    HalfbandCoefficients halfband = designHalfband(); // designed once
    HalfbandHistory history[2];     // left, right
    DcBlocker dc[2];                // left, right
    std::vector<float> scratchLeft; // internal-rate render
    std::vector<float> scratchRight;
};

// Sizes the buffers for blocks of maxBlock host samples and sets the DC blocker's corner
// (near 5 Hz) for the host rate; clears the filters' memories.
void prepareOutputStage(OutputStage& stage, double hostRate, uint32_t oversampling, int maxBlock);

// Clears the decimator's and the DC blocker's memories.
void clearOutputStage(OutputStage& stage);

// Zeroes the first `samples` internal samples of the buffers, growing them first should a
// caller exceed the block size it announced.
void clearScratch(OutputStage& stage, size_t samples);

// Decimates (when oversampling) and DC-blocks the first n host samples' worth of the
// buffers, adding the result into left and right.
void addOutputStage(OutputStage& stage, uint32_t oversampling, float* left, float* right, size_t n);

} // namespace zembrik::dsp
