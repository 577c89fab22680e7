// When the audio callback may skip its work: only blocks with nothing to play, after eight
// seconds of silence heard in such blocks.
#include "processor/audio/IdleSleep.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One block as IdleSleep hears it: whether there was nothing to play, its peak, and its length in
// seconds.
struct HeardBlock {
    bool nothingToPlay;
    float peak;
    double seconds;
};

struct IdleCase {
    const char* what;
    std::vector<HeardBlock> blocks;
    bool nextNothingToPlay;
    bool sleeps;
};

// sleeps is asked before each block is heard and must stay false through them all; only the answer
// for the block after the last one differs between cases.
TEST(IdleSleep, SleepsOnlyAfterEightSilentSecondsWithNothingToPlay)
{
    constexpr double rate = 48000.0;
    const HeardBlock silent{true, 0.0f, 1.0};
    const std::vector<HeardBlock> eightSilent(8, silent);
    auto then = [&](std::vector<HeardBlock> first, const std::vector<HeardBlock>& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    const std::vector<IdleCase> cases = {
        {"eight silent seconds", eightSilent, true, true},
        {"a moment short of eight", then(std::vector<HeardBlock>(7, silent), {{true, 0.0f, 0.99}}), true, false},
        {"a block with something to play", eightSilent, false, false},
        {"a block that played restarts the count", then(eightSilent, {{false, 0.0f, 1.0}}), true, false},
        {"sound heard restarts the count", then(std::vector<HeardBlock>(7, silent), {{true, 0.5f, 1.0}, silent}), true,
         false},
        {"a peak of 0.00001 is sound", then({{true, 0.00001f, 1.0}}, std::vector<HeardBlock>(7, silent)), true, false},
        {"counted afresh after sound", then({{true, 0.5f, 1.0}}, eightSilent), true, true},
    };
    for (const auto& c : cases) {
        zembrik2::IdleSleep idle;
        for (const auto& block : c.blocks) {
            ASSERT_FALSE(idle.sleeps(block.nothingToPlay)) << c.what;
            // Lengths are given to IdleSleep in samples at 48 kHz; 0.99 s becomes 47520, leaving
            // the second case just under eight seconds.
            const int samples = static_cast<int>(block.seconds * rate);
            idle.heard(block.peak, block.peak * 0.5f, samples, rate);
        }
        // Any block with something to play, or any peak down to 0.00001, starts the silent count
        // over, so only the silence heard after it counts.
        EXPECT_EQ(idle.sleeps(c.nextNothingToPlay), c.sleeps) << c.what;
    }
}

} // namespace
