/*
 * Wraps the kiss_fftr real transform for a single 2048-sample cycle, and picks the two frames that
 * a table position blends. The CycleFft constructor builds a forward plan and an inverse plan
 * inside a hidden State, which also owns a sample buffer and a bin buffer. fft_forward and
 * fft_inverse copy data through those shared buffers and pack or unpack the interleaved spectrum,
 * so two calls must never run on one instance at the same time.
 */
#include "wt/fft.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace zembrik::dsp {

struct CycleFft::State {
    kiss_fftr_cfg forward = nullptr;
    kiss_fftr_cfg inverse = nullptr;
    std::vector<kiss_fft_scalar> real = std::vector<kiss_fft_scalar>(kCycleLength);
    std::vector<kiss_fft_cpx> bins = std::vector<kiss_fft_cpx>(kSpectrumBins);

    ~State()
    {
        kiss_fftr_free(forward);
        kiss_fftr_free(inverse);
    }
};

CycleFft::CycleFft() : state_(std::make_unique<State>())
{
    // Each plan carries the library's own scratch buffer, so the transforms need nothing more.
    state_->forward = kiss_fftr_alloc(kCycleLength, 0, nullptr, nullptr);
    state_->inverse = kiss_fftr_alloc(kCycleLength, 1, nullptr, nullptr);
    // If this throws, state_ is already constructed, so the language destroys it and the State
    // destructor runs on whatever plans were set.
    if (state_->forward == nullptr || state_->inverse == nullptr)
        throw std::bad_alloc();
}

// These are defaulted here rather than in the header because unique_ptr needs State to be a
// complete type when it is destroyed or moved.
CycleFft::~CycleFft() = default;
CycleFft::CycleFft(CycleFft&&) noexcept = default;
CycleFft& CycleFft::operator=(CycleFft&&) noexcept = default;

void fft_forward(CycleFft& fft, const float* input, float* output)
{
    CycleFft::State& s = *fft.state_;
    std::copy(input, input + kCycleLength, s.real.begin());
    kiss_fftr(s.forward, s.real.data(), s.bins.data());
    for (std::size_t k = 0; k < kSpectrumBins; ++k) {
        output[2 * k] = s.bins[k].r;
        output[2 * k + 1] = s.bins[k].i;
    }
}

void fft_inverse(CycleFft& fft, const float* spectrum, float* output)
{
    CycleFft::State& s = *fft.state_;
    for (std::size_t k = 0; k < kSpectrumBins; ++k) {
        s.bins[k].r = spectrum[2 * k];
        s.bins[k].i = spectrum[2 * k + 1];
    }
    s.bins[0].i = 0.0f;
    s.bins[kSpectrumBins - 1].i = 0.0f;
    kiss_fftri(s.inverse, s.bins.data(), s.real.data());
    // The library's inverse is unscaled: it returns 2048 times the cycle.
    for (std::size_t n = 0; n < kCycleLength; ++n)
        output[n] = s.real[n] * 0.00048828125f;
}

FramePosition frame_position(const float* positions, int count, float x)
{
    // A null array or fewer than two positions yields frames 0 and 0 at fraction 0.
    if (positions == nullptr || count < 2)
        return {};
    x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);

    int i = count - 1;
    // Stops at the first interior position above x; if none is found, the last pair is used. With
    // positions {0, 0.5, 1}: x = 0.75 gives lo 1, hi 2, frac 0.5, and x = 0.25 gives lo 0, hi 1,
    // frac 0.5.
    for (int k = 1; k <= count - 2; ++k) {
        if (x < positions[k]) {
            i = k;
            break;
        }
    }
    FramePosition result{i - 1, i, 0.0f};
    const float span = positions[i] - positions[i - 1];
    // Equal neighbouring positions leave frac at 0 instead of dividing by a near-zero span.
    if (span > 0.000001f)
        result.frac = std::clamp((x - positions[i - 1]) / span, 0.0f, 1.0f);
    return result;
}

} // namespace zembrik::dsp
