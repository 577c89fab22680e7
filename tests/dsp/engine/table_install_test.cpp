// Handing tables to the engine: copies, slot choice, clearing, and which table survives
// when several installs meet one pickup.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "engine/engine_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Caller-side arrays for count frames: 2048 samples per frame, 2050 spectrum values per frame and
// one position each, every value set to mark so tests can tell which table the engine holds.
struct Table {
    std::vector<float> frames, spectra, positions;
    explicit Table(int count, float mark)
        : frames(static_cast<size_t>(count) * 2048, mark), spectra(static_cast<size_t>(count) * 2050, mark),
          positions(static_cast<size_t>(count), mark)
    {
    }
};

// Each test gets a fresh engine prepared for 32-frame blocks; tables handed over with
// engine_set_wavetable reach currentTables only when a block is rendered.
class TableInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle = engine_new();
        engine_prepare(handle, 48000.0, 32, 0);
    }
    void TearDown() override { engine_free(handle); }

    void render()
    {
        float left[32] = {}, right[32] = {};
        // The output is discarded: the block is run for its table pickup.
        engine_process(handle, left, right, 32, &params, 1.0f, nullptr, 0, nullptr);
    }
    zembrik::dsp::Engine& engine() { return *handle; }

    Engine* handle = nullptr;
    EngineParams params = zembrik::dsp::defaultEngineParams();
};

TEST_F(TableInstall, CopiesFramesSpectraAndPositionsIntoPieces)
{
    Table table(3, 0.25f);
    table.frames[2048] = 9.0f; // first sample of frame 1
    engine_set_wavetable(handle, 1, table.frames.data(), table.spectra.data(), table.positions.data(), 3);
    table.frames.assign(table.frames.size(), -1.0f); // the caller may reuse its arrays at once
    render();
    const auto& current = engine().currentTables[1];
    ASSERT_NE(current.table, nullptr);
    // One install to the slot, so its generation is 1.
    EXPECT_EQ(current.generation, 1u);
    // The flat caller arrays arrive split into one piece per frame and one per spectrum.
    ASSERT_EQ(current.table->frames.size(), 3u);
    EXPECT_EQ(current.table->frames[1].size(), 2048u);
    EXPECT_EQ(current.table->frames[1][0], 9.0f);
    EXPECT_EQ(current.table->spectra[2].size(), 2050u);
    EXPECT_EQ(current.table->positions.size(), 3u);
}

TEST_F(TableInstall, OfTwoInstallsBeforeAPickupOnlyTheSecondIsKept)
{
    Table first(1, 1.0f), second(2, 2.0f);
    engine_set_wavetable(handle, 0, first.frames.data(), first.spectra.data(), first.positions.data(), 1);
    // A weak_ptr watches the table without owning it, so expired() tells whether anything still
    // holds it.
    std::weak_ptr<const zembrik::dsp::SlotTable> firstTable = engine().shared->slots[0].table;
    engine_set_wavetable(handle, 0, second.frames.data(), second.spectra.data(), second.positions.data(), 2);
    EXPECT_TRUE(firstTable.expired()) << "the second install releases the first";
    render();
    // Two installs, one pickup: the generation counts installs, and the table picked up carries
    // the second one's positions.
    EXPECT_EQ(engine().currentTables[0].generation, 2u);
    EXPECT_EQ(engine().currentTables[0].table->positions[0], 2.0f);
}

TEST_F(TableInstall, TheAudioThreadNeverReleasesAReplacedTable)
{
    Table first(1, 1.0f), second(1, 2.0f);
    engine_set_wavetable(handle, 2, first.frames.data(), first.spectra.data(), first.positions.data(), 1);
    render();
    std::weak_ptr<const zembrik::dsp::SlotTable> firstTable = engine().currentTables[2].table;
    engine_set_wavetable(handle, 2, second.frames.data(), second.spectra.data(), second.positions.data(), 1);
    render();
    EXPECT_FALSE(firstTable.expired()) << "the replaced table waits in the slot";
    // After the pickup, the audio side leaves the replaced table back in the shared slot instead
    // of releasing it.
    EXPECT_EQ(engine().shared->slots[2].table, firstTable.lock());
    engine_set_wavetable(handle, 2, nullptr, nullptr, nullptr, 0);
    // The clearing install drops the slot's last reference, freeing the first table on this
    // thread.
    EXPECT_TRUE(firstTable.expired()) << "released by the next install, off the audio thread";
}

TEST_F(TableInstall, SlotIsClampedAndMissingArraysClearIt)
{
    Table table(1, 1.0f);
    struct SlotCase {
        int requested;
        int slot;
    };
    // Requests outside the slots clamp to the nearest one: 7 goes to slot 2, −3 to slot 0.
    for (const SlotCase c : {SlotCase{7, 2}, SlotCase{-3, 0}, SlotCase{1, 1}}) {
        engine_set_wavetable(handle, c.requested, table.frames.data(), table.spectra.data(), table.positions.data(), 1);
        render();
        EXPECT_NE(engine().currentTables[static_cast<size_t>(c.slot)].table, nullptr) << c.requested;
    }
    struct ClearCase {
        const float* frames;
        const float* spectra;
        const float* positions;
        int count;
    };
    // A count of zero or below, or any null array, clears the slot.
    const ClearCase clears[] = {
        {nullptr, nullptr, nullptr, 0},
        {table.frames.data(), table.spectra.data(), table.positions.data(), 0},
        {table.frames.data(), table.spectra.data(), table.positions.data(), -5},
        {nullptr, table.spectra.data(), table.positions.data(), 1},
        {table.frames.data(), nullptr, table.positions.data(), 1},
        {table.frames.data(), table.spectra.data(), nullptr, 1},
    };
    for (const ClearCase& c : clears) {
        // A real table is installed and picked up first, so each clear has something to remove.
        engine_set_wavetable(handle, 0, table.frames.data(), table.spectra.data(), table.positions.data(), 1);
        render();
        engine_set_wavetable(handle, 0, c.frames, c.spectra, c.positions, c.count);
        render();
        EXPECT_EQ(engine().currentTables[0].table, nullptr);
        // The generation still rises on a clear, so the pickup sees the slot change even though no
        // table arrives.
        EXPECT_GT(engine().currentTables[0].generation, 0u) << "a cleared slot still moves its generation";
    }
}

TEST_F(TableInstall, FrameCountIsCappedSoSizesCannotOverflow)
{
    // More frames than any table source yields: only the first 256 are copied.
    Table table(300, 0.5f);
    // 300 frames are offered; frames and positions both stop at 256.
    engine_set_wavetable(handle, 0, table.frames.data(), table.spectra.data(), table.positions.data(), 300);
    render();
    EXPECT_EQ(engine().currentTables[0].table->frames.size(), 256u);
    EXPECT_EQ(engine().currentTables[0].table->positions.size(), 256u);
}

TEST_F(TableInstall, ABusyLockDelaysThePickupToALaterBlock)
{
    Table table(1, 1.0f);
    engine_set_wavetable(handle, 0, table.frames.data(), table.spectra.data(), table.positions.data(), 1);
    {
        // This thread holds the lock through the render and the block still returns, so the block
        // skips the pickup rather than waiting for the lock.
        std::lock_guard<std::mutex> busy(engine().shared->tableLock);
        render();
        EXPECT_EQ(engine().currentTables[0].table, nullptr);
    }
    // With the lock free again, the next block picks the table up.
    render();
    EXPECT_NE(engine().currentTables[0].table, nullptr);
}

} // namespace
