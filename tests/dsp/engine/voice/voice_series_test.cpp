// The series that stand in for the library's exp2 and tan in the per-voice pitch and filter
// updates: within a few units in the last place of double over the ranges the voices use,
// exact where the library is exact, and the library itself beyond those ranges.
#include "common/exp2_series.h"
#include "common/tuning.h"
#include "common/wide_build.h"
#include "dsp/common/build_paths.h"
#include "engine/voice/voice_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::BuildPath;
using zembrik::test::UncheckedBuilds;

namespace {

// pitchesToHz8 over the whole eights of count pitches, built as its callers are.
ZEMBRIK_WIDEST_BUILD void pitchesToHzInEights(const float* semitones, double* hz, int count)
{
    for (int k = 0; k + 7 < count; k += 8)
        pitchesToHz8(semitones + k, hz + k);
}

double relativeError(double got, double want)
{
    return std::fabs(got - want) / std::fabs(want);
}

} // namespace

TEST(VoiceSeries, Exp2IsWithinTwoUnitsInTheLastPlace)
{
    double worst = 0.0;
    // Pitches from far below the keyboard to far above it, and filter cutoffs, in log2 steps
    // that hit every table entry and both ends of the remainder.
    for (double x = -40.0; x <= 40.0; x += 0.0007123)
        worst = std::max(worst, relativeError(exp2Series(x), std::exp2(x)));
    EXPECT_LT(worst, 4.5e-16);
    for (int k = -64; k <= 64; ++k)
        EXPECT_EQ(exp2Series(k / 32.0), std::exp2(k / 32.0)) << k << " / 32";
    EXPECT_EQ(exp2Series(0.0), 1.0);
    EXPECT_EQ(exp2Series(-0.0), 1.0);
}

TEST(VoiceSeries, Exp2HandsExtremesToTheLibrary)
{
    EXPECT_TRUE(std::isnan(exp2Series(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(exp2Series(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ(exp2Series(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(exp2Series(2000.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(exp2Series(-999.5), std::exp2(-999.5));
}

TEST(VoiceSeries, Exp2OfAFloatMatchesTheLibraryFloat)
{
    int differing = 0, total = 0;
    for (float x = -8.0f; x < 16.0f; x += 0.00123f, ++total) {
        const float got = exp2Series(x);
        const float want = std::exp2(x);
        EXPECT_LE(std::fabs(got - want), std::fabs(want) * 1.2e-7f) << x;
        differing += got != want;
    }
    EXPECT_LT(differing, total / 1000) << "rounding twice rarely differs";
}

TEST(VoiceSeries, TanIsWithinFiveTimesTenToTheMinusFifteen)
{
    double worst = 0.0;
    // The filter's arguments: pi x cutoff / rate from 20 Hz up to 0.45 x rate.
    for (double x = 1e-5; x < 0.45 * std::numbers::pi + 1e-3; x += 0.0001371)
        worst = std::max(worst, relativeError(tanSeries(x), std::tan(x)));
    EXPECT_LT(worst, 5e-15);
    EXPECT_EQ(tanSeries(0.0), 0.0);
    EXPECT_EQ(tanSeries(1.55), std::tan(1.55)) << "near pi / 2 the library answers";
    EXPECT_EQ(tanSeries(-0.5), std::tan(-0.5));
}

TEST(VoiceSeries, FilterMemoGivesWhatWorkingTheCoefficientsOutGives)
{
    struct Step {
        float logCutoff;
        float damping;
        double rate;
    };
    const Step steps[] = {
        {10.0f, 1.8f, 96000.0}, {10.0f, 1.8f, 96000.0}, // the same again: from the memo
        {10.5f, 1.8f, 96000.0}, {10.5f, 0.3f, 96000.0}, // a new cutoff, a new damping
        {10.5f, 0.3f, 44100.0}, {16.0f, 0.3f, 44100.0}, // a new rate; a cutoff above 0.45 x rate
        {16.0f, 0.3f, 44100.0},
    };
    Voice memoised;
    VoiceFilterMemo memo;
    for (const Step& step : steps) {
        // Whatever the voice held before (a restored or retaken voice), the memo only answers
        // for its own inputs.
        memoised.filterA1 = memoised.filterA2 = memoised.filterA3 = memoised.cutoff = 0.123f;
        setVoiceFilterAt(memoised, memo, step.logCutoff, step.damping, step.rate);
        Voice direct;
        setVoiceFilter(direct, exp2Series(step.logCutoff), step.damping, step.rate);
        EXPECT_EQ(memoised.cutoff, direct.cutoff) << step.logCutoff;
        EXPECT_EQ(memoised.filterA1, direct.filterA1) << step.logCutoff;
        EXPECT_EQ(memoised.filterA2, direct.filterA2) << step.logCutoff;
        EXPECT_EQ(memoised.filterA3, direct.filterA3) << step.logCutoff;
    }
}

TEST(VoiceSeries, PitchesInPairsFoursAndEightsGiveWhatOnePitchGives)
{
    // Out-of-range and NaN pitches fall among ordinary ones in pairs, fours and eights; the
    // third eight holds the last pitches inside the series' range, the fourth the first ones
    // outside it, and the last three are a tail shorter than an eight.
    const float pitches[] = {21.0f,      60.25f,      69.0f,  127.9f, -5.0f,  13000.0f, 60.001f, NAN,
                             33.3f,      0.0f,        -0.0f,  99.99f, 45.5f,  46.5f,    47.5f,   48.5f,
                             12068.999f, -11930.999f, 1.0f,   2.0f,   3.5f,   108.0f,   127.0f,  64.0f,
                             12069.0f,   -11931.0f,   60.0f,  61.0f,  62.0f,  63.0f,    64.0f,   65.0f,
                             1.0f,       -INFINITY,   INFINITY};
    constexpr int count = sizeof pitches / sizeof pitches[0];
    double pairs[count];
    pitchesToHz(pitches, pairs, count);
    double fours[count] = {};
    for (int k = 0; k + 3 < count; k += 4)
        pitchesToHz4(pitches + k, fours + k);
    double eights[count] = {};
    UncheckedBuilds unchecked;
    const bool widest = unchecked.runHere(BuildPath::widest);
    if (widest)
        pitchesToHzInEights(pitches, eights, count);
    for (int k = 0; k < count; ++k) {
        const bool inFours = k < count / 4 * 4;
        const bool inEights = widest && k < count / 8 * 8;
        const double want = pitchToHz(pitches[k]);
        if (std::isnan(pitches[k])) {
            EXPECT_TRUE(std::isnan(pairs[k]));
            EXPECT_TRUE(std::isnan(fours[k]));
            EXPECT_TRUE(!inEights || std::isnan(eights[k]));
            continue;
        }
        EXPECT_EQ(pairs[k], want) << pitches[k];
        if (inFours) {
            EXPECT_EQ(fours[k], want) << pitches[k];
        }
        if (inEights) {
            EXPECT_EQ(eights[k], want) << pitches[k];
        }
    }
    // A sweep across the keyboard, in fours and eights.
    for (float start = -12.0f; start < 140.0f; start += 0.371f) {
        float sweep[8];
        for (int k = 0; k < 8; ++k)
            sweep[k] = start + 0.0917f * static_cast<float>(k);
        double hz[8];
        pitchesToHz4(sweep, hz);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(hz[k], pitchToHz(sweep[k])) << sweep[k];
        if (widest) {
            pitchesToHzInEights(sweep, hz, 8);
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(hz[k], pitchToHz(sweep[k])) << sweep[k];
        }
    }
    unchecked.skipIfAny();
}

namespace {

// octavesAboveReference of eight floats, built as its callers are.
ZEMBRIK_WIDEST_BUILD void octavesInEights(const float* semitones, double* octaves)
{
    Float8 pitches;
    std::memcpy(&pitches, semitones, sizeof pitches);
    const Double8 x = octavesAboveReference(__builtin_convertvector(pitches, Double8));
    std::memcpy(octaves, &x, sizeof x);
}

} // namespace

TEST(VoiceSeries, OctavesWithoutTheDivisionAreTheDivisionsToTheBit)
{
    if (!useWidestBuild())
        GTEST_SKIP() << "no AVX-512 here";
    // Floats across their whole range (every 97th bit pattern, so every exponent and sign),
    // compared with (semitones - 69) / 12 in doubles; NaN and the infinities must fall
    // outside the series' range, as the division's results for them do.
    uint64_t differing = 0, total = 0;
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 8 * 97) {
        float pitches[8];
        for (int m = 0; m < 8; ++m) {
            const uint64_t next = bits + 97u * static_cast<uint64_t>(m);
            const auto pattern = static_cast<uint32_t>(std::min<uint64_t>(next, 0xffffffffu));
            std::memcpy(&pitches[m], &pattern, sizeof pattern);
        }
        double octaves[8];
        octavesInEights(pitches, octaves);
        for (int m = 0; m < 8; ++m, ++total) {
            const double want = (static_cast<double>(pitches[m]) - 69.0) / 12.0;
            if (std::isnan(want) || std::isinf(want)) {
                differing += (octaves[m] > -1000.0 && octaves[m] < 1000.0) ? 1u : 0u;
                continue;
            }
            differing += std::bit_cast<uint64_t>(octaves[m]) != std::bit_cast<uint64_t>(want) ? 1u : 0u;
        }
    }
    EXPECT_EQ(differing, 0u) << "of " << total;
    EXPECT_GT(total, 40'000'000u);
}

// Eight voices' filters at once must be, lane by lane, what each voice's own update gives, to
// the bit, in both builds: over the voices' log2 cutoffs (below 20 Hz, across the range, above
// 0.45 x rate), at the ends of the series' ranges, and at several rates and dampings. A lane
// the series cannot take (the library would answer: NaN, infinities, |x| >= 1000, or a rate
// so low that the held cutoff leaves tan's range) must say so, and only such a lane.
TEST(VoiceSeries, FilterLanesAreEachVoicesFilterToTheBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> cutoffs = {nan, inf, -inf, 1000.0f, -1000.0f, 999.9f, -999.9f, 0.0f, -0.0f, 4.3219f, 4.3220f};
    for (float x = -3.0f; x < 19.0f; x += 0.0371f)
        cutoffs.push_back(x);
    while (cutoffs.size() % voiceCount != 0)
        cutoffs.push_back(12.0f);
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0, 10.0};
    const float dampings[] = {1.0f / 0.55f, 0.3f, 0.08f};
    UncheckedBuilds unchecked;
    for (const bool wide : {false, true}) {
        if (wide && !unchecked.runHere(BuildPath::wide))
            continue;
        for (const double rate : rates)
            for (const float damping : dampings)
                for (size_t first = 0; first < cutoffs.size(); first += voiceCount) {
                    float logCutoff[voiceCount];
                    std::copy_n(cutoffs.begin() + static_cast<std::ptrdiff_t>(first), voiceCount, logCutoff);
                    VoiceFilterLanes lanes;
                    wideBuildAllowed = wide;
                    voiceFilterLanes(logCutoff, damping, rate, lanes);
                    wideBuildAllowed = true;
                    for (int v = 0; v < voiceCount; ++v) {
                        SCOPED_TRACE(testing::Message() << (wide ? "wide" : "baseline") << " build, rate " << rate
                                                        << ", damping " << damping << ", log2 cutoff "
                                                        << logCutoff[v]);
                        Voice voice;
                        VoiceFilterMemo memo;
                        setVoiceFilterAndMemo(voice, memo, logCutoff[v], damping, rate);
                        const bool inSeries = logCutoff[v] > -1000.0f && logCutoff[v] < 1000.0f &&
                                              std::numbers::pi * voice.cutoff / rate < 1.5;
                        ASSERT_EQ(lanes.worked[v] != 0, inSeries);
                        if (!inSeries)
                            continue;
                        EXPECT_EQ(std::bit_cast<uint32_t>(lanes.cutoff[v]), std::bit_cast<uint32_t>(voice.cutoff));
                        EXPECT_EQ(std::bit_cast<uint32_t>(lanes.a1[v]), std::bit_cast<uint32_t>(voice.filterA1));
                        EXPECT_EQ(std::bit_cast<uint32_t>(lanes.a2[v]), std::bit_cast<uint32_t>(voice.filterA2));
                        EXPECT_EQ(std::bit_cast<uint32_t>(lanes.a3[v]), std::bit_cast<uint32_t>(voice.filterA3));
                    }
                }
    }
    unchecked.skipIfAny();
}
