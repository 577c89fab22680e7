// Cycle spectra: one 2048-sample cycle to its 1025 complex bins and back, and the choice of
// the two frames a table position blends.
//
// Spectrum layout, shared by every user of a cycle's spectrum: 2050 floats, bin k = 0..1024
// as (real, imaginary) at floats 2k and 2k + 1. The forward transform is unscaled
// (X[k] = sum of x[n]·e^(−2πi·k·n/2048), so bin 0 is the sum of the samples and a harmonic
// of amplitude 1 has magnitude 1024); the inverse divides by 2048, so the pair round-trips.
#pragma once

#include <memory>

namespace zembrik::dsp {

inline constexpr int kCycleLength = 2048;                 // samples per cycle
inline constexpr int kSpectrumBins = kCycleLength / 2 + 1; // bins 0 (DC) .. 1024 (Nyquist)
inline constexpr int kSpectrumFloats = 2 * kSpectrumBins;  // 2050

// The work object of the transforms: both plans and every buffer, made when it is created so
// that fft_forward and fft_inverse never allocate or lock (the engine runs fft_inverse on the
// audio thread). One thread uses an instance at a time.
class CycleFft {
public:
    CycleFft();
    ~CycleFft();
    CycleFft(CycleFft&&) noexcept;
    CycleFft& operator=(CycleFft&&) noexcept;
    CycleFft(const CycleFft&) = delete;
    CycleFft& operator=(const CycleFft&) = delete;

private:
    friend void fft_forward(CycleFft& fft, const float* input, float* output);
    friend void fft_inverse(CycleFft& fft, const float* spectrum, float* output);
    struct State;  // the FFT library's plans and the buffers, defined in fft.cpp
    std::unique_ptr<State> state_;
};

// Writes the spectrum of input[0..2048) into output[0..2050).
void fft_forward(CycleFft& fft, const float* input, float* output);

// Writes the cycle of spectrum[0..2050) into output[0..2048). The imaginary parts of bins 0
// and 1024 are taken as 0 whatever they hold: a real cycle has none.
void fft_inverse(CycleFft& fft, const float* spectrum, float* output);

// The two neighbouring frames a table position selects: frame lo plays at weight 1 − frac,
// frame hi at weight frac.
struct FramePosition {
    int lo = 0;
    int hi = 0;
    float frac = 0.0f;
};

// positions: one ascending entry per frame on the table's 0..1 axis. x is clamped to 0..1
// (NaN counts as 0); below the first position the fraction is clamped, not extrapolated.
FramePosition frame_position(const float* positions, int count, float x);

} // namespace zembrik::dsp
