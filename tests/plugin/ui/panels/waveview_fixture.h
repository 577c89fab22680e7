// A processor and its wave view for the view's tests: voices and the scope are set by hand,
// as the audio thread would publish them, and pictures are looked at through their spectra.
#pragma once

#include "plugin/processor/processor_fixture.h"
#include "ui/panels/EngineView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace waveview {

using zembrik2::Zembrik2Processor;
using zembrik2ui::EngineView;

// Bin k of one 256-point picture, as the amplitude of a cosine (real) and a sine (minus
// imaginary): a sine of amplitude A at harmonic k reads -iA.
inline std::complex<double> bin(const std::vector<float>& cycle, int k)
{
    std::complex<double> sum = 0.0;
    const double n = static_cast<double>(cycle.size());
    for (size_t j = 0; j < cycle.size(); ++j)
        sum += static_cast<double>(cycle[j]) * std::polar(1.0, -2.0 * std::numbers::pi * k * static_cast<double>(j) / n);
    return sum * (2.0 / n);
}

inline double amplitude(const std::vector<float>& cycle, int k) { return std::abs(bin(cycle, k)); }

// The Lanczos factor the picture's resynthesis gives harmonic k.
inline double lanczos(int k)
{
    const double x = k * std::numbers::pi / 97.0;
    return std::sin(x) / x;
}

// A prepared processor (48 kHz) with a view; nothing sounds until a test sets a voice.
struct WaveView : ::testing::Test {
    Zembrik2Processor processor;
    EngineView view{processor};

    void SetUp() override
    {
        zembrik2::test::prepare(processor, 48000.0, 512);
        setSound("ZEMBRIK SAW");
    }

    void setSound(const char* name)
    {
        const auto& sounds = zembrik2::buildFactorySounds();
        for (size_t i = 0; i < sounds.size(); ++i)
            if (juce::String(sounds[i].name) == name) {
                zembrik2::test::setPlain(processor, "sound", static_cast<float>(i));
                return;
            }
        FAIL() << name;
    }

    // One voice sounding at a MIDI pitch; the others silent.
    void setVoice(float pitch, float level = 0.5f, int voice = 0)
    {
        for (size_t v = 0; v < 8; ++v)
            processor.readouts.uiMeters.voiceLevel[v] = 0.0f;
        processor.readouts.uiMeters.voicePitch[static_cast<size_t>(voice)] = pitch;
        processor.readouts.uiMeters.voiceLevel[static_cast<size_t>(voice)] = level;
    }

    // Fills the whole scope ring with a waveform of the given frequency (Hz) and phase
    // (cycles), with the writer at index write.
    template <typename Wave>
    void fillScope(double frequency, double phase, Wave wave, int write = 0)
    {
        for (int i = 0; i < zembrik2::Readouts::voiceScopeSize; ++i) {
            // Sample i of the ring is (write - i) samples before the newest.
            const int age = ((write - i) % 8192 + 8192) % 8192;
            const double t = phase + frequency * static_cast<double>(-age) / 48000.0;
            processor.readouts.voiceScope[static_cast<size_t>(i)] = static_cast<float>(wave(t - std::floor(t)));
        }
        processor.readouts.voiceScopeWrite = write;
    }

    void fillSine(double frequency, double phase = 0.0, float amplitude = 0.5f, int write = 0)
    {
        fillScope(frequency, phase, [amplitude](double t) { return amplitude * std::sin(2.0 * std::numbers::pi * t); },
                  write);
    }

    const zembrik2ui::EngineFrame& newest() const { return view.frames.back(); }
};

inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

} // namespace waveview
