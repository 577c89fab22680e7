// The engine's latency read by another thread (the host or the editor asking for the
// processor's latency) while the engine is prepared for new rates and renders: the read is
// race-free (this program also runs under ThreadSanitizer) and always sees a whole value.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(LatencyRead, AnotherThreadReadsWhileTheEnginePreparesAndRenders)
{
    Engine* engine = engine_new();
    engine_prepare(engine, 48000.0, 64, 0);
    const EngineParams params = zembrik::dsp::defaultEngineParams();

    std::atomic<bool> running{true};
    std::atomic<int> oddValues{0};
    std::thread reader([&] {
        while (running) {
            const uint32_t latency = engine_latency_samples(engine);
            if (latency != 0u && latency != 32u)
                ++oddValues;
        }
    });

    std::vector<float> left(64), right(64);
    for (int round = 0; round < 200; ++round) {
        engine_prepare(engine, round % 2 == 0 ? 96000.0 : 44100.0, 64, 0);
        engine_process(engine, left.data(), right.data(), 64, &params, 1.0f, nullptr, 0, nullptr);
    }
    running = false;
    reader.join();

    EXPECT_EQ(oddValues.load(), 0);
    EXPECT_EQ(engine_latency_samples(engine), 32u) << "the last prepare was at 44.1 kHz, oversampled";
    engine_free(engine);
}

} // namespace
