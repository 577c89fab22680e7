// Pads, progressions and parameter values reach the engine through the processor.
#include "processor/CachedParameters.h"
#include "processor/EngineSettings.h"
#include "processor/Zembrik2Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace zembrik2;

// Reads the engine's held notes as two 64-bit masks: note n is bit n of `low` below 64 and bit n -
// 64 of `high` above, so note 67 is bit 3 of `high`.
std::vector<int> engineHeldNotes(Zembrik2Processor& processor)
{
    uint64_t low = 0, high = 0;
    engine_held_notes(processor.engine, &low, &high);
    std::vector<int> notes;
    for (int n = 0; n < 128; ++n)
        if (((n < 64 ? low >> n : high >> (n - 64)) & 1u) != 0)
            notes.push_back(n);
    return notes;
}

// Each test gets a processor prepared at 44.1 kHz in blocks of 512, with one buffer and one MIDI
// buffer reused for every block.
struct Played : ::testing::Test {
    Zembrik2Processor processor;
    juce::AudioBuffer<float> buffer{2, 512};
    juce::MidiBuffer midi;

    void SetUp() override
    {
        processor.setRateAndBufferSizeDetails(44100.0, 512);
        processor.prepareToPlay(44100.0, 512);
    }
    // Runs `blocks` blocks and returns the loudest sample over both channels; clearing `midi`
    // after each block keeps an event from playing twice.
    float loudestOver(int blocks)
    {
        float loudest = 0.0f;
        for (int i = 0; i < blocks; ++i) {
            processor.processBlock(buffer, midi);
            midi.clear();
            loudest = std::max(loudest, buffer.getMagnitude(0, buffer.getNumSamples()));
        }
        return loudest;
    }
};

TEST_F(Played, APadSoundsWhileRequestedAndStopsWhenLetGo)
{
    // The request is picked up inside processBlock, so the chord only sounds once blocks run.
    processor.padRequest = 2;
    EXPECT_GT(loudestOver(8), 0.01f);
    EXPECT_EQ(engineHeldNotes(processor), (std::vector<int>{53, 60, 67, 69, 71, 76}));
    EXPECT_EQ(processor.activePad.load(), 2);

    processor.padRequest = -1;
    // One block is enough for the release to reach the engine.
    loudestOver(1);
    EXPECT_TRUE(engineHeldNotes(processor).empty());
    EXPECT_EQ(processor.activePad.load(), -1);
}

TEST_F(Played, AProgressionPlaysItsStepsInTime)
{
    processor.selectedProgression = 9;
    processor.startRequest = true;
    EXPECT_GT(loudestOver(8), 0.01f);
    EXPECT_TRUE(processor.progressionPlaying.load());
    EXPECT_EQ(processor.progressionStep.load(), 0);
    EXPECT_EQ(engineHeldNotes(processor), (std::vector<int>{38, 50, 57, 60, 64, 65, 69, 72}));

    // Step 1 falls due at 4.0 s: on the first block that starts at or after it.
    const int blocksToStep = static_cast<int>(std::ceil(4.0 * 44100.0 / 512.0));
    // With 8 blocks already run, this brings the total to 345 blocks; the last of them starts at
    // 176128 samples, still before the step at 176400, so the next block is the first to play step
    // 1.
    loudestOver(blocksToStep - 8);
    EXPECT_EQ(processor.progressionStep.load(), 0);
    loudestOver(1);
    EXPECT_EQ(processor.progressionStep.load(), 1);
    EXPECT_EQ(processor.stepProgression.load(), 9);

    // A pad request stops the progression.
    processor.padRequest = 0;
    // The pad replaces the progression within one block.
    loudestOver(1);
    EXPECT_FALSE(processor.progressionPlaying.load());
    EXPECT_EQ(processor.progressionStep.load(), -1);
    EXPECT_EQ(engineHeldNotes(processor), (std::vector<int>{48, 55, 62, 64, 67, 71}));
}

TEST(EngineSettings, ValuesThatAreNotNumbersNeverReachTheEngine)
{
    Zembrik2Processor processor;
    // Every parameter is set to NaN the way a host would set it, so the cache and the settings
    // both meet NaN.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(std::isnan(processor.parameters.getRawParameterValue("glide")->load()));

    const EngineParams p = engineSettings(cacheParameters(processor.parameters), processor.currentSound());
    // Every 32-bit float of the record that is not an integer field is finite.
    std::vector<float> floats(sizeof p / sizeof(float));
    std::memcpy(floats.data(), &p, sizeof p);
    for (size_t i = 0; i < floats.size(); ++i)
        EXPECT_FALSE(std::isnan(floats[i]) || std::isinf(floats[i])) << "offset " << i * 4;
    // A NaN parameter falls back to its default rather than reaching the engine.
    EXPECT_EQ(p.glide, 0.0f);   // the default
    EXPECT_EQ(p.detune, 24.0f); // the default
    EXPECT_EQ(p.move, 0);
}

} // namespace
