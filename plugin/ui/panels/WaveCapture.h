// The wave view's capture: how much of the engine's recent output one picture averages,
// reading it from the scope ring clear of the audio thread, and turning the cut cycles into
// one cycle aligned with the previous picture.
#pragma once

#include <atomic>
#include <vector>

namespace zembrik2ui {

inline constexpr int scopeRingSize = 8192;

// How much of the ring one picture takes at a voice frequency.
struct CaptureWindow {
    double cycleLength = 0.0; // samples per cycle, 8..4088
    int cyclesAvailable = 0;  // whole cycles that fit the readable part of the ring
    int cycles = 0;           // cycles cut and averaged: about one per 20 ms of pitch, 3..48
    int span = 0;             // samples those cycles cover
    int length = 0;           // samples read: the span and a little margin
};

// writerBlock is the most the audio thread writes in one go (its block size, 0 when not
// known). The window leaves that many samples of the ring unread in front of the write
// index, so a block written while the picture is being cut never overwrites what it reads.
CaptureWindow captureWindow(double frequency, double sampleRate, int writerBlock);

// The length samples of the ring that end just before writeIndex; non-finite ones read as 0.
void readScope(const std::atomic<float>* ring, int writeIndex, int length, std::vector<float>& out);

// The working buffers of the capture, owned by the view and kept from one picture to the next.
struct CaptureBuffers {
    std::vector<float>& prefixSums;
    std::vector<float>& cycleSum;
    int& halfCycleChoice; // the half-cycle offset kept for the alignment, -1 unset
};

// Averages the window's cycles of capture (weighted towards the middle ones), removes the
// mean and scales to peak 1, then aligns it: on its fundamental's phase (keeping the
// half-cycle offset that puts quiet samples at the edges), or, when the fundamental is weak,
// on the best match with previous. previous (the last picture's raw cycle, or null) is
// also blended in a little. The cycle comes out at 256 points.
void cutCycle(const CaptureWindow& window, const std::vector<float>& capture, CaptureBuffers buffers,
              const std::vector<float>* previous, std::vector<float>& cycle);

} // namespace zembrik2ui
