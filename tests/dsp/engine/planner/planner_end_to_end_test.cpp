// The chord planner seen through the flat interface: a chord change glides the published
// voice pitches from the old chord to the new one over the glide time.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "support/alloc_counter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PlannerEndToEnd, CMajorToFMajorGlidesThePublishedPitchesOverTheGlideTime)
{
    Engine* engine = engine_new();
    engine_prepare(engine, 48000.0, 256, 0); // oversampled: 96 kHz inside
    EngineParams params = zembrik::dsp::defaultEngineParams();
    params.glide = 0.5f;
    params.glideCurve = 0.5f;
    params.glideCascade = 0.0f;
    params.move = 0;
    params.wash = 0.0f; // no drift: the published pitches follow the glides alone
    std::vector<float> left(256), right(256);
    auto process = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
            engine_process(engine, left.data(), right.data(), 256, &params, 1.0f, nullptr, 0, nullptr);
    };
    const int cMajor[3] = {60, 64, 67};
    const int fMajor[3] = {65, 69, 72};

    for (int note : cMajor)
        engine_note_on(engine, note, 0.8f);
    EXPECT_EQ(engine_voice_generation(engine, 0), 0u) << "nothing is planned before the window closes";
    process(4);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(engine_voice_target_pitch(engine, v), cMajor[v]) << v;
        EXPECT_EQ(engine_voice_pitch(engine, v), cMajor[v]) << v;
        EXPECT_EQ(engine_voice_generation(engine, v), 1u) << v;
        EXPECT_TRUE(engine_voice_sounding(engine, v)) << v;
    }

    // The chord pads' way: the old notes off, the new ones on, in one go.
    {
        zembrik::test::AllocationScope scope;
        for (int note : cMajor)
            engine_note_off(engine, note);
        for (int note : fMajor)
            engine_note_on(engine, note, 0.8f);
        process(1); // the window closes 4 ms in; the glides have run for the rest of the block
        EXPECT_EQ(scope.count(), 0u);
    }
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(engine_voice_target_pitch(engine, v), fMajor[v]) << v;
        EXPECT_GE(engine_voice_pitch(engine, v), cMajor[v]) << v; // just leaving
        EXPECT_LT(engine_voice_pitch(engine, v), cMajor[v] + 0.01f) << v;
    }

    // 256 host samples per block at 48 kHz: 5.33 ms. Sample the glide every block.
    std::vector<float> path;
    for (int b = 0; b < 120; ++b) {
        process(1);
        path.push_back(engine_voice_pitch(engine, 0));
        for (int v = 0; v < 3; ++v) {
            const float pitch = engine_voice_pitch(engine, v);
            EXPECT_GE(pitch, cMajor[v]) << "block " << b;
            EXPECT_LE(pitch, fMajor[v]) << "block " << b;
            EXPECT_EQ(engine_voice_target_pitch(engine, v), fMajor[v]);
            EXPECT_EQ(engine_voice_generation(engine, v), 1u) << "the voices travel; they do not restart";
            EXPECT_TRUE(engine_voice_sounding(engine, v));
        }
        for (int v = 3; v < 8; ++v)
            EXPECT_FALSE(engine_voice_sounding(engine, v));
    }
    for (size_t i = 1; i < path.size(); ++i)
        EXPECT_GE(path[i], path[i - 1]) << "block " << i;
    // About half way after a quarter of a second, short of the note at 0.45 s, there at 0.5 s.
    const auto pitchAfter = [&](double seconds) { return path[static_cast<size_t>(seconds * 48000.0 / 256.0) - 1]; };
    EXPECT_NEAR(pitchAfter(0.25), 62.5f, 0.15f);
    EXPECT_LT(pitchAfter(0.45), 65.0f);
    EXPECT_GT(pitchAfter(0.45), 64.8f);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(engine_voice_pitch(engine, v), fMajor[v]) << v;

    engine_free(engine);
}

} // namespace
