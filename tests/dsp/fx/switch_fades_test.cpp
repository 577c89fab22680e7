// The switch fades the flat interface gives the processor: 5 ms long, an S-curve from shut to
// open and back, one sample at a time, picked up where it stands when it turns.
#include "zembrik_dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(SwitchFades, LastFiveMillisecondsAtUsableRatesAndOneSampleOtherwise)
{
    struct Case {
        double rate;
        uint32_t samples;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{44100.0, 221}, {48000.0, 240}, {96000.0, 480}, {1000.0, 5},
                          {0.0, 1},       {-48000.0, 1},  {std::nan(""), 1}, {inf, 1}, {1e12, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(switch_fade_samples(c.rate), c.samples) << c.rate;
}

// Opening from shut the gains rise from just above 0 to 1, smoothly (no step between samples
// larger than a few times the average), and stay at 1; shutting mirrors them. A fade that turns
// half-way goes back over the gains it came by.
TEST(SwitchFades, OpenAndShutAlongTheSameCurve)
{
    const uint32_t length = 240;
    std::vector<float> opening(length + 10), shutting(length + 10);
    uint32_t done = 0;
    switch_fade_gains(&done, length, true, opening.data(), opening.size());
    EXPECT_EQ(done, length);
    EXPECT_GT(opening[0], 0.0f);
    EXPECT_LT(opening[0], 1e-4f);
    EXPECT_EQ(opening[length - 1], 1.0f);
    EXPECT_EQ(opening.back(), 1.0f);
    for (size_t i = 1; i < opening.size(); ++i) {
        EXPECT_GE(opening[i], opening[i - 1]) << i;
        EXPECT_LT(opening[i] - opening[i - 1], 2.0f / static_cast<float>(length)) << i;
    }

    switch_fade_gains(&done, length, false, shutting.data(), shutting.size());
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(shutting[length - 1], 0.0f);
    for (size_t i = 0; i + 1 < length; ++i)
        EXPECT_EQ(shutting[i], opening[length - 2 - i]) << i;

    std::vector<float> half(100), back(100);
    done = 0;
    switch_fade_gains(&done, length, true, half.data(), half.size());
    switch_fade_gains(&done, length, false, back.data(), back.size());
    EXPECT_EQ(back[0], half[98]);
    EXPECT_EQ(done, 0u);

    switch_fade_gains(nullptr, length, true, half.data(), half.size());
    switch_fade_gains(&done, length, true, nullptr, half.size());
    EXPECT_EQ(done, 0u);
}

} // namespace
