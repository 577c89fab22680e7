// Switching a wavetable oscillator while a note sounds: on, off, another unison count, another
// warp mode, another route. The engine fades the new sound in and the old one out over 5 ms,
// and before and after the fade it plays what an engine that switches at once plays: the fade
// touches nothing but the switch. (Its trace in the DC blocker's memory dies away within a few
// tenths of a second, as that of any change of the sound does.)
#include "support/alloc_counter.h"
#include "support/click_detector.h"
#include "support/difference_db.h"
#include "engine/engine_handle.h"
#include "dsp/engine/wavetable/wavetable_osc_fixture.h"
#include "engine/wavetable/wavetable_switch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using zembrik::test::harmonic;
using zembrik::test::SyntheticTable;

constexpr double kRate = 48000.0;
constexpr size_t kBlock = 128;
constexpr int kEventBlock = 40;  // 0.107 s: past the chord window, the attack and the fade-in
constexpr int kBlocks = 300;
constexpr size_t kSettled = kEventBlock * kBlock + 24000; // half a second after the event

struct SwitchCase {
    std::string name;
    std::function<void(EngineParams&)> before;
    std::function<void(EngineParams&)> event;
};

// Oscillator 1 plays a sine, oscillator 2 a sine a fifth above; the built-in oscillator is
// silent. Against their smooth sound a click stands out.
EngineParams baseParams()
{
    EngineParams p = zembrik::dsp::defaultEngineParams();
    p.voiceMode = 3;
    p.sub = 0.0f;
    p.noise = 0.0f;
    p.wash = 0.0f;
    p.attack = 0.005f;
    p.arpIncrement = 2.0 / kRate;
    p.beatIncrement = 2.0 / kRate;
    for (int k = 0; k < 2; ++k) {
        OscParams& osc = p.osc[k];
        osc.on = k == 0 ? 1 : 0;
        osc.level = 0.7f;
        osc.unison = 1;
        osc.random = 0.0f;
        osc.route = 1;
    }
    p.osc[1].semi = 7.0f;
    return p;
}

struct Rendering {
    std::vector<float> left, right;
    size_t allocations = 0; // by the engine's calls
};

const SyntheticTable& sineTable()
{
    static const SyntheticTable table{{harmonic(1)}};
    return table;
}

// Renders the case, one note held. With `atOnce` the engine forgets its oscillators' last
// calls right before the event, as a preparation makes it forget, and so takes the new
// settings at once, without the fade.
Rendering render(const SwitchCase& c, bool atOnce)
{
    EngineParams params = baseParams();
    if (c.before)
        c.before(params);
    std::unique_ptr<Engine, void (*)(Engine*)> engine(engine_new(), engine_free);
    const SyntheticTable* table = &sineTable();
    engine_prepare(engine.get(), kRate, kBlock, 2);
    for (int slot = 0; slot < 2; ++slot)
        engine_set_wavetable(engine.get(), slot, table->frames.data(), table->spectra.data(), table->positions.data(),
                             table->count);
    engine_note_on(engine.get(), 57, 0.8f);
    Rendering out;
    std::vector<float> left(kBlock), right(kBlock);
    for (int b = 0; b < kBlocks; ++b) {
        if (b == kEventBlock) {
            c.event(params);
            if (atOnce)
                zembrik::dsp::clearOscillatorSwitches(*engine->wavetableSwitches);
        }
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        {
            const zembrik::test::AllocationScope scope;
            engine_process(engine.get(), left.data(), right.data(), kBlock, &params, 1.0f, nullptr, 0, nullptr);
            out.allocations += scope.count();
        }
        params.songPosition += kBlock * params.beatIncrement;
        params.arpPosition += kBlock * params.arpIncrement;
        out.left.insert(out.left.end(), left.begin(), left.end());
        out.right.insert(out.right.end(), right.begin(), right.end());
    }
    return out;
}

// The second-difference spike of the rendering's left channel around the event.
double eventSpikeDb(const Rendering& r)
{
    const size_t at = kEventBlock * kBlock;
    return zembrik::test::spikeDb(zembrik::test::secondDifference(r.left), at - 48, at + 960, 480, 24);
}

const std::vector<SwitchCase>& switchCases()
{
    static const std::vector<SwitchCase> cases = {
        {"oscillator switched on", nullptr, [](EngineParams& p) { p.osc[1].on = 1; }},
        {"oscillator switched off", [](EngineParams& p) { p.osc[1].on = 1; }, [](EngineParams& p) { p.osc[1].on = 0; }},
        {"unison 16 to 1",
         [](EngineParams& p) {
             p.osc[0].unison = 16;
             p.osc[0].detune = 0.2f;
             p.osc[0].blend = 1.0f;
         },
         [](EngineParams& p) { p.osc[0].unison = 1; }},
        {"unison 1 to 9", [](EngineParams& p) { p.osc[0].detune = 0.2f; },
         [](EngineParams& p) { p.osc[0].unison = 9; }},
        {"warp off to squeeze", [](EngineParams& p) { p.osc[0].warpAmt = 0.8f; },
         [](EngineParams& p) { p.osc[0].warp = 5; }},
        {"warp bend to quantize",
         [](EngineParams& p) {
             p.osc[0].warp = 1;
             p.osc[0].warpAmt = 0.6f;
         },
         [](EngineParams& p) { p.osc[0].warp = 6; }},
        {"route filter to direct",
         [](EngineParams& p) {
             p.osc[1].on = 1;
             p.osc[1].route = 0;
             p.tone = 300.0f;
         },
         [](EngineParams& p) { p.osc[1].route = 1; }},
    };
    return cases;
}

// A plain parameter move on the same sound: the level of oscillator 1 drops, ramped over the
// call.
const SwitchCase kLevelMove{"level move", nullptr, [](EngineParams& p) { p.osc[0].level = 0.4f; }};

class WavetableSwitch : public ::testing::TestWithParam<size_t> {};

TEST_P(WavetableSwitch, ClicksNoMoreThanAPlainMoveAndLeavesTheSoundBeforeAndAfterAsItWas)
{
    const SwitchCase& c = switchCases()[GetParam()];
    const Rendering engine = render(c, false);
    const Rendering atOnce = render(c, true);
    const size_t at = kEventBlock * kBlock, end = engine.left.size();

    EXPECT_EQ(engine.allocations, 0u);
    EXPECT_LT(zembrik::test::differenceDb(engine.left, atOnce.left, 0, at), -100.0);
    EXPECT_LT(zembrik::test::differenceDb(engine.left, atOnce.left, kSettled, end), -100.0);
    EXPECT_LT(zembrik::test::differenceDb(engine.right, atOnce.right, kSettled, end), -100.0);

    const double plainMove = eventSpikeDb(render(kLevelMove, false));
    EXPECT_LT(eventSpikeDb(engine), plainMove + 3.0) << "switching at once: " << eventSpikeDb(atOnce);
    // The engine told to switch at once does so: it clicks where the fade does not.
    EXPECT_GT(eventSpikeDb(atOnce), eventSpikeDb(engine) + 6.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WavetableSwitch, ::testing::Range(size_t{0}, switchCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& test) {
                             std::string name = switchCases()[test.param].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
