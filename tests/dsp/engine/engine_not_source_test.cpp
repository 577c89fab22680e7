// While another instrument is the source the engine's voices move on (their envelopes, glides
// and meters) but add nothing to the output, whatever they would play; as the source again,
// the held chord sounds at once.
#include "dsp/engine/wavetable/wavetable_osc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using zembrik::test::saw;
using zembrik::test::SyntheticTable;

constexpr double kRate = 48000.0;
constexpr size_t kBlock = 128;

struct SoundCase {
    const char* name;
    std::function<void(EngineParams&)> apply;
};

const SoundCase kSounds[] = {
    {"saws with pulse, sub and noise",
     [](EngineParams& p) {
         p.voiceMode = 0;
         p.pulse = 0.4f;
         p.sub = 0.5f;
         p.noise = 0.3f;
     }},
    {"FM", [](EngineParams& p) { p.voiceMode = 1; }},
    {"vowel", [](EngineParams& p) { p.voiceMode = 2; }},
    {"wavetables, filtered and direct",
     [](EngineParams& p) {
         p.voiceMode = 3;
         for (int k = 0; k < 2; ++k) {
             p.osc[k].on = 1;
             p.osc[k].level = 0.7f;
             p.osc[k].unison = 4;
             p.osc[k].route = k;
         }
     }},
};

// The energy of blocks [from, to) of a held chord whose engine is the source only from block
// `sourceFrom` on.
double chordEnergy(const SoundCase& c, int sourceFrom, int from, int to)
{
    EngineParams params = zembrik::dsp::defaultEngineParams();
    c.apply(params);
    std::unique_ptr<Engine, void (*)(Engine*)> engine(engine_new(), engine_free);
    engine_prepare(engine.get(), kRate, kBlock, 2);
    const SyntheticTable table{{saw(32)}};
    for (int slot = 0; slot < 2; ++slot)
        engine_set_wavetable(engine.get(), slot, table.frames.data(), table.spectra.data(), table.positions.data(),
                             table.count);
    for (int note : {48, 55, 64})
        engine_note_on(engine.get(), note, 0.8f);
    double energy = 0.0;
    std::vector<float> left(kBlock), right(kBlock);
    for (int b = 0; b < to; ++b) {
        params.engineIsSource = b >= sourceFrom ? 1 : 0;
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        engine_process(engine.get(), left.data(), right.data(), kBlock, &params, 1.0f, nullptr, 0, nullptr);
        if (b >= from)
            for (size_t i = 0; i < kBlock; ++i)
                energy += double(left[i]) * left[i] + double(right[i]) * right[i];
    }
    return energy;
}

TEST(EngineNotSource, AddsNothingWhileItsVoicesMoveOnAndSoundsAgainAsTheSource)
{
    constexpr int kHeld = 40, kNever = kHeld + 1;
    for (const SoundCase& c : kSounds) {
        EXPECT_EQ(chordEnergy(c, kNever, 0, kHeld), 0.0) << c.name;
        // Taken back as the source, the held chord sounds in the first block.
        EXPECT_GT(chordEnergy(c, kHeld, kHeld, kHeld + 1), 1e-3) << c.name;
    }
}

} // namespace
