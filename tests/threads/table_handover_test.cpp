// Tables installed from another thread while the audio thread renders: the hand-over must
// be race-free (this program also runs under ThreadSanitizer) and lose no install.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "engine/engine_handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(TableHandover, InstallsWhileRenderingEndWithTheLastTable)
{
    Engine* handle = engine_new();
    engine_prepare(handle, 48000.0, 64, 0);
    const EngineParams params = zembrik::dsp::defaultEngineParams();

    constexpr int installs = 200;
    std::atomic<bool> installing{true};
    std::thread installer([&] {
        std::vector<float> frames(2 * 2048), spectra(2 * 2050), positions(2);
        for (int i = 1; i <= installs; ++i) {
            positions[0] = static_cast<float>(i);
            engine_set_wavetable(handle, i % 3, frames.data(), spectra.data(), positions.data(), 2);
        }
        installing = false;
    });

    std::vector<float> left(64), right(64);
    while (installing)
        engine_process(handle, left.data(), right.data(), 64, &params, 1.0f, nullptr, 0, nullptr);
    installer.join();
    engine_process(handle, left.data(), right.data(), 64, &params, 1.0f, nullptr, 0, nullptr);

    const zembrik::dsp::Engine& engine = *handle;
    for (int slot = 0; slot < 3; ++slot) {
        const zembrik::dsp::TableRef& current = engine.currentTables[static_cast<size_t>(slot)];
        ASSERT_NE(current.table, nullptr) << slot;
        // The last install into each slot wins; generations count every install.
        const int lastIndex = installs - (installs - slot) % 3;
        EXPECT_EQ(current.table->positions[0], static_cast<float>(lastIndex)) << slot;
        EXPECT_EQ(current.generation, static_cast<uint64_t>(lastIndex)) << slot;
    }
    engine_free(handle);
}

} // namespace
