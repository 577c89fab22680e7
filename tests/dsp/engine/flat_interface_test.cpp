// The conventions every flat function keeps: null handles, bad buffers, index reduction
// and text cut on character boundaries.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "engine/engine_handle.h"
#include "wt/raw_wavetable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

struct NullCase {
    const char* name;
    std::function<bool()> isNeutral;
};

// Each case calls one flat function with a null handle. Functions that return nothing only have to
// return without crashing, so their lambdas return true. Readers must give the neutral value named
// in their lambda: zero, null or false, or 60 for both voice pitches.
TEST(FlatInterface, EveryEngineFunctionIgnoresANullHandle)
{
    const EngineParams params = zembrik::dsp::defaultEngineParams();
    float left[16] = {}, right[16] = {};
    // The out values start at 7, not 0, so a call that wrote zeros through them would be caught.
    // The held-notes and gain-peak cases pass only if 7 survives.
    uint64_t low = 7, high = 7;
    float rise = 7, fall = 7;
    // The all-zero table only gives set_wavetable valid pointers; its contents play no part in the
    // check.
    const float table[2050] = {};

    const std::vector<NullCase> cases = {
        {"free", [] { engine_free(nullptr); return true; }},
        {"prepare", [] { engine_prepare(nullptr, 48000.0, 64, 0); return true; }},
        {"reset", [] { engine_reset(nullptr); return true; }},
        {"note_on", [] { engine_note_on(nullptr, 60, 1.0f); return true; }},
        {"note_off", [] { engine_note_off(nullptr, 60); return true; }},
        {"sustain", [] { engine_set_sustain(nullptr, true); return true; }},
        {"all_notes_off", [] { engine_all_notes_off(nullptr); return true; }},
        {"flush_chord", [] { engine_flush_chord(nullptr); return true; }},
        {"pitch_bend", [] { engine_set_pitch_bend(nullptr, 0.5f); return true; }},
        {"mod_wheel", [] { engine_set_mod_wheel(nullptr, 0.5f); return true; }},
        {"process", [&] {
             // With a null engine the buffers must keep their zeroed start; only the first sample
             // of each channel is checked.
             engine_process(nullptr, left, right, 16, &params, 1.0f, nullptr, 0, nullptr);
             return left[0] == 0.0f && right[0] == 0.0f;
         }},
        {"latency", [] { return engine_latency_samples(nullptr) == 0u; }},
        {"held_notes", [&] { engine_held_notes(nullptr, &low, &high); return low == 7 && high == 7; }},
        {"is_silent", [] { return engine_is_silent(nullptr); }},
        {"meters", [] { return engine_meters(nullptr) == nullptr; }},
        {"voice_sounding", [] { return !engine_voice_sounding(nullptr, 0); }},
        {"voice_generation", [] { return engine_voice_generation(nullptr, 0) == 0u; }},
        {"voice_pitch", [] { return engine_voice_pitch(nullptr, 0) == 60.0f; }},
        {"voice_target_pitch", [] { return engine_voice_target_pitch(nullptr, 0) == 60.0f; }},
        {"gain_step_peaks", [&] { engine_gain_step_peaks(nullptr, &rise, &fall); return rise == 7 && fall == 7; }},
        {"set_wavetable", [&] { engine_set_wavetable(nullptr, 0, table, table, table, 1); return true; }},
        {"wavetable_free", [] { wavetable_free(nullptr); return true; }},
        {"wavetable_frame_count", [] { return wavetable_frame_count(nullptr) == 0; }},
        {"wavetable_frame", [] { return wavetable_frame(nullptr, 0) == nullptr; }},
        {"wavetable_name", [] {
             // The buffer is filled with 'x' and has no terminator, so the case also fails if a
             // null handle writes an empty string.
             char buffer[4] = {'x', 'x', 'x', 'x'};
             return wavetable_name(nullptr, buffer, sizeof buffer) == 0 && buffer[0] == 'x';
         }},
    };
    // Every case runs even after a failure, so one run names each function that breaks the rule.
    for (const NullCase& c : cases)
        EXPECT_TRUE(c.isNeutral()) << c.name;
}

TEST(FlatInterface, ProcessRefusesBadBuffersAndOutParametersNeedBothPointers)
{
    Engine* engine = engine_new();
    engine_prepare(engine, 48000.0, 64, 1);
    const EngineParams params = zembrik::dsp::defaultEngineParams();
    float buffer[64] = {};
    // The clock is read straight from the engine behind the handle; whether it moves tells render
    // from refusal without depending on what the audio holds.
    const zembrik::dsp::Engine& state = *engine;

    struct BufferCase {
        const char* name;
        float* left;
        float* right;
        size_t n;
        const EngineParams* params;
        bool rendered;
    };
    // Only the adjacent case renders. There, right starts exactly where the 32 left samples end.
    // Overlapping by one sample (right at buffer + 31 shares buffer[31]) is refused just like the
    // same buffer.
    const BufferCase cases[] = {
        {"zero length", buffer, buffer + 32, 0, &params, false},
        {"null left", nullptr, buffer + 32, 32, &params, false},
        {"null right", buffer, nullptr, 32, &params, false},
        {"null params", buffer, buffer + 32, 32, nullptr, false},
        {"overlapping by one sample", buffer, buffer + 31, 32, &params, false},
        {"same buffer", buffer, buffer, 32, &params, false},
        {"adjacent", buffer, buffer + 32, 32, &params, true},
    };
    for (const BufferCase& c : cases) {
        const uint64_t before = state.sampleClock;
        engine_process(engine, c.left, c.right, c.n, c.params, 1.0f, nullptr, 0, nullptr);
        EXPECT_EQ(state.sampleClock != before, c.rendered) << c.name;
    }

    uint64_t low = 5;
    // With either out pointer null, neither output is written, so low keeps 5; the gain peaks
    // below follow the same rule.
    engine_held_notes(engine, &low, nullptr);
    EXPECT_EQ(low, 5u);
    float rise = 5;
    engine_gain_step_peaks(engine, &rise, nullptr);
    EXPECT_EQ(rise, 5.0f);
    engine_free(engine);
}

TEST(FlatInterface, VoiceIndicesBelowOneReadVoiceZeroOthersTheirLowThreeBits)
{
    Engine* handle = engine_new();
    zembrik::dsp::Engine& engine = *handle;
    // Each voice gets values offset by its own index, so any read shows which voice answered. Only
    // voice 1 sounds, so the bool check tells voices apart too.
    for (int v = 0; v < 8; ++v) {
        engine.shared->voicePitch[v] = 40.0f + v;
        engine.shared->voiceTarget[v] = 50.0f + v;
        engine.shared->voiceGeneration[v] = 100u + static_cast<unsigned>(v);
        engine.shared->voiceSounding[v] = v == 1;
    }
    struct IndexCase {
        int index;
        int voice;
    };
    // Negative indices are not masked. -4 & 7 would be 4, yet -4 reads voice 0. Others keep their
    // low three bits: 9 reads 1, 15 reads 7 and 8 reads 0.
    const IndexCase cases[] = {{-4, 0}, {0, 0}, {1, 1}, {7, 7}, {8, 0}, {9, 1}, {15, 7}, {-1000, 0}};
    for (const IndexCase& c : cases) {
        EXPECT_EQ(engine_voice_pitch(handle, c.index), 40.0f + c.voice) << c.index;
        EXPECT_EQ(engine_voice_target_pitch(handle, c.index), 50.0f + c.voice) << c.index;
        EXPECT_EQ(engine_voice_generation(handle, c.index), 100u + static_cast<unsigned>(c.voice)) << c.index;
        EXPECT_EQ(engine_voice_sounding(handle, c.index), c.voice == 1) << c.index;
    }
    engine_free(handle);
}

TEST(FlatInterface, PitchBendAndWheelAreClampedAndNaNIsNeutral)
{
    Engine* handle = engine_new();
    zembrik::dsp::Engine& engine = *handle;
    engine_set_pitch_bend(handle, 3.0f);
    EXPECT_EQ(engine.smoothers.bendTarget, 1.0f);
    engine_set_pitch_bend(handle, -3.0f);
    EXPECT_EQ(engine.smoothers.bendTarget, -1.0f);
    // The previous call left -1, so NaN gives 0 rather than keeping the last target.
    engine_set_pitch_bend(handle, std::nanf(""));
    EXPECT_EQ(engine.smoothers.bendTarget, 0.0f);
    engine_set_mod_wheel(handle, -1.0f);
    EXPECT_EQ(engine.smoothers.wheelTarget, 0.0f);
    engine_set_mod_wheel(handle, 2.0f);
    EXPECT_EQ(engine.smoothers.wheelTarget, 1.0f);
    engine_free(handle);
}

TEST(FlatInterface, WavetableNameIsCutOnACharacterBoundary)
{
    // The name is a two-byte letter followed by BC, four bytes in all, with a single frame of 2048
    // zeros.
    auto* table = new RawWavetable{"\xC3\x84" "BC", {std::vector<float>(2048, 0.0f)}};
    struct NameCase {
        size_t size;
        std::string copied;
    };
    // The size counts the terminator. Size 4 copies three bytes, and size 3 copies the whole
    // letter. Size 2 leaves room for one byte, which would split the letter.
    const NameCase cases[] = {
        {5, "\xC3\x84" "BC"},
        {4, "\xC3\x84" "B"},
        {3, "\xC3\x84"},
        {2, ""}, // the cut would fall inside the two-byte letter
        {1, ""},
    };
    for (const NameCase& c : cases) {
        char buffer[8];
        // Filling with 'x' makes std::string(buffer) show where the terminator was written. Each
        // call returns the full length of 4 whatever the size.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(wavetable_name(table, buffer, c.size), 4u) << c.size;
        EXPECT_EQ(std::string(buffer), c.copied) << c.size;
    }
    // Size 0 writes not even a terminator, and a null buffer still gets the length back.
    char untouched = 'x';
    EXPECT_EQ(wavetable_name(table, &untouched, 0), 4u);
    EXPECT_EQ(untouched, 'x');
    EXPECT_EQ(wavetable_name(table, nullptr, 10), 4u);

    EXPECT_EQ(wavetable_frame_count(table), 1);
    EXPECT_NE(wavetable_frame(table, 0), nullptr);
    // The one frame is index 0; index 1 and -1 fall outside and give null.
    EXPECT_EQ(wavetable_frame(table, 1), nullptr);
    EXPECT_EQ(wavetable_frame(table, -1), nullptr);
    wavetable_free(table);
}

} // namespace
