// The engine's sound against stored renders of a set of scenes: each scene plays notes,
// settings and tables through the engine, and the difference from the render stored for it
// must stay below -100 dB relative to the signal. The stored renders were made by this engine
// in its baseline build, which agreed within about -120 dB with the plain per-sample render it
// had before its loop was restructured for speed; rounding (another build, the fused
// multiply-adds of the wide build, a reordered sum) stays near -120 dB, while a wrong lane, a
// missing voice or a read shifted by a sample comes near 0 dB. -100 dB leaves restructuring
// room for rounding alone.
//
// Each render is kept as a fingerprint (render_fingerprint.h) in reference_scenes/<scene>.bin.
// After a change meant to change the sound, write them again on purpose:
//   ZEMBRIK_WRITE_REFERENCE_SCENES=1 dsp_tests --gtest_filter='Scenes/ReferenceScenes.*'
// which skips each comparison, saying which file it wrote.
#include "support/difference_db.h"
#include "wt/fft.h"
#include "dsp/engine/render_fingerprint.h"
#include "common/wide_build.h"
#include "dsp/common/build_paths.h"
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

struct FlatTable {
    std::vector<float> frames, spectra, positions;
    int count = 0;
};

FlatTable factoryTable(const char* name)
{
    FlatTable table;
    std::unique_ptr<RawWavetable, void (*)(RawWavetable*)> raw(wavetable_factory(name), wavetable_free);
    if (!raw)
        return table;
    table.count = wavetable_frame_count(raw.get());
    zembrik::dsp::CycleFft fft;
    table.frames.resize(static_cast<size_t>(table.count) * zembrik::dsp::kCycleLength);
    table.spectra.resize(static_cast<size_t>(table.count) * zembrik::dsp::kSpectrumFloats);
    for (int f = 0; f < table.count; ++f) {
        float* frame = &table.frames[static_cast<size_t>(f) * zembrik::dsp::kCycleLength];
        std::copy_n(wavetable_frame(raw.get(), f), zembrik::dsp::kCycleLength, frame);
        zembrik::dsp::fft_forward(fft, frame, &table.spectra[static_cast<size_t>(f) * zembrik::dsp::kSpectrumFloats]);
        table.positions.push_back(table.count > 1 ? static_cast<float>(f) / static_cast<float>(table.count - 1) : 0.0f);
    }
    return table;
}

const std::vector<FlatTable>& tables()
{
    static const std::vector<FlatTable> made = {factoryTable("SHAPES"), factoryTable("GROWL"), factoryTable("BELL"),
                                                factoryTable("REESE")};
    return made;
}

// What happens at one host block of a scene.
struct SceneEvent {
    int block;              // host block before which the event happens
    int note;               // key; 0 with slot >= 0: a table install instead
    bool on = true;
    int slot = -1;          // table install into this slot
    int table = 0;          // index into tables()
};

struct Scene {
    std::string name;
    std::function<void(EngineParams&)> settings;
    std::vector<SceneEvent> events;
    int blocks = 120;
    int blockSize = 64;
};

EngineParams baseParams()
{
    EngineParams p = zembrik::dsp::defaultEngineParams();
    p.arpIncrement = 2.0 / kRate;
    p.beatIncrement = 2.0 / kRate;
    return p;
}

std::vector<SceneEvent> chord(int block, std::initializer_list<int> notes, bool on = true)
{
    std::vector<SceneEvent> events;
    for (int note : notes)
        events.push_back({block, note, on});
    return events;
}

std::vector<SceneEvent> join(std::initializer_list<std::vector<SceneEvent>> parts)
{
    std::vector<SceneEvent> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<SceneEvent> threeTables(int block, int first)
{
    std::vector<SceneEvent> events;
    for (int slot = 0; slot < 3; ++slot)
        events.push_back({block, 0, true, slot, (first + slot) % 4});
    return events;
}

// Three oscillators of several unison members with the given warps and morphs.
std::function<void(EngineParams&)> wavetablePatch(int warp, int morph)
{
    return [warp, morph](EngineParams& p) {
        p.voiceMode = 3;
        p.sub = 0.2f;
        p.noise = 0.02f;
        p.resonance = 0.3f;
        p.filterEnv = 0.3f;
        for (int k = 0; k < 3; ++k) {
            OscParams& osc = p.osc[k];
            osc.on = 1;
            osc.frame = 0.2f + 0.3f * static_cast<float>(k);
            osc.level = 0.6f;
            osc.unison = 3 + 3 * k;
            osc.detune = 0.15f;
            osc.blend = 0.5f;
            osc.stereo = 0.7f;
            osc.random = k == 1 ? 0.5f : 0.0f;
            osc.warp = (warp + 2 * k) % 7;
            osc.warpAmt = 0.5f;
            osc.morph = (morph + 3 * k) % 8;
            osc.morphAmt = 0.4f;
            osc.semi = k == 2 ? 7.0f : 0.0f;
            osc.fine = k == 1 ? 5.0f : 0.0f;
            osc.route = k == 1 ? 1 : 0;
            osc.motion = k == 0 ? 0.3f : 0.0f;
            osc.speed = 2.0f;
        }
    };
}

std::vector<Scene> scenes()
{
    std::vector<Scene> all;
    const auto glideChords = join({chord(0, {48, 55, 60, 64, 67, 71, 74, 79}), chord(50, {48, 55, 60, 64, 67, 71, 74, 79}, false),
                                   chord(50, {50, 57, 62, 65, 69, 72, 77, 81})});
    all.push_back({"saw9_glide",
                   [](EngineParams& p) {
                       p.voiceMode = 0;
                       p.sawCount = 9;
                       p.pulse = 0.35f;
                       p.sub = 0.4f;
                       p.noise = 0.05f;
                       p.filterEnv = 0.25f;
                       p.glide = 0.08f;
                       p.vibrato = 0.2f;
                       p.filterVibrato = 0.3f;
                       p.wash = 0.5f;
                       p.width = 1.4f;
                   },
                   glideChords, 140, 64});
    all.push_back({"fm",
                   [](EngineParams& p) {
                       p.voiceMode = 1;
                       p.fmStack = 3;
                       p.detune = 12.0f;
                       p.fmRatio = 2.0f;
                       p.fmIndexStart = 4.0f;
                       p.fmIndexEnd = 1.2f;
                       p.fmDecay = 0.6f;
                       p.fm2Ratio = 14.0f;
                       p.fm2Index = 1.5f;
                       p.fm2Decay = 0.05f;
                       p.fm2Level = 0.2f;
                       p.harmonic2 = 0.1f;
                       p.harmonic3 = 0.05f;
                       p.sub = 0.2f;
                       p.tone = 9000.0f;
                       p.filterType = 1;
                   },
                   glideChords, 120, 256});
    all.push_back({"vowel",
                   [](EngineParams& p) {
                       p.voiceMode = 2;
                       p.sawCount = 7;
                       p.detune = 18.0f;
                       p.vowel = 0.3f;
                       p.sub = 0.2f;
                       p.noise = 0.02f;
                       p.tone = 9000.0f;
                       p.filterType = 2;
                       p.tone = 200.0f;
                   },
                   glideChords, 120, 64});
    for (int k = 0; k < 7; ++k) {
        Scene scene{"wavetables_warp" + std::to_string(k) + "_morph" + std::to_string(k + 1), wavetablePatch(k, k + 1),
                    join({threeTables(0, k), chord(0, {48, 60, 64, 67}), threeTables(30, k + 1),
                          chord(50, {60, 64}, false), chord(50, {62, 65, 71})}),
                    90, k % 2 ? 64 : 256};
        all.push_back(scene);
    }
    for (int pattern = 0; pattern < 5; ++pattern) {
        all.push_back({"arpeggiator" + std::to_string(pattern),
                       [pattern](EngineParams& p) {
                           p.voiceMode = 0;
                           p.sawCount = 5;
                           p.arpOn = 1;
                           p.arpPattern = pattern;
                           p.arpStep = 0.25;
                           p.arpGate = 0.6f;
                           p.release = 0.2f;
                       },
                       join({chord(0, {48, 55, 60, 64, 67}), chord(60, {55}, false), chord(70, {72})}), 150, 64});
    }
    return all;
}

struct Render {
    std::vector<float> left, right;
};

template <typename Apply>
void playEvents(const Scene& scene, int block, Apply apply)
{
    for (const SceneEvent& event : scene.events)
        if (event.block == block)
            apply(event);
}

Render renderEngine(const Scene& scene, const EngineParams& start)
{
    std::unique_ptr<Engine, void (*)(Engine*)> engine(engine_new(), engine_free);
    engine_prepare(engine.get(), kRate, scene.blockSize, 2);
    EngineParams params = start;
    Render out;
    std::vector<float> left(static_cast<size_t>(scene.blockSize)), right(left.size());
    for (int b = 0; b < scene.blocks; ++b) {
        playEvents(scene, b, [&](const SceneEvent& e) {
            if (e.slot >= 0) {
                const FlatTable& t = tables()[static_cast<size_t>(e.table)];
                engine_set_wavetable(engine.get(), e.slot, t.frames.data(), t.spectra.data(), t.positions.data(), t.count);
            } else if (e.on) {
                engine_note_on(engine.get(), e.note, 0.8f);
            } else {
                engine_note_off(engine.get(), e.note);
            }
        });
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        engine_process(engine.get(), left.data(), right.data(), left.size(), &params, 1.0f, nullptr, 0, nullptr);
        params.songPosition += scene.blockSize * params.beatIncrement;
        params.arpPosition += scene.blockSize * params.arpIncrement;
        out.left.insert(out.left.end(), left.begin(), left.end());
        out.right.insert(out.right.end(), right.begin(), right.end());
    }
    return out;
}

// Both channels, the left one first.
std::vector<float> bothChannels(const Render& r)
{
    std::vector<float> both = r.left;
    both.insert(both.end(), r.right.begin(), r.right.end());
    return both;
}

double differenceDb(const Render& engine, const Render& reference)
{
    return zembrik::test::differenceDb(bothChannels(engine), bothChannels(reference));
}

// The builds of the hot loops a CPU may run, each where this CPU has it.
struct Build {
    const char* name;
    bool wide, widest;
};
constexpr Build kBuilds[] = {{"baseline", false, false}, {"wide", true, false}, {"widest", true, true}};

Render renderIn(const Build& build, const Scene& scene, const EngineParams& start)
{
    zembrik::dsp::wideBuildAllowed = build.wide;
    zembrik::dsp::widestBuildAllowed = build.widest;
    Render out = renderEngine(scene, start);
    zembrik::dsp::wideBuildAllowed = true;
    zembrik::dsp::widestBuildAllowed = true;
    return out;
}

std::string storedRenderPath(const Scene& scene)
{
    return std::string(ZEMBRIK_REFERENCE_SCENES) + "/" + scene.name + ".bin";
}

class ReferenceScenes : public ::testing::TestWithParam<size_t> {};

TEST_P(ReferenceScenes, MatchTheStoredRenderWithinMinus100DbInEveryBuild)
{
    const Scene scene = scenes()[GetParam()];
    EngineParams params = baseParams();
    scene.settings(params);
    const std::string path = storedRenderPath(scene);
    if (std::getenv("ZEMBRIK_WRITE_REFERENCE_SCENES")) {
        const Render baseline = renderIn(kBuilds[0], scene, params);
        ASSERT_TRUE(zembrik::test::writeFingerprint(path, zembrik::test::fingerprintOf(bothChannels(baseline))))
            << path;
        GTEST_SKIP() << "wrote " << path;
    }
    zembrik::test::Fingerprint stored;
    ASSERT_TRUE(zembrik::test::readFingerprint(path, stored)) << path << " is missing";

    zembrik::test::UncheckedBuilds unchecked;
    for (const Build& build : kBuilds) {
        using zembrik::test::BuildPath;
        if (build.wide && !unchecked.runHere(build.widest ? BuildPath::widest : BuildPath::wide))
            continue;
        const Render engine = renderIn(build, scene, params);
        double energy = 0.0;
        for (float x : engine.left)
            energy += double(x) * x;
        ASSERT_GT(energy / static_cast<double>(engine.left.size()), 1e-8) << scene.name << " is silent";
        EXPECT_LT(zembrik::test::differenceDb(zembrik::test::fingerprintOf(bothChannels(engine)), stored), -100.0)
            << scene.name << " in the " << build.name << " build";
    }
    unchecked.skipIfAny();
}

// The hot loops built for wider vectors run the same operations in the same order as their
// baseline build, some of them with multiplies and adds fused: the engine's output is the same
// within float rounding whichever build runs, far closer than the bound against the stored
// renders.
TEST_P(ReferenceScenes, WideAndBaselineBuildsRenderAlikeWithinRounding)
{
    if (const char* why = zembrik::test::whyNotRunHere(zembrik::test::BuildPath::wide))
        GTEST_SKIP() << why;
    const Scene scene = scenes()[GetParam()];
    EngineParams params = baseParams();
    scene.settings(params);
    const Render wide = renderEngine(scene, params);
    const Render baseline = renderIn(kBuilds[0], scene, params);
    ASSERT_EQ(wide.left.size(), baseline.left.size());
    EXPECT_LT(differenceDb(wide, baseline), zembrik::test::kRoundingDifferenceDb) << scene.name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReferenceScenes, ::testing::Range(size_t{0}, scenes().size()),
                         [](const ::testing::TestParamInfo<size_t>& test) { return scenes()[test.param].name; });

} // namespace
