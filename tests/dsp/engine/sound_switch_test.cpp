// A new sound while a chord sounds: the voices fade out with their old built-in oscillator and
// back in with the new one, 5 ms each way. Apart from that dip the engine plays what an engine
// that switches at once plays when it gets the new sound 5 ms later: the fade touches nothing
// but the switch.
#include "support/alloc_counter.h"
#include "support/click_detector.h"
#include "support/difference_db.h"
#include "engine/engine_handle.h"
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr size_t kBlock = 240; // 5 ms: one block is the fade out
constexpr int kEventBlock = 30;
constexpr int kBlocks = 180;

struct SoundCase {
    std::string name;
    std::function<void(EngineParams&)> before;
    std::function<void(EngineParams&)> after;
};

// An electric-organ FM sound.
void organ(EngineParams& p)
{
    p.voiceMode = 1;
    p.fmRatio = 1.0f;
    p.fmIndexStart = 1.0f;
    p.fmIndexEnd = 0.6f;
    p.fmDecay = 1.0f;
    p.harmonic2 = 0.3f;
    p.fmStack = 1;
}

// A bell: another ratio, a far larger index.
void bell(EngineParams& p)
{
    p.voiceMode = 1;
    p.fmRatio = 3.5f;
    p.fmIndexStart = 5.0f;
    p.fmIndexEnd = 2.0f;
    p.fm2Ratio = 7.0f;
    p.fm2Index = 1.0f;
    p.fm2Level = 0.2f;
    p.harmonic2 = 0.0f;
    p.fmStack = 2;
}

const std::vector<SoundCase>& soundCases()
{
    static const std::vector<SoundCase> cases = {
        {"organ to bell", organ, bell},
        {"sine to sub",
         [](EngineParams& p) {
             organ(p);
             p.fmIndexStart = p.fmIndexEnd = 0.0f;
             p.harmonic2 = 0.0f;
             p.sub = 0.6f;
         },
         [](EngineParams& p) { p.voiceMode = 3; }},
        {"organ to vowel", organ,
         [](EngineParams& p) {
             p.voiceMode = 2;
             p.sawCount = 3;
             p.vowel = 0.6f;
         }},
    };
    return cases;
}

EngineParams baseParams()
{
    EngineParams p = zembrik::dsp::defaultEngineParams();
    p.wash = 0.0f;
    p.noise = 0.0f;
    p.sub = 0.0f;
    p.tone = 9000.0f;
    p.arpIncrement = 2.0 / kRate;
    p.beatIncrement = 2.0 / kRate;
    return p;
}

// Renders a held chord, the settings changed by `change` before block `at`. With `atOnce` the
// engine forgets which sound its voices play right before the change, as a preparation makes
// it forget, and so takes the new sound at once, without the fade.
std::vector<float> render(const std::function<void(EngineParams&)>& before,
                          const std::function<void(EngineParams&)>& change, int at, bool atOnce)
{
    EngineParams params = baseParams();
    before(params);
    std::unique_ptr<Engine, void (*)(Engine*)> engine(engine_new(), engine_free);
    engine_prepare(engine.get(), kRate, kBlock, 2);
    for (int note : {48, 55, 64})
        engine_note_on(engine.get(), note, 0.8f);
    std::vector<float> out, left(kBlock), right(kBlock);
    for (int b = 0; b < kBlocks; ++b) {
        if (b == at) {
            change(params);
            if (atOnce)
                engine->soundSwitch = zembrik::dsp::SoundSwitch{};
        }
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        {
            const zembrik::test::AllocationScope scope;
            engine_process(engine.get(), left.data(), right.data(), kBlock, &params, 1.0f, nullptr, 0, nullptr);
            EXPECT_EQ(scope.count(), 0u) << "block " << b;
        }
        params.songPosition += kBlock * params.beatIncrement;
        params.arpPosition += kBlock * params.arpIncrement;
        out.insert(out.end(), left.begin(), left.end());
    }
    return out;
}

double eventSpikeDb(const std::vector<float>& x)
{
    const size_t at = kEventBlock * kBlock;
    return zembrik::test::spikeDb(zembrik::test::secondDifference(x), at - 48, at + 960, 480, 24);
}

class SoundSwitch : public ::testing::TestWithParam<size_t> {};

TEST_P(SoundSwitch, TheVoicesDipAroundTheChangeAndPlayTheNewSoundExactlyAfterIt)
{
    const SoundCase& c = soundCases()[GetParam()];
    const std::vector<float> engine = render(c.before, c.after, kEventBlock, false);
    const std::vector<float> later = render(c.before, c.after, kEventBlock + 1, true);
    const size_t at = kEventBlock * kBlock;
    const size_t settled = at + 2 * kBlock + 24000; // the dip, and half a second for the DC blocker

    EXPECT_LT(zembrik::test::differenceDb(engine, later, 0, at), -100.0);
    EXPECT_LT(zembrik::test::differenceDb(engine, later, settled, engine.size()), -100.0);

    // A plain parameter move, the cutoff (smoothed), on either sound.
    const auto toneMove = [](EngineParams& p) { p.tone = 2000.0f; };
    const auto newSound = [&c](EngineParams& p) {
        c.before(p);
        c.after(p);
    };
    const double plainMove = std::max(eventSpikeDb(render(c.before, toneMove, kEventBlock, false)),
                                      eventSpikeDb(render(newSound, toneMove, kEventBlock, false)));
    const std::vector<float> atOnce = render(c.before, c.after, kEventBlock, true);
    EXPECT_LT(eventSpikeDb(engine), plainMove + 3.0) << "switching at once: " << eventSpikeDb(atOnce);
    // The engine told to switch at once does so: it clicks where the fade does not.
    EXPECT_GT(eventSpikeDb(atOnce), eventSpikeDb(engine) + 6.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundSwitch, ::testing::Range(size_t{0}, soundCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& test) {
                             std::string name = soundCases()[test.param].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
