// An engine that plays only its wavetable oscillators, for the oscillator tests: synthetic
// tables installed through engine_set_wavetable as the processor installs them, the built-in
// oscillator reduced to its (silent) sub, no drift, no oversampling unless asked for.
#pragma once

#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "engine/engine_handle.h"
#include "wt/fft.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace zembrik::test {

using CycleShape = std::function<double(double)>; // phase in cycles to a sample value

inline CycleShape harmonic(int number, double amplitude = 1.0)
{
    return [=](double phase) { return amplitude * std::sin(2.0 * std::numbers::pi * number * phase); };
}

// A band-limited saw: harmonic h at amplitude 1/h, up to `harmonics`.
inline CycleShape saw(int harmonics)
{
    return [=](double phase) {
        double sum = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            sum += std::sin(2.0 * std::numbers::pi * h * phase) / h;
        return sum;
    };
}

// A table in the flat form engine_set_wavetable takes: frames sampled from the shapes,
// their spectra made with fft_forward, positions spread evenly over 0..1.
struct SyntheticTable {
    std::vector<float> frames, spectra, positions;
    int count = 0;

    explicit SyntheticTable(const std::vector<CycleShape>& shapes) : count(static_cast<int>(shapes.size()))
    {
        dsp::CycleFft fft;
        frames.resize(shapes.size() * dsp::kCycleLength);
        spectra.resize(shapes.size() * dsp::kSpectrumFloats);
        for (size_t f = 0; f < shapes.size(); ++f) {
            float* frame = &frames[f * dsp::kCycleLength];
            for (int n = 0; n < dsp::kCycleLength; ++n)
                frame[n] = static_cast<float>(shapes[f](static_cast<double>(n) / dsp::kCycleLength));
            dsp::fft_forward(fft, frame, &spectra[f * dsp::kSpectrumFloats]);
            positions.push_back(count == 1 ? 0.0f : static_cast<float>(f) / static_cast<float>(count - 1));
        }
    }
};

class WavetablePlayer {
public:
    explicit WavetablePlayer(double rate = 48000.0, int block = 64, int oversampling = 1)
        : handle_(engine_new()), block_(block), rate_(rate)
    {
        engine_prepare(handle_.get(), rate, block, oversampling);
        params = dsp::defaultEngineParams();
        params.voiceMode = 3; // sub only, and the sub is off: the filtered bus carries only oscillators
        params.sub = 0.0f;
        params.noise = 0.0f;
        params.wash = 0.0f;   // no drift: steady pitches
        params.attack = 0.001f;
        OscParams& osc = params.osc[0];
        osc.on = 1;
        osc.route = 1;        // Direct
        osc.unison = 1;
        osc.level = 1.0f;
        osc.random = 0.0f;    // every member starts at phase 0
    }

    void install(int slot, const SyntheticTable& table)
    {
        engine_set_wavetable(handle_.get(), slot, table.frames.data(), table.spectra.data(), table.positions.data(),
                             table.count);
    }
    void clear(int slot) { engine_set_wavetable(handle_.get(), slot, nullptr, nullptr, nullptr, 0); }

    // The note sounds from the first sample of the next block.
    void play(int note)
    {
        engine_note_on(handle_.get(), note, 0.8f);
        engine_flush_chord(handle_.get());
    }

    // Renders whole blocks and keeps their output.
    void render(int blocks = 1)
    {
        for (int b = 0; b < blocks; ++b) {
            const size_t start = left.size();
            left.resize(start + static_cast<size_t>(block_));
            right.resize(start + static_cast<size_t>(block_));
            engine_process(handle_.get(), &left[start], &right[start], static_cast<size_t>(block_), &params, 1.0f, nullptr, 0, nullptr);
        }
    }

    // The last block before the output stage (no DC blocker), left channel.
    std::vector<float> lastBlockInside() const
    {
        const auto& scratch = engine().output.scratchLeft;
        return {scratch.begin(), scratch.begin() + block_};
    }

    dsp::Engine& engine() { return *handle_; }
    const dsp::Engine& engine() const { return *handle_; }
    ::Engine* handle() { return handle_.get(); }
    dsp::Voice& voice(int v) { return dsp::voiceAt(engine().voices, v); }
    dsp::VoiceOscState& osc(int v, int k) { return dsp::voiceAt(engine().voices, v).osc[k]; }
    int block() const { return block_; }
    double rate() const { return rate_; }

    EngineParams params;
    std::vector<float> left, right; // everything rendered so far

private:
    struct Deleter {
        void operator()(::Engine* e) const { engine_free(e); }
    };
    std::unique_ptr<::Engine, Deleter> handle_;
    int block_;
    double rate_;
};

} // namespace zembrik::test
