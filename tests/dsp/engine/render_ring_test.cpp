// What the renderer reports while voices sound: one UI ring record per millisecond with the
// gliding pitches and the jump counters, and a block loop that allocates nothing.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "dsp/engine/wavetable/wavetable_osc_fixture.h"
#include "support/alloc_counter.h"
#include "engine/engine_handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zembrik::dsp;

namespace {

struct EngineDeleter {
    void operator()(::Engine* e) const { engine_free(e); }
};

// An engine at 48 kHz with 2x oversampling, processed in 1 ms blocks into a large ring.
class RingRun {
public:
    static constexpr int block = 48;

    RingRun() : engine_(engine_new()), ring_(4096), left_(block), right_(block)
    {
        engine_prepare(engine_.get(), 48000.0, block, 0);
        params = defaultEngineParams();
        params.glide = 0.5f;
        params.glideCurve = 0.5f;
        params.glideCascade = 0.0f;
        params.move = kMoveNormal;
        params.wash = 0.0f; // no drift: the pitches are the glides'
    }

    void press(std::initializer_list<int> notes)
    {
        for (int note : notes)
            engine_note_on(engine_.get(), note, 0.8f);
    }
    void release(std::initializer_list<int> notes)
    {
        for (int note : notes)
            engine_note_off(engine_.get(), note);
    }

    void runMilliseconds(int ms)
    {
        for (int i = 0; i < ms; ++i)
            engine_process(engine_.get(), left_.data(), right_.data(), block, &params, 1.0f, ring_.data(),
                           static_cast<uint32_t>(ring_.size()), &counter);
    }

    const UiRingRecord& record(uint32_t index) const { return ring_[index % ring_.size()]; }
    const UiRingRecord& last() const { return record(counter - 1); }
    zembrik::dsp::Engine& state() { return *engine_; }
    ::Engine* handle() { return engine_.get(); }

    EngineParams params;
    uint32_t counter = 0;

private:
    std::unique_ptr<::Engine, EngineDeleter> engine_;
    std::vector<UiRingRecord> ring_;
    std::vector<float> left_, right_;
};

TEST(RenderRing, OneRecordPerMillisecondGlidingFromCMajorToFMajor)
{
    RingRun run;
    const float cMajor[3] = {60, 64, 67};
    const float fMajor[3] = {65, 69, 72};

    run.press({60, 64, 67});
    run.runMilliseconds(200);
    EXPECT_EQ(run.counter, 200u);
    EXPECT_EQ(run.state().display.uiRecordCount, 200u);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(run.last().pitch[v], cMajor[v]) << v;
        EXPECT_EQ(run.last().gate[v], 1.0f) << v;
        EXPECT_GT(run.last().level[v], 0.9f) << v;
        EXPECT_EQ(run.last().jumps[v], 1u) << "the start of a voice is a jump from nowhere";
    }
    for (int v = 3; v < 8; ++v) {
        EXPECT_EQ(run.last().level[v], 0.0f) << v;
        EXPECT_EQ(run.last().gate[v], 0.0f) << v;
        EXPECT_EQ(run.last().jumps[v], 0u) << v;
    }

    run.release({60, 64, 67});
    run.press({65, 69, 72});
    const uint32_t changeAt = run.counter;
    run.runMilliseconds(600);
    EXPECT_EQ(run.counter, 800u);

    for (int v = 0; v < 3; ++v) {
        float previous = cMajor[v];
        for (uint32_t r = changeAt; r < run.counter; ++r) {
            const float pitch = run.record(r).pitch[v];
            EXPECT_GE(pitch, previous) << "record " << r;
            EXPECT_LE(pitch, fMajor[v]) << "record " << r;
            EXPECT_EQ(run.record(r).jumps[v], 1u) << "a glide is no jump, record " << r;
            previous = pitch;
        }
        // The window closes 4 ms in; the glide then takes 0.5 s along a symmetric curve.
        EXPECT_NEAR(run.record(changeAt + 4 + 250).pitch[v], 0.5f * (cMajor[v] + fMajor[v]), 0.1f) << v;
        EXPECT_LT(run.record(changeAt + 4 + 450).pitch[v], fMajor[v]) << v;
        EXPECT_EQ(run.record(changeAt + 4 + 510).pitch[v], fMajor[v]) << v;
    }

    // Without a glide time the voices step to the new notes: one jump each.
    run.params.glide = 0.0f;
    run.release({65, 69, 72});
    run.press({60, 64, 67});
    run.runMilliseconds(10);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(run.last().pitch[v], cMajor[v]) << v;
        EXPECT_EQ(run.last().jumps[v], 2u) << v;
        EXPECT_EQ(engine_meters(run.handle())->jumps[v], 2) << v;
    }
}

// The records of a render: a scene played in host blocks of `block` samples at 48 kHz, 2x,
// with the saw stack or with two wavetable oscillators.
enum class Scene { glideChange, arpeggiator, release, notTheSource, bendAndVibrato };

std::vector<UiRingRecord> recordsOf(Scene scene, bool wavetables, int block)
{
    std::unique_ptr<::Engine, EngineDeleter> engine(engine_new());
    engine_prepare(engine.get(), 48000.0, block, 2);
    EngineParams params = defaultEngineParams();
    if (wavetables) {
        const zembrik::test::SyntheticTable table{{zembrik::test::saw(32)}};
        for (int k = 0; k < 2; ++k) {
            engine_set_wavetable(engine.get(), k, table.frames.data(), table.spectra.data(), table.positions.data(),
                                 table.count);
            params.osc[k].on = 1;
            params.osc[k].unison = 4;
            params.osc[k].route = k;
        }
    }
    params.glide = 0.3f;
    params.glideCascade = 0.4f;
    params.wash = 0.8f; // drift in the pitches
    params.release = 0.05f;
    // Beats per sample that add up exactly, whatever the blocks.
    params.arpIncrement = 1.0 / 16384.0;
    params.beatIncrement = 1.0 / 16384.0;
    params.arpOn = scene == Scene::arpeggiator ? 1 : 0;
    params.engineIsSource = scene == Scene::notTheSource ? 0 : 1;
    if (scene == Scene::bendAndVibrato) {
        // The pitch offset moves in every sample and reaches the records' pitches.
        params.vibrato = 0.4f;
        params.vibRate = 6.0f;
        params.filterVibrato = 0.3f;
        engine_set_pitch_bend(engine.get(), 0.5f);
        engine_set_mod_wheel(engine.get(), 0.7f);
    }
    std::vector<UiRingRecord> ring(2048);
    uint32_t counter = 0;
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    const int chordA[4] = {48, 55, 64, 71}, chordB[4] = {50, 57, 65, 72};
    // The change comes at a block boundary of every block size compared (a multiple of each).
    constexpr int changeAt = 38400, samples = 57600;
    for (int done = 0; done < samples; done += block) {
        if (done == 0)
            for (int note : chordA)
                engine_note_on(engine.get(), note, 0.8f);
        if (done == changeAt) {
            for (int note : chordA)
                engine_note_off(engine.get(), note);
            if (scene != Scene::release)
                for (int note : chordB)
                    engine_note_on(engine.get(), note, 0.6f);
        }
        engine_process(engine.get(), left.data(), right.data(), static_cast<size_t>(block), &params, 1.0f,
                       ring.data(), static_cast<uint32_t>(ring.size()), &counter);
        params.arpPosition += block * params.arpIncrement;
        params.songPosition += block * params.beatIncrement;
    }
    ring.resize(std::min<size_t>(counter, ring.size()));
    return ring;
}

bool sameRecord(const UiRingRecord& a, const UiRingRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// In blocks of 48 samples every record falls at the end of a block; in the others most fall
// inside one, where the renderer, while wavetables sound, keeps on past them. The records are
// the same to the bit.
TEST(RenderRing, RecordsDoNotDependOnWhereTheBlocksEnd)
{
    const std::pair<Scene, const char*> scenes[] = {{Scene::glideChange, "a chord change with a glide"},
                                                    {Scene::arpeggiator, "the arpeggiator"},
                                                    {Scene::release, "a release to silence"},
                                                    {Scene::notTheSource, "another instrument as the source"},
                                                    {Scene::bendAndVibrato, "a bend and the vibratos"}};
    for (const bool wavetables : {true, false})
        for (const auto& [scene, sceneName] : scenes) {
            const std::string name = std::string(sceneName) + (wavetables ? ", wavetables" : ", saw stack");
            const std::vector<UiRingRecord> expected = recordsOf(scene, wavetables, 48);
            ASSERT_EQ(expected.size(), 1200u) << name;
            for (int block : {64, 100, 40, 256}) {
                const std::vector<UiRingRecord> records = recordsOf(scene, wavetables, block);
                ASSERT_EQ(records.size(), expected.size()) << name << ", blocks of " << block;
                for (size_t r = 0; r < records.size(); ++r)
                    ASSERT_TRUE(sameRecord(records[r], expected[r]))
                        << name << ", blocks of " << block << ", record " << r << ": pitch " << records[r].pitch[0]
                        << " / " << expected[r].pitch[0] << ", level " << records[r].level[0] << " / "
                        << expected[r].level[0] << ", gate " << records[r].gate[0] << " / " << expected[r].gate[0];
            }
        }
}

// Switched off, the arpeggiator lets every voice of the chord come back to its full level.
TEST(RenderRing, LevelsComeBackOnceTheArpeggiatorIsOff)
{
    RingRun run;
    run.params.arpOn = 1;
    run.press({60, 64, 67, 71});
    run.runMilliseconds(300);
    const float* arpLevels = run.last().level;
    EXPECT_LT(*std::min_element(arpLevels, arpLevels + 4), 0.5f) << "only the step's voice sounds in full";

    run.params.arpOn = 0;
    run.runMilliseconds(300);
    for (int v = 0; v < 4; ++v)
        EXPECT_GT(run.last().level[v], 0.9f) << v;
}

TEST(RenderRing, ProcessingAllocatesNothingWithVoicesSounding)
{
    for (int32_t mode : {0, 1, 2, 3}) {
        RingRun run;
        run.params.voiceMode = mode;
        run.params.noise = 0.3f;
        run.params.sub = 0.5f;
        run.params.fmStack = 3;
        run.params.fm2Level = 0.5f;
        run.params.filterType = mode % 3;
        run.press({60, 64, 67, 71});
        run.runMilliseconds(20);

        zembrik::test::AllocationScope scope;
        run.runMilliseconds(20);
        run.release({60, 64, 67, 71});
        run.press({62, 65, 69, 72, 76});
        run.runMilliseconds(40);
        EXPECT_EQ(scope.count(), 0u) << "voice mode " << mode;
        EXPECT_GT(run.last().level[0], 0.0f) << "voice mode " << mode;
    }
}

} // namespace
