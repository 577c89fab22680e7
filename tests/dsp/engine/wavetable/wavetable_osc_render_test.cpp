// How the wavetable oscillators sound: the crossfade between cycles, unison members placed
// in pitch and stereo, per-call values ramped over the call, warps reaching the sound, the
// Direct route past the voice filter, and rendering without allocation.
#include "dsp/engine/wavetable/wavetable_osc_fixture.h"

#include "support/alloc_counter.h"
#include "support/spectrum_probe.h"
#include "engine/wavetable/wavetable_osc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::amplitudeAt;
using zembrik::test::harmonic;
using zembrik::test::SyntheticTable;
using zembrik::test::WavetablePlayer;

namespace {

TEST(WavetableRender, ANewCycleFadesInLinearlyOver256Samples)
{
    auto voice = std::make_unique<Voice>();
    VoiceOscState& state = voice->osc[1];
    state.previousCycle.fill(-1.0f); // constant cycles show the mix itself
    state.cycle.fill(1.0f);
    state.builtGeneration = 3;
    state.crossfade = 0.0f;

    WavetableCallSetup setup;
    WavetableOscCall& osc = setup.osc[1];
    osc.sounds = true;
    osc.direct = true;
    osc.count = 1;
    osc.leftFrom[0] = 1.0f;
    osc.rightFrom[0] = 0.5f;

    for (int i = 0; i < 300; ++i) {
        const WavetableBuses out = renderWavetableOscillators(voice->osc, setup, {220.0, 1.0f, 1.0f, 0.0f});
        const float mix = -1.0f + 2.0f * std::min(static_cast<float>(i) / 256.0f, 1.0f);
        ASSERT_NEAR(out.direct.left, mix, 1e-6) << "sample " << i;
        ASSERT_NEAR(out.direct.right, 0.5f * mix, 1e-6) << "sample " << i;
        ASSERT_EQ(out.filtered.left, 0.0f);
    }
    EXPECT_EQ(state.crossfade, 1.0f);
}

TEST(WavetableRender, UnisonMembersSitAtTheirDetuneAndPan)
{
    // Two members at full stereo spread: the lower one hard left, the upper one hard right.
    WavetablePlayer player(48000.0, 256);
    const SyntheticTable table{{harmonic(1)}};
    player.install(0, table);
    OscParams& osc = player.params.osc[0];
    osc.unison = 2;
    osc.stereo = 1.0f;
    osc.blend = 1.0f;
    osc.detune = 0.5f; // 50 cents each way
    player.play(69);
    player.render(200);

    const std::vector<float> left(player.left.end() - 32768, player.left.end());
    const std::vector<float> right(player.right.end() - 32768, player.right.end());
    const double low = 440.0 * std::exp2(-50.0 / 1200.0);
    const double high = 440.0 * std::exp2(50.0 / 1200.0);
    const double leftLow = amplitudeAt(left, low, 48000.0);
    const double rightHigh = amplitudeAt(right, high, 48000.0);
    EXPECT_GT(leftLow, 0.05);
    EXPECT_LT(amplitudeAt(left, high, 48000.0), 1e-3 * leftLow);
    EXPECT_LT(amplitudeAt(right, low, 48000.0), 1e-3 * rightHigh);
    EXPECT_NEAR(rightHigh / leftLow, 1.0, 0.01) << "both members equally loud";
    EXPECT_LT(amplitudeAt(left, 440.0, 48000.0), 0.05 * leftLow) << "nothing at the centre";
}

TEST(WavetableRender, PerCallValuesRampFromThePreviousCall)
{
    // Two engines alike but for the level during the first calls: once both play at the same
    // level, the first call's gain rises from the old value to the new one sample by sample.
    const int block = 128;
    WavetablePlayer quiet(48000.0, block), loud(48000.0, block);
    const SyntheticTable table{{harmonic(1), harmonic(2)}};
    for (WavetablePlayer* player : {&quiet, &loud}) {
        player->install(0, table);
        player->play(57);
    }
    quiet.params.osc[0].level = 0.0f;
    quiet.render(6);
    loud.render(6);
    quiet.params.osc[0].level = 1.0f;
    quiet.render();
    loud.render();

    const std::vector<float> ramped = quiet.lastBlockInside();
    const std::vector<float> full = loud.lastBlockInside();
    int compared = 0;
    for (int i = 0; i < block; ++i) {
        if (std::fabs(full[static_cast<size_t>(i)]) < 1e-3f)
            continue;
        EXPECT_NEAR(ramped[static_cast<size_t>(i)] / full[static_cast<size_t>(i)], static_cast<float>(i + 1) / block, 1e-4) << "sample " << i;
        ++compared;
    }
    EXPECT_GT(compared, block / 2);
}

TEST(WavetableRender, AWarpChangesWhereTheCycleIsRead)
{
    // A sine read at only two phases per cycle, 0 and one half, reads its zero crossings.
    WavetablePlayer player(48000.0, 128);
    const SyntheticTable table{{harmonic(1)}};
    player.install(0, table);
    player.play(64);
    player.render(8);
    auto peak = [](const std::vector<float>& x) {
        float p = 0.0f;
        for (float v : x)
            p = std::max(p, std::fabs(v));
        return p;
    };
    const float plain = peak(player.lastBlockInside());
    ASSERT_GT(plain, 0.05f);

    player.params.osc[0].warp = 6; // Quantize
    player.params.osc[0].warpAmt = 1.0f;
    player.render(3); // past the 5 ms crossfade from the plain reading
    EXPECT_LT(peak(player.lastBlockInside()), 1e-5f * plain);
}

TEST(WavetableRender, RouteDirectPassesTheVoiceFilterBy)
{
    // A low-pass at 20 Hz nearly silences a 440 Hz oscillator routed through it; routed
    // directly, neither the filter nor its resonance gain touches it.
    struct RouteCase {
        uint8_t route;
        float resonance;
    };
    std::vector<double> amplitude;
    std::vector<std::vector<float>> outputs;
    for (const RouteCase c : {RouteCase{0, 0.0f}, RouteCase{1, 0.0f}, RouteCase{1, 1.0f}}) {
        WavetablePlayer player(48000.0, 256);
        const SyntheticTable table{{harmonic(1)}};
        player.install(0, table);
        player.params.tone = 20.0f;
        player.params.filterEnv = 0.0f;
        player.params.resonance = c.resonance;
        player.params.osc[0].route = c.route;
        player.play(69);
        player.render(40);
        outputs.emplace_back(player.left.end() - 4096, player.left.end());
        amplitude.push_back(amplitudeAt(outputs.back(), 440.0, 48000.0));
    }
    EXPECT_GT(amplitude[1], 0.05);
    EXPECT_LT(amplitude[0], 0.01 * amplitude[1]) << "through the filter";
    EXPECT_EQ(outputs[1], outputs[2]) << "the resonance does not reach the direct bus";
}

TEST(WavetableRender, RenderingAllocatesNothingEvenWhileRebuilding)
{
    WavetablePlayer player(44100.0, 64);
    const SyntheticTable first{{harmonic(1), harmonic(5)}}, second{{harmonic(2), harmonic(7)}};
    for (int k = 0; k < 3; ++k) {
        player.install(k, first);
        player.params.osc[k] = player.params.osc[0];
        player.params.osc[k].unison = 16;
        player.params.osc[k].morph = 1 + 3 * k;
        player.params.osc[k].morphAmt = 0.5f;
        player.params.osc[k].motion = 0.5f;
        player.params.osc[k].speed = 3.0f;
    }
    for (int note : {48, 52, 55, 59, 62})
        engine_note_on(player.handle(), note, 0.8f);
    engine_flush_chord(player.handle());
    player.left.reserve(64 * 40);
    player.right.reserve(64 * 40);
    player.render(4);
    player.install(1, second); // the install itself allocates, off the audio thread

    zembrik::test::AllocationScope scope;
    for (int call = 0; call < 16; ++call) {
        player.params.osc[0].frame = 0.05f * call;
        player.render();
    }
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_EQ(player.osc(0, 1).builtGeneration, player.engine().currentTables[1].generation);
}

} // namespace
