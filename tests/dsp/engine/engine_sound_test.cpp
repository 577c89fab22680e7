// What the engine sounds like through engine_process: the band limit of the saws, the
// decimator's stop band after oversampling, the sub an octave down at its level, and every
// preset of the render_chords tool playing its chord change without an allocation.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "support/alloc_counter.h"
#include "chord_script.h"
#include "engine/engine_handle.h"
#include "engine/output/halfband.h"
#include "engine/planner/planner_chord.h"
#include "support/spectrum_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::amplitudeAt;
using zembrik::test::amplitudeSpectrum;

namespace {

using zembrik::test::hannSpectrum;

constexpr float kVelocity = 0.8f;

// An engine driven through the flat interface in fixed blocks, keeping what it renders:
// the host-rate output and the internal-rate render that the output stage decimated.
class EngineRun {
public:
    static constexpr int block = 64;

    EngineRun(double rate, const EngineParams& blockParams, float driftScale = 1.0f)
        : params(blockParams), engine_(engine_new()), driftScale_(driftScale), rate_(rate)
    {
        engine_prepare(engine_.get(), rate, block, 0);
    }

    void press(std::initializer_list<int> notes)
    {
        for (int note : notes)
            engine_note_on(engine_.get(), note, kVelocity);
    }
    void release(std::initializer_list<int> notes)
    {
        for (int note : notes)
            engine_note_off(engine_.get(), note);
    }

    // Renders `seconds` in whole blocks; with `keep`, keeps exactly `seconds` of audio (a
    // whole number of cycles for the notes the spectra look at).
    void run(double seconds, bool keep = false)
    {
        const size_t wanted = static_cast<size_t>(std::lround(seconds * rate_));
        const size_t outputStart = output.size();
        float left[block], right[block];
        const zembrik::dsp::Engine& state = *engine_;
        for (size_t done = 0; done < wanted; done += block) {
            std::fill(std::begin(left), std::end(left), 0.0f);
            std::fill(std::begin(right), std::end(right), 0.0f);
            engine_process(engine_.get(), left, right, block, &params, driftScale_, nullptr, 0, nullptr);
            if (!keep)
                continue;
            output.insert(output.end(), std::begin(left), std::end(left));
            outputRight.insert(outputRight.end(), std::begin(right), std::end(right));
            const size_t k = static_cast<size_t>(block) * state.oversampling;
            internal.insert(internal.end(), state.output.scratchLeft.begin(), state.output.scratchLeft.begin() + static_cast<std::ptrdiff_t>(k));
        }
        if (keep) {
            output.resize(outputStart + wanted);
            outputRight.resize(outputStart + wanted);
            internal.resize(output.size() * state.oversampling);
        }
    }

    double internalRate() const { return engine_->internalRate; }

    EngineParams params;
    std::vector<float> output, outputRight; // host rate
    std::vector<float> internal;            // internal rate, left channel

private:
    struct Deleter {
        void operator()(::Engine* e) const { engine_free(e); }
    };
    std::unique_ptr<::Engine, Deleter> engine_;
    float driftScale_;
    double rate_;
};

// A still, exactly tuned patch: no drift, vibrato or detune, the filter wide open.
EngineParams stillParams()
{
    EngineParams p = defaultEngineParams();
    p.wash = 0.0f;
    p.detune = 0.0f;
    p.tone = 20000.0f;
    return p;
}

// The decimator's stop band: the internal frequencies from 0.28 x the internal rate up to
// its Nyquist frequency (above the transition band around the host's Nyquist frequency).
// Returns its largest gain there and, in foldsBelowHz, the host frequency below which every
// folded image of a stop-band component lands.
double decimatorStopBandGain(double hostRate, double& foldsBelowHz)
{
    const HalfbandCoefficients h = designHalfband();
    const double internalRate = 2.0 * hostRate;
    const double edge = 0.28 * internalRate;
    foldsBelowHz = hostRate - edge;
    double largest = 0.0;
    for (double f = edge; f <= hostRate; f += 5.0) {
        double gain = 0.5;
        for (int k = 1; k < kHalfbandTapCount; k += 2)
            gain += 2.0 * h.h[k] * std::cos(2.0 * std::numbers::pi * f * k / internalRate);
        largest = std::max(largest, std::fabs(gain));
    }
    return largest;
}


// Oversampled, the saws keep every partial below the host's Nyquist frequency, so nothing
// lies in the upper half of the internal band for the decimator to fold back: not for a
// high note with few partials, not for a low one with many, and not while a move effect
// blooms the detune of the full default stack to its widest.
TEST(EngineSpectrum, OversampledSawsLeaveTheUpperHalfEmpty)
{
    struct SawCase {
        const char* name;
        double rate;
        std::vector<int> notes;
        bool move; // C major to F major with Eclipse, measured during the move
    };
    const SawCase cases[] = {
        {"high note at 44.1 kHz", 44100.0, {93}, false},
        {"low note at 44.1 kHz", 44100.0, {45}, false},
        {"chord at 48 kHz", 48000.0, {60, 64, 67}, false},
        {"moving chord at 44.1 kHz", 44100.0, {60, 64, 67}, true},
    };
    for (const SawCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineParams params = defaultEngineParams(); // nine saws, 24 cents, drifting
        params.tone = 20000.0f;
        EngineRun run(c.rate, params);
        for (int note : c.notes)
            run.press({note});
        run.run(0.1);
        if (c.move) {
            run.params.move = kMoveEclipse;
            run.params.moveTime = 2.0f;
            run.release({60, 64, 67});
            run.press({65, 69, 72});
            run.run(1.1); // the hold part of the move, where the detune bloom is at its widest
        }
        run.run(0.05, true);
        const double nyquist = c.rate / 2.0; // the saws' ceiling when oversampling
        const double rate = run.internalRate();
        ASSERT_EQ(rate, 2.0 * c.rate);

        const std::vector<double> spectrum = hannSpectrum(run.internal); // 20 Hz bins
        const double binHz = rate / run.internal.size();
        const auto firstAbove = static_cast<size_t>(std::ceil(nyquist / binHz));
        const double loudest = *std::max_element(spectrum.begin() + 5, spectrum.begin() + static_cast<std::ptrdiff_t>(firstAbove));
        const double stray = *std::max_element(spectrum.begin() + static_cast<std::ptrdiff_t>(firstAbove), spectrum.end());
        EXPECT_GT(loudest, 0.01);
        EXPECT_LT(stray, 1e-5 * loudest);
    }
}

// Oversampled FM is not band-limited: a note at 3520 Hz with an index near 1 puts partials
// at 31680 and 38720 Hz into the decimator's stop band. Decimated, their folded images
// (12420 and 5380 Hz at 44.1 kHz) are no louder than the stop band lets through, and no
// other bin of the output below the stop band's images holds more either.
TEST(EngineSpectrum, DecimatedFmFoldsNothingBackAboveTheStopBand)
{
    for (double hostRate : {44100.0, 48000.0}) {
        SCOPED_TRACE(hostRate);
        double foldsBelowHz = 0.0;
        const double stopBand = decimatorStopBandGain(hostRate, foldsBelowHz);
        ASSERT_LT(stopBand, 2e-5) << "about -100 dB";

        EngineParams params = stillParams();
        params.voiceMode = 1;
        params.fmStack = 1;
        params.fmRatio = 2.0f; // odd harmonics only, none at 0 Hz
        params.fmIndexStart = params.fmIndexEnd = 2.0f; // about 1 after the key scale
        params.filterType = 2; // a high-pass at 20 Hz: the upper partials pass at full strength
        params.tone = 20.0f;
        EngineRun run(hostRate, params, 0.0f);
        run.press({105}); // 3520 Hz
        run.run(0.2);
        run.run(0.1, true);
        const double f = 3520.0;

        // The partials in the stop band are really there.
        EXPECT_GT(amplitudeAt(run.internal, 9 * f, run.internalRate()), 1e-4);

        const std::vector<double> spectrum = amplitudeSpectrum(run.output); // 10 Hz bins
        double strongest = 0.0;
        for (int h = 1; h * f < hostRate / 2.0; h += 2)
            strongest = std::max(strongest, spectrum[static_cast<size_t>(h * f / 10.0)]);
        EXPECT_GT(strongest, 0.1);
        double loudestOther = 0.0;
        for (size_t k = 0; k * 10.0 < foldsBelowHz; ++k)
            if (k == 0 || std::fmod(k * 10.0, f) != 0.0) // not a harmonic of the note
                loudestOther = std::max(loudestOther, spectrum[k]);
        EXPECT_LT(loudestOther, stopBand * strongest);
    }
}

// The sub plays one octave below the note, on both channels, at 0.9 x its level times the
// voice's gains and the output scale; beside the saws or the FM stack it is the same.
TEST(EngineSpectrum, SubSoundsOneOctaveDown)
{
    const double sub = 0.5;
    const double expected = 0.9 * sub * velocityGain(kVelocity, 1.0f) * 0.15;
    for (double rate : {44100.0, 96000.0}) {
        for (int32_t mode : {3, 0, 1}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, mode " << mode);
            EngineParams params = stillParams();
            params.voiceMode = mode;
            params.sub = static_cast<float>(sub);
            params.fmRatio = 2.0f;
            params.fmIndexStart = params.fmIndexEnd = 1.0f;
            EngineRun run(rate, params, 0.0f);
            run.press({69}); // 440 Hz
            run.run(0.2);
            run.run(0.05, true);

            const std::vector<double> left = amplitudeSpectrum(run.output); // 20 Hz bins
            const std::vector<double> right = amplitudeSpectrum(run.outputRight);
            EXPECT_NEAR(left[11], expected, 0.001 * expected); // 220 Hz
            EXPECT_NEAR(right[11], expected, 0.001 * expected);
            if (mode == 3) {
                std::vector<double> rest = left;
                rest[11] = 0.0;
                EXPECT_LT(*std::max_element(rest.begin(), rest.end()), 1e-4 * expected) << "a pure sine";
            } else {
                EXPECT_GT(left[22], 0.1 * expected) << "the note itself at 440 Hz";
            }
        }
    }
}

// The loudest energy above 12 kHz in any 64-sample window of x, in dB.
double loudestHighBandDb(const std::vector<float>& x, double rate)
{
    constexpr size_t window = 64;
    const size_t firstBin = static_cast<size_t>(std::ceil(12000.0 * window / rate));
    double loudest = 1e-30;
    for (size_t start = 0; start + window <= x.size(); start += window / 2) {
        const std::vector<double> bins =
            hannSpectrum(std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(start), x.begin() + static_cast<std::ptrdiff_t>(start + window)));
        double energy = 0.0;
        for (size_t k = firstBin; k < bins.size(); ++k)
            energy += bins[k] * bins[k];
        loudest = std::max(loudest, energy);
    }
    return 10.0 * std::log10(loudest);
}

// A chord change restarts the FM index envelope without a step: the change sounds no
// brighter above 12 kHz with a falling index than with a constant one, where there is
// nothing to restart.
TEST(EngineSound, AnFmChordChangeRestartsTheIndexWithoutAClick)
{
    double loudest[2];
    for (int falling = 0; falling < 2; ++falling) {
        EngineParams params = *zembrik::tools::chordPresetParams("fm", 44100.0);
        params.fm2Level = 0.0f;
        params.fmIndexEnd = 1.2f;
        params.fmIndexStart = falling ? 4.0f : params.fmIndexEnd;
        EngineRun run(44100.0, params, 0.0f);
        run.press({60, 64, 67});
        run.run(1.5);
        run.release({60, 64, 67});
        run.press({65, 69, 72});
        run.run(0.05, true);
        loudest[falling] = loudestHighBandDb(run.output, 44100.0);
    }
    EXPECT_LT(loudest[1] - loudest[0], 10.0) << "constant index " << loudest[0] << " dB, falling " << loudest[1];
}

// Each of the tool's presets, one per built-in oscillator type, plays the first chord of
// the default script and then its change to the second, oversampled in host-sized blocks
// and at 96 kHz in 32-sample blocks. Once the first block has run, nothing allocates; the
// output is finite and sounds.
TEST(EngineSound, EveryPresetPlaysTheChordChangeWithoutAllocating)
{
    using namespace zembrik::tools;
    const ChordScript script = *parseChordScript(kCMajorToFMajorScript).script;
    const double changeAt = 2.0;
    struct Setup {
        double rate;
        int block;
    };
    for (const Setup setup : {Setup{44100.0, 512}, Setup{96000.0, 32}}) {
        for (const ChordPreset& preset : kChordPresets) {
            SCOPED_TRACE(testing::Message() << preset.name << " at " << setup.rate << " Hz");
            EngineParams params = *chordPresetParams(preset.name, setup.rate);
            std::unique_ptr<::Engine, void (*)(::Engine*)> engine(engine_new(), engine_free);
            engine_prepare(engine.get(), setup.rate, setup.block, 0);
            std::vector<float> left(static_cast<size_t>(setup.block)), right(static_cast<size_t>(setup.block));
            double peak = 0.0;
            bool finite = true;
            const auto play = [&](double from, double to) {
                for (const ChordEvent& event : script.events)
                    if (event.seconds >= from && event.seconds < to) {
                        if (event.on)
                            engine_note_on(engine.get(), event.note, event.velocity);
                        else
                            engine_note_off(engine.get(), event.note);
                    }
            };
            const auto process = [&](double seconds) {
                for (int done = 0; done < seconds * setup.rate; done += setup.block) {
                    std::fill(left.begin(), left.end(), 0.0f);
                    std::fill(right.begin(), right.end(), 0.0f);
                    engine_process(engine.get(), left.data(), right.data(), left.size(), &params, 1.0f, nullptr, 0,
                                   nullptr);
                    for (size_t i = 0; i < left.size(); ++i) {
                        finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
                        peak = std::max({peak, double(std::fabs(left[i])), double(std::fabs(right[i]))});
                    }
                }
            };

            play(0.0, changeAt);
            process(0.01);
            zembrik::test::AllocationScope scope;
            process(0.05);
            play(changeAt, changeAt + 0.001);
            process(0.1);
            EXPECT_EQ(scope.count(), 0u);
            EXPECT_TRUE(finite);
            EXPECT_GT(peak, 0.05);
            EXPECT_FLOAT_EQ(engine_voice_target_pitch(engine.get(), 0), 65.0f) << "the change was planned";
        }
    }
}

} // namespace
