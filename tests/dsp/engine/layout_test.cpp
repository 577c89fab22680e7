// The data blocks that cross the flat interface are a contract: sizes, offsets and zeroed
// padding must not move.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "engine/engine_handle.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

// These checks run at compile time, so a moved field fails the build, with type.field as the
// message.
#define EXPECT_OFFSET(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

// Offsets step by four, except for eight-byte fields such as arpStep, arpPosition,
// arpBlockPosition, arpIncrement, nlPeriod, songPosition and beatIncrement. The gaps are bytes
// 41-43 after the one-byte arpOn, 60-63 before arpPosition, 213-215 after engineIsSource and
// 445-447 after progressionPlaying. beatIncrement at 504 plus eight gives the size of 512.
EXPECT_OFFSET(EngineParams, glide, 0);
EXPECT_OFFSET(EngineParams, glideCurve, 4);
EXPECT_OFFSET(EngineParams, glideCascade, 8);
EXPECT_OFFSET(EngineParams, detune, 12);
EXPECT_OFFSET(EngineParams, moveTime, 16);
EXPECT_OFFSET(EngineParams, spare, 20);
EXPECT_OFFSET(EngineParams, velocityAmount, 24);
EXPECT_OFFSET(EngineParams, bendRange, 28);
EXPECT_OFFSET(EngineParams, move, 32);
EXPECT_OFFSET(EngineParams, wash, 36);
EXPECT_OFFSET(EngineParams, arpOn, 40);
EXPECT_OFFSET(EngineParams, arpPattern, 44);
EXPECT_OFFSET(EngineParams, arpStep, 48);
EXPECT_OFFSET(EngineParams, arpGate, 56);
EXPECT_OFFSET(EngineParams, arpPosition, 64);
EXPECT_OFFSET(EngineParams, arpBlockPosition, 72);
EXPECT_OFFSET(EngineParams, arpIncrement, 80);
EXPECT_OFFSET(EngineParams, attack, 88);
EXPECT_OFFSET(EngineParams, release, 92);
EXPECT_OFFSET(EngineParams, decay, 96);
EXPECT_OFFSET(EngineParams, sustain, 100);
EXPECT_OFFSET(EngineParams, sawCount, 104);
EXPECT_OFFSET(EngineParams, pulse, 108);
EXPECT_OFFSET(EngineParams, sub, 112);
EXPECT_OFFSET(EngineParams, noise, 116);
EXPECT_OFFSET(EngineParams, filterType, 120);
EXPECT_OFFSET(EngineParams, vibRate, 124);
EXPECT_OFFSET(EngineParams, vibrato, 128);
EXPECT_OFFSET(EngineParams, filterVibrato, 132);
EXPECT_OFFSET(EngineParams, tone, 136);
EXPECT_OFFSET(EngineParams, resonance, 140);
EXPECT_OFFSET(EngineParams, filterEnv, 144);
EXPECT_OFFSET(EngineParams, filterEnvDecay, 148);
EXPECT_OFFSET(EngineParams, width, 152);
EXPECT_OFFSET(EngineParams, voiceMode, 156);
EXPECT_OFFSET(EngineParams, fmRatio, 160);
EXPECT_OFFSET(EngineParams, fmIndexStart, 164);
EXPECT_OFFSET(EngineParams, fmIndexEnd, 168);
EXPECT_OFFSET(EngineParams, fmDecay, 172);
EXPECT_OFFSET(EngineParams, fm2Ratio, 176);
EXPECT_OFFSET(EngineParams, fm2Index, 180);
EXPECT_OFFSET(EngineParams, fm2Decay, 184);
EXPECT_OFFSET(EngineParams, fm2Level, 188);
EXPECT_OFFSET(EngineParams, harmonic2, 192);
EXPECT_OFFSET(EngineParams, harmonic3, 196);
EXPECT_OFFSET(EngineParams, fmStack, 200);
EXPECT_OFFSET(EngineParams, vowel, 204);
EXPECT_OFFSET(EngineParams, voiceLevel, 208);
EXPECT_OFFSET(EngineParams, engineIsSource, 212);
// The three OscParams are 76 bytes each: 216 + 76 = 292, 292 + 76 = 368, and 368 + 76 = 444, where
// progressionPlaying starts.
EXPECT_OFFSET(EngineParams, osc, 216);
EXPECT_OFFSET(EngineParams, osc[1], 292);
EXPECT_OFFSET(EngineParams, osc[2], 368);
EXPECT_OFFSET(EngineParams, progressionPlaying, 444);
EXPECT_OFFSET(EngineParams, hostedBendLimit, 448);
EXPECT_OFFSET(EngineParams, nvNote, 452);
EXPECT_OFFSET(EngineParams, nvDepth, 456);
EXPECT_OFFSET(EngineParams, nvRate, 460);
EXPECT_OFFSET(EngineParams, nvStart, 464);
EXPECT_OFFSET(EngineParams, nvEnd, 468);
EXPECT_OFFSET(EngineParams, nlNote, 472);
EXPECT_OFFSET(EngineParams, nlDepth, 476);
EXPECT_OFFSET(EngineParams, nlPeriod, 480);
EXPECT_OFFSET(EngineParams, nlStart, 488);
EXPECT_OFFSET(EngineParams, nlEnd, 492);
EXPECT_OFFSET(EngineParams, songPosition, 496);
EXPECT_OFFSET(EngineParams, beatIncrement, 504);

// on is one byte at 0, followed by padding 1-3, and route is one byte at 64, followed by padding
// 65-67. speed at 72 plus four gives 76.
EXPECT_OFFSET(OscParams, on, 0);
EXPECT_OFFSET(OscParams, frame, 4);
EXPECT_OFFSET(OscParams, level, 8);
EXPECT_OFFSET(OscParams, pan, 12);
EXPECT_OFFSET(OscParams, semi, 16);
EXPECT_OFFSET(OscParams, fine, 20);
EXPECT_OFFSET(OscParams, unison, 24);
EXPECT_OFFSET(OscParams, detune, 28);
EXPECT_OFFSET(OscParams, blend, 32);
EXPECT_OFFSET(OscParams, stereo, 36);
EXPECT_OFFSET(OscParams, phase, 40);
EXPECT_OFFSET(OscParams, random, 44);
EXPECT_OFFSET(OscParams, warp, 48);
EXPECT_OFFSET(OscParams, warpAmt, 52);
EXPECT_OFFSET(OscParams, morph, 56);
EXPECT_OFFSET(OscParams, morphAmt, 60);
EXPECT_OFFSET(OscParams, route, 64);
EXPECT_OFFSET(OscParams, motion, 68);
EXPECT_OFFSET(OscParams, speed, 72);

// Each field spans 32 bytes, so jumps ends at 160, the size reported by engine_layout_info.
EXPECT_OFFSET(UiRingRecord, pitch, 0);
EXPECT_OFFSET(UiRingRecord, level, 32);
EXPECT_OFFSET(UiRingRecord, detune, 64);
EXPECT_OFFSET(UiRingRecord, gate, 96);
EXPECT_OFFSET(UiRingRecord, jumps, 128);

// oscFrameValid takes bytes 332-334 and byte 335 is padding. vowelValid and arpOn are single
// bytes, each followed by three padding bytes. arpStepSeconds at 360 plus four gives 364.
EXPECT_OFFSET(EngineMeters, pitch, 0);
EXPECT_OFFSET(EngineMeters, level, 32);
EXPECT_OFFSET(EngineMeters, detune, 64);
EXPECT_OFFSET(EngineMeters, target, 96);
EXPECT_OFFSET(EngineMeters, cutoff, 128);
EXPECT_OFFSET(EngineMeters, fmIndex, 160);
EXPECT_OFFSET(EngineMeters, fm2Index, 192);
EXPECT_OFFSET(EngineMeters, fm2Env, 224);
EXPECT_OFFSET(EngineMeters, strike, 256);
EXPECT_OFFSET(EngineMeters, jumps, 288);
EXPECT_OFFSET(EngineMeters, oscFrame, 320);
EXPECT_OFFSET(EngineMeters, oscFrameValid, 332);
EXPECT_OFFSET(EngineMeters, pulse, 336);
EXPECT_OFFSET(EngineMeters, sub, 340);
EXPECT_OFFSET(EngineMeters, vowelPosition, 344);
EXPECT_OFFSET(EngineMeters, vowelValid, 348);
EXPECT_OFFSET(EngineMeters, damping, 352);
EXPECT_OFFSET(EngineMeters, arpOn, 356);
EXPECT_OFFSET(EngineMeters, arpStepSeconds, 360);

namespace {

// Both ends are inclusive, so {335, 335} names a single byte.
struct PaddingRange {
    size_t first;
    size_t last; // inclusive
};

// The block is read as raw bytes, and each nonzero padding byte is reported on its own with its
// offset.
void expectZeroBytes(const void* block, std::initializer_list<PaddingRange> ranges)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (const PaddingRange& range : ranges)
        for (size_t i = range.first; i <= range.last; ++i)
            EXPECT_EQ(bytes[i], 0u) << "padding byte " << i;
}

} // namespace

TEST(Layout, InfoReportsTheFourSizesWithoutAnEngine)
{
    uint32_t sizes[4] = {};
    engine_layout_info(sizes);
    // The four entries are, in order, the sizes of EngineParams, OscParams, UiRingRecord and
    // EngineMeters. No engine handle is needed to read them.
    EXPECT_EQ(sizes[0], 512u);
    EXPECT_EQ(sizes[1], 76u);
    EXPECT_EQ(sizes[2], 160u);
    EXPECT_EQ(sizes[3], 364u);
    engine_layout_info(nullptr); // writes nothing, does not crash
}

TEST(Layout, DefaultSettingsAndMetersKeepPaddingZero)
{
    const EngineParams params = zembrik::dsp::defaultEngineParams();
    // These ranges are exactly the EngineParams gaps left between the asserted offsets. The loop
    // below checks each oscillator's two gaps.
    expectZeroBytes(&params, {{41, 43}, {60, 63}, {213, 215}, {445, 447}});
    for (const OscParams& osc : params.osc)
        expectZeroBytes(&osc, {{1, 3}, {65, 67}});

    Engine* engine = engine_new();
    engine_prepare(engine, 48000.0, 64, 0);
    float left[64] = {}, right[64] = {};
    // One 64-sample block is processed so that the meters have been written before their padding
    // is checked.
    engine_process(engine, left, right, 64, &params, 1.0f, nullptr, 0, nullptr);
    expectZeroBytes(engine_meters(engine), {{335, 335}, {349, 351}, {357, 359}});
    engine_free(engine);
}

TEST(Layout, DefaultSettingsHoldTheDocumentedValues)
{
    // Fields are sampled from each region of the block. The double fields nlPeriod and
    // beatIncrement are compared at double precision, and every oscillator must match.
    const EngineParams p = zembrik::dsp::defaultEngineParams();
    EXPECT_FLOAT_EQ(p.glide, 0.6f);
    EXPECT_FLOAT_EQ(p.moveTime, 1.5f);
    EXPECT_EQ(p.sawCount, 9);
    EXPECT_FLOAT_EQ(p.tone, 6200.0f);
    EXPECT_FLOAT_EQ(p.fm2Ratio, 14.0f);
    EXPECT_EQ(p.fmStack, 3);
    EXPECT_EQ(p.engineIsSource, 1);
    EXPECT_EQ(p.nvNote, 5);
    EXPECT_DOUBLE_EQ(p.nlPeriod, 0.25);
    EXPECT_DOUBLE_EQ(p.beatIncrement, 1.0 / 24000.0);
    for (const OscParams& o : p.osc) {
        EXPECT_EQ(o.on, 0);
        EXPECT_FLOAT_EQ(o.level, 0.7f);
        EXPECT_EQ(o.unison, 1);
        EXPECT_FLOAT_EQ(o.random, 1.0f);
        EXPECT_FLOAT_EQ(o.speed, 0.4f);
    }
}
