// The wavetable oscillators over the keyboard at the rates musicians use most (rendered at
// twice the rate): a bright table keeps its partials up to 15 kHz and beyond on every note,
// and a plain table's aliases stay far below its partials inside the audio band.
#include "support/spectrum_probe.h"
#include "dsp/engine/wavetable/wavetable_osc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using zembrik::test::saw;
using zembrik::test::SyntheticTable;
using zembrik::test::WavetablePlayer;

double db(double ratio) { return 20.0 * std::log10(ratio); }

// `points` samples of one held note of the player's oscillator 1, from 0.1 s after its start;
// the player is prepared afresh first, its table and settings kept.
std::vector<float> heldNote(WavetablePlayer& player, int note, size_t points)
{
    engine_prepare(player.handle(), player.rate(), player.block(), 0);
    player.left.clear();
    player.right.clear();
    player.play(note);
    player.render(static_cast<int>((0.1 * player.rate() + static_cast<double>(points)) / player.block()) + 2);
    return {player.left.end() - static_cast<std::ptrdiff_t>(points), player.left.end()};
}

// A player at a rate rendered at twice that rate, with a table and a unison in oscillator 1.
WavetablePlayer tablePlayer(double rate, const SyntheticTable& table, int unison, float detune)
{
    WavetablePlayer player(rate, 512, 0);
    player.install(0, table);
    player.params.osc[0].unison = unison;
    player.params.osc[0].detune = detune;
    player.params.osc[0].random = 1.0f;
    player.params.osc[0].level = 0.7f;
    return player;
}

// The first frame of a factory table as a table of one frame.
SyntheticTable factoryFrame(const char* name)
{
    RawWavetable* raw = wavetable_factory(name);
    std::vector<float> frame(wavetable_frame(raw, 0), wavetable_frame(raw, 0) + zembrik::dsp::kCycleLength);
    wavetable_free(raw);
    return SyntheticTable{{[frame](double phase) {
        return static_cast<double>(frame[static_cast<size_t>(std::lround(phase * zembrik::dsp::kCycleLength)) %
                                         zembrik::dsp::kCycleLength]);
    }}};
}

// A saw of every harmonic the cycle holds through seven detuned members, as the bright pads
// play it: the highest partial within 70 dB of the loudest line lies at 15 kHz or above on
// every note. A limit taken against the host's Nyquist frequency instead of the internal
// rate's halves the harmonics on alternate ranges, and the highest partial falls to 10.5 kHz.
TEST(WavetableBand, ABrightTableKeepsItsPartialsUpTo15KilohertzOnEveryNote)
{
    constexpr size_t points = 8192;
    const SyntheticTable table{{saw(1024)}};
    for (const double rate : {44100.0, 48000.0}) {
        WavetablePlayer player = tablePlayer(rate, table, 7, 0.18f);
        for (int note = 40; note <= 100; ++note) {
            const std::vector<double> spectrum = zembrik::test::deepSpectrum(heldNote(player, note, points), points);
            const double binHz = rate / static_cast<double>(points);
            const double loudest = *std::max_element(spectrum.begin(), spectrum.end());
            double highest = 0.0;
            for (size_t k = 0; static_cast<double>(k) * binHz <= 20000.0; ++k)
                if (spectrum[k] > loudest * std::pow(10.0, -70.0 / 20.0))
                    highest = static_cast<double>(k) * binHz;
            EXPECT_GE(highest, 15000.0) << "note " << note << " at " << rate << " Hz";
        }
    }
}

// One member, no warp: everything inside 20 Hz .. 20 kHz that is not a partial of the note
// (the cycle read between its samples, partials beyond the host's Nyquist frequency through
// the decimator) stays more than 90 dB below the loudest partial, from the brightest table
// (every harmonic of a saw) to a plain one, on every note from 48 up.
TEST(WavetableBand, APlainTableAliasesFarBelowItsPartialsInsideTheAudioBand)
{
    constexpr size_t points = 16384;
    for (const char* name : {"BRIGHT SAW", "DIGITAL", "AH OO"}) {
        const SyntheticTable table = factoryFrame(name);
        for (const double rate : {44100.0, 48000.0}) {
            WavetablePlayer player = tablePlayer(rate, table, 1, 0.0f);
            const double binHz = rate / static_cast<double>(points);
            for (int note = 48; note <= 100; ++note) {
                const std::vector<double> spectrum = zembrik::test::deepSpectrum(heldNote(player, note, points), points);
                const double f0 = 440.0 * std::exp2((note - 69.0) / 12.0);
                const auto lines = zembrik::test::partialsAndRest(spectrum, binHz, f0, 20.0, 20000.0);
                EXPECT_LT(db(lines.rest / lines.partial), -90.0) << name << ", note " << note << " at " << rate << " Hz";
            }
        }
    }
}

} // namespace
