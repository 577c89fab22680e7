// The output stage over whole blocks against the per-sample chain it replaces: half-band
// decimation (when oversampling), then the DC blocker, added into the caller's buffers.
#include "engine/output/halfband.h"
#include "common/math_constants.h"
#include "engine/output/output_stage.h"
#include "common/wide_build.h"
#include "dsp/common/build_paths.h"

#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace zembrik::dsp;

using zembrik::test::BuildPath;
using zembrik::test::noise;
using zembrik::test::UncheckedBuilds;

namespace {

constexpr double kHostRate = 48000.0;

struct Stereo {
    std::vector<float> left, right;
};

// One host sample at a time: the decimator's single-sample form and the blocker's formula.
Stereo perSample(const Stereo& internal, uint32_t oversampling, size_t hostSamples)
{
    const HalfbandCoefficients coefficients = designHalfband();
    // The DC blocker's pole, 1 − 10π/48000 ≈ 0.999346, used in y = r·y1 + x − x1. It must match
    // what prepareOutputStage derives from kHostRate, or the exact comparisons below fail.
    const float r = static_cast<float>(1.0 - 10.0 * kPi / kHostRate);
    // The outputs start at 0.25 and −0.25 rather than zero, so the comparisons also prove that the
    // stage adds into the caller's buffers instead of overwriting them.
    Stereo out{std::vector<float>(hostSamples, 0.25f), std::vector<float>(hostSamples, -0.25f)};
    const std::vector<float>* in[2] = {&internal.left, &internal.right};
    std::vector<float>* outputs[2] = {&out.left, &out.right};
    for (int channel = 0; channel < 2; ++channel) {
        // Each channel starts with a fresh decimator history and blocker state, so nothing carries
        // from left to right.
        HalfbandHistory history;
        float x1 = 0.0f, y1 = 0.0f;
        for (size_t i = 0; i < hostSamples; ++i) {
            const std::vector<float>& s = *in[channel];
            // At oversampling 2, each host sample consumes internal samples 2i and 2i+1. At
            // oversampling 1, the input passes straight to the blocker.
            const float x = oversampling == 1 ? s[i] : halfbandPush(history, s[2 * i], s[2 * i + 1], coefficients);
            const float y = r * y1 + (x - x1);
            x1 = x;
            y1 = y;
            (*outputs[channel])[i] += y;
        }
    }
    return out;
}

// The stage fed in blocks of the given host-sample lengths, repeated until the input is used up.
Stereo inBlocks(const Stereo& internal, uint32_t oversampling, size_t hostSamples, const std::vector<size_t>& blocks)
{
    // The stage is prepared for the longest block, because each block's internal samples are
    // copied into its scratch buffers before addOutputStage runs.
    const size_t largest = *std::max_element(blocks.begin(), blocks.end());
    OutputStage stage;
    prepareOutputStage(stage, kHostRate, oversampling, static_cast<int>(largest));
    Stereo out{std::vector<float>(hostSamples, 0.25f), std::vector<float>(hostSamples, -0.25f)};
    size_t done = 0;
    for (size_t b = 0; done < hostSamples; ++b) {
        // The split cycles until the input runs out, and the last block is cut short. For example,
        // {13, 100, 1} over 900 samples runs seven full rounds to 798, then 13, then 89.
        const size_t count = std::min(blocks[b % blocks.size()], hostSamples - done);
        std::copy_n(internal.left.begin() + static_cast<std::ptrdiff_t>(oversampling * done), oversampling * count, stage.scratchLeft.begin());
        std::copy_n(internal.right.begin() + static_cast<std::ptrdiff_t>(oversampling * done), oversampling * count, stage.scratchRight.begin());
        addOutputStage(stage, oversampling, &out.left[done], &out.right[done], count);
        done += count;
    }
    return out;
}

} // namespace

TEST(OutputStage, BlocksGiveExactlyThePerSampleChainInBothBuilds)
{
    constexpr size_t kHostSamples = 900;
    const Stereo internal{noise(2 * kHostSamples, 3), noise(2 * kHostSamples, 5)};
    // The splits cover single samples, lengths around 64, an uneven mix, and all 900 samples in
    // one call.
    const std::vector<std::vector<size_t>> splits = {{1}, {64}, {256}, {13, 100, 1}, {65}, {900}};
    UncheckedBuilds unchecked;
    for (uint32_t oversampling : {1u, 2u}) {
        const Stereo expected = perSample(internal, oversampling, kHostSamples);
        for (bool wide : {false, true}) {
            // Where the wide path cannot run on this machine, only the narrow build is checked,
            // and the skip is reported at the end.
            if (wide && !unchecked.runHere(BuildPath::wide))
                continue;
            // wideBuildAllowed is shared global state, so it is restored at the end for the tests
            // that follow.
            wideBuildAllowed = wide;
            for (const auto& split : splits) {
                const Stereo out = inBlocks(internal, oversampling, kHostSamples, split);
                for (size_t i = 0; i < kHostSamples; ++i) {
                    // Exact equality: every block split must match the per-sample chain bit for
                    // bit.
                    ASSERT_EQ(out.left[i], expected.left[i])
                        << "x" << oversampling << " wide " << wide << " first block " << split[0] << " sample " << i;
                    ASSERT_EQ(out.right[i], expected.right[i])
                        << "x" << oversampling << " wide " << wide << " first block " << split[0] << " sample " << i;
                }
            }
        }
    }
    wideBuildAllowed = true;
    unchecked.skipIfAny();
}
