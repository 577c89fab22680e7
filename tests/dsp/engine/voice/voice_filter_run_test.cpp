// The voice filters, gains and sum of a run, all voices side by side: every voice must come
// out as its own filter run sample by sample, with its coefficients worked out when the
// sample asks, and a voice past its samples (or outside the run) must keep its filter state
// and add nothing, whatever its stale buses hold.
#include "engine/voice/voice_filter_run.h"

#include "common/wide_build.h"
#include "dsp/common/build_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::BuildPath;
using zembrik::test::UncheckedBuilds;

namespace {

// What a voice's memo holds before the run, where the cutoff stands still: nothing, the
// inputs of the voice's first update with coefficients of its own (which the update must
// take), or those inputs but for one.
enum class Memo { none, same, otherRate, otherDamping, otherCutoff };

// A run: its voices, their lengths (0 outside the run), whether the cutoff and damping stand
// still (so that a memo holds from one update to the next) and the memos before it. Voice 4
// has no coefficients yet; the buses of a voice outside the run hold NaN. A voice alone takes
// the path without the other lanes, whose sum it must give to the bit.
struct RunCase {
    const char* name;
    std::vector<int> voices;
    size_t length[voiceCount];
    bool steady;
    const Memo* memo; // [voiceCount]
    bool farCutoff = false; // voice 3's log2 cutoff beyond the series' range: the library answers
};

constexpr size_t kCount = 48;
constexpr Memo kNoMemos[voiceCount] = {};
constexpr Memo kMemos[voiceCount] = {Memo::same,        Memo::otherRate, Memo::otherDamping, Memo::otherCutoff,
                                     Memo::same,        Memo::same,      Memo::none,         Memo::same};

const RunCase kRuns[] = {
    {"seven voices", {0, 1, 2, 3, 4, 5, 7}, {48, 13, 48, 48, 48, 48, 0, 48}, false, kNoMemos},
    {"voice 1 alone, ending early", {1}, {48, 13, 48, 48, 48, 48, 0, 48}, false, kNoMemos},
    {"voice 4 alone, without coefficients yet", {4}, {48, 13, 48, 48, 48, 48, 0, 48}, false, kNoMemos},
    {"voice 7 alone", {7}, {48, 13, 48, 48, 48, 48, 0, 48}, false, kNoMemos},
    {"eight voices through", {0, 1, 2, 3, 4, 5, 6, 7}, {48, 48, 48, 48, 48, 48, 48, 48}, false, kNoMemos},
    {"eight voices, voice 3's cutoff far", {0, 1, 2, 3, 4, 5, 6, 7}, {48, 48, 48, 48, 48, 48, 48, 48}, false, kNoMemos,
     true},
    {"eight voices through, memos", {0, 1, 2, 3, 4, 5, 6, 7}, {48, 48, 48, 48, 48, 48, 48, 48}, true, kMemos},
    {"seven voices, memos, voice 5 ending before its update", {0, 1, 2, 3, 4, 5, 7}, {48, 13, 48, 48, 48, 1, 0, 48},
     true, kMemos},
    {"voice 0 alone, memo", {0}, {48, 13, 48, 48, 48, 48, 0, 48}, true, kMemos},
};

void fillRun(zembrik::dsp::Engine& engine, RenderSampleInputs* in, const RunCase& run, double rate)
{
    VoiceRunBuffers& buffers = *engine.voiceRun;
    for (size_t k = 0; k < kCount; ++k) {
        in[k].updateFilter = k % 4 == 1;
        in[k].logCutoff = run.steady ? 9.5f : 9.0f + 0.05f * k;
        in[k].filterEnv = 0.3f;
        in[k].damping = run.steady ? 0.9f : 0.8f + 0.01f * k;
        in[k].filterOutputGain = 0.9f;
    }
    for (int v = 0; v < voiceCount; ++v) {
        Voice& voice = voiceAt(engine.voices, v);
        for (int j = 0; j < 4; ++j)
            voice.filterState[j] = 0.1f * (j + 1) - 0.05f * v;
        setVoiceFilter(voice, 300.0f + 400.0f * v, 1.2f, rate);
        buffers.inputs.length[v] = run.length[v];
        for (size_t k = 0; k < kRunLength; ++k) {
            const float t = static_cast<float>(k) + 7.0f * v;
            buffers.filtered[k].left[v] = std::sin(0.7f * t);
            buffers.filtered[k].right[v] = std::cos(0.3f * t);
            buffers.direct[k].left[v] = 0.01f * std::sin(t);
            buffers.direct[k].right[v] = -0.02f * std::cos(t);
            buffers.filterEnv[k][v] = run.steady ? 0.5f + 0.07f * v : 0.5f + 0.01f * t;
            if (run.farCutoff && v == 3)
                buffers.filterEnv[k][v] = 1000.0f;
            buffers.scale[k][v] = 0.2f + 0.05f * v;
        }
        // The inputs of the voice's first update (sample 1, or 0 without coefficients).
        const RenderSampleInputs& first = in[1];
        VoiceFilterMemo memo = {buffers.filterEnv[1][v] * 6.0f * first.filterEnv + first.logCutoff, first.damping, rate,
                                1000.0f + v, 0.5f - 0.01f * v, 0.2f, 0.05f};
        switch (run.memo[v]) {
        case Memo::none: memo = VoiceFilterMemo{}; break;
        case Memo::same: break;
        case Memo::otherRate: memo.rate = 2.0 * rate; break;
        case Memo::otherDamping: memo.damping += 0.125f; break;
        case Memo::otherCutoff: memo.logCutoff += 0x1p-10f; break;
        }
        engine.filterMemo[v] = memo;
    }
    engine.voices[4].filterA2 = 0.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int v = 0; v < voiceCount; ++v)
        if (run.length[v] == 0)
            for (size_t k = 0; k < kRunLength; ++k)
                buffers.filtered[k].left[v] = buffers.filtered[k].right[v] = buffers.direct[k].left[v] =
                    buffers.direct[k].right[v] = nan;
}

} // namespace

TEST(VoiceFilterRun, EachVoiceIsItsOwnFilterAndTheEndedOnesKeepTheirState)
{
    UncheckedBuilds unchecked;
    for (const bool wide : {false, true}) {
        if (wide && !unchecked.runHere(BuildPath::wide))
            continue;
        for (const int32_t type : {filterLowPass, filterBandPass, filterHighPass}) {
            for (const RunCase& run : kRuns) {
                SCOPED_TRACE(testing::Message() << (wide ? "wide" : "baseline") << " build, filter type " << type
                                                << ", " << run.name);
                const std::vector<int>& runVoices = run.voices;
                auto engine = std::make_unique<zembrik::dsp::Engine>();
                RenderSampleInputs in[kCount];
                RenderCallSetup call;
                call.rate = 48000.0;
                call.filterType = type;
                fillRun(*engine, in, run, call.rate);
                auto expected = std::make_unique<zembrik::dsp::Engine>();
                fillRun(*expected, in, run, call.rate);

                float left[kCount] = {}, right[kCount] = {};
                wideBuildAllowed = wide;
                filterAndSumRun(engine->voices, engine->filterMemo, *engine->voiceRun, call, in, kCount,
                                runVoices.data(), static_cast<int>(runVoices.size()), left, right);
                wideBuildAllowed = true;

                // Voice by voice, the plain way.
                const VoiceRunBuffers& buffers = *expected->voiceRun;
                for (size_t k = 0; k < kCount; ++k) {
                    double sumLeft = 0.0, sumRight = 0.0;
                    float aloneLeft = 0.0f, aloneRight = 0.0f; // a lone voice's sum, in float
                    for (int v : runVoices) {
                        if (k >= run.length[v])
                            continue;
                        Voice& voice = voiceAt(expected->voices, v);
                        const RenderSampleInputs& at = in[k];
                        if (at.updateFilter || voice.filterA2 == 0.0f)
                            setVoiceFilterAt(voice, expected->filterMemo[v],
                                             buffers.filterEnv[k][v] * 6.0f * at.filterEnv + at.logCutoff,
                                             at.damping, call.rate);
                        const StereoSample y = runVoiceFilter(
                            voice, {buffers.filtered[k].left[v], buffers.filtered[k].right[v]}, type, at.damping);
                        const float scale = buffers.scale[k][v];
                        aloneLeft = (buffers.direct[k].left[v] + y.left * at.filterOutputGain) * scale;
                        aloneRight = (buffers.direct[k].right[v] + y.right * at.filterOutputGain) * scale;
                        sumLeft += aloneLeft;
                        sumRight += aloneRight;
                    }
                    if (runVoices.size() == 1) {
                        ASSERT_EQ(left[k], aloneLeft) << "sample " << k;
                        ASSERT_EQ(right[k], aloneRight) << "sample " << k;
                    }
                    ASSERT_NEAR(left[k], sumLeft, 1e-5) << "sample " << k;
                    ASSERT_NEAR(right[k], sumRight, 1e-5) << "sample " << k;
                }
                // Each lane runs the same steps as the plain filter, so the states agree to the bit,
                // the ended voice's as after its last sample and the idle voice's as it was; so do
                // the coefficients, the cutoff and the memo each voice is left with.
                for (int v = 0; v < voiceCount; ++v) {
                    const Voice& got = voiceAt(engine->voices, v);
                    const Voice& want = voiceAt(expected->voices, v);
                    for (int j = 0; j < 4; ++j)
                        EXPECT_EQ(got.filterState[j], want.filterState[j]) << "voice " << v << ", state " << j;
                    EXPECT_EQ(got.filterA1, want.filterA1) << "voice " << v;
                    EXPECT_EQ(got.filterA2, want.filterA2) << "voice " << v;
                    EXPECT_EQ(got.filterA3, want.filterA3) << "voice " << v;
                    EXPECT_EQ(got.cutoff, want.cutoff) << "voice " << v;
                    const VoiceFilterMemo& gotMemo = engine->filterMemo[v];
                    const VoiceFilterMemo& wantMemo = expected->filterMemo[v];
                    EXPECT_TRUE(gotMemo.logCutoff == wantMemo.logCutoff ||
                                (std::isnan(gotMemo.logCutoff) && std::isnan(wantMemo.logCutoff)))
                        << "voice " << v;
                    EXPECT_EQ(gotMemo.damping, wantMemo.damping) << "voice " << v;
                    EXPECT_EQ(gotMemo.rate, wantMemo.rate) << "voice " << v;
                    EXPECT_EQ(gotMemo.a2, wantMemo.a2) << "voice " << v;
                }
            }
        }
    }
    unchecked.skipIfAny();
}
