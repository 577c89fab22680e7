// The editor timer's small steps on plain values, and the standalone's device care on an
// audio device manager whose only devices are the test's own.
#include "ui/editor/TimerSteps.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>

namespace {

using namespace zembrik2ui;

// Each case shows one rule of chosenBufferSize. From 512 with 64 to 512 offered it picks 128, the
// smallest offered size of at least 128. With only 64 and 512 offered it keeps 512, because 64 is
// too small. The list need not be sorted: 192 wins over 512 and 1024. A current size of 64,
// already below 128, is never raised. An empty list keeps the current size.
TEST(TimerSteps, NewDeviceMovesToItsSmallestBufferAbove127)
{
    struct Case {
        int current;
        juce::Array<int> available;
        int chosen;
    };
    const Case cases[]{
        {512, {64, 128, 256, 512}, 128},
        {512, {64, 512}, 512},
        {256, {512, 1024, 192}, 192},
        {128, {64, 96, 128}, 128},
        {64, {64, 128, 256}, 64}, // never to a larger one
        {512, {}, 512},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosenBufferSize(c.current, c.available), c.chosen) << c.current;
}

// shouldSaveScale takes the tick count, the new scale, the saved scale and whether a button is
// down. Ticks 0 and 15 save, but 14 does not, so only multiples of 15 are quarters. A move of
// 0.0051 counts and 0.004 does not, so the threshold lies between them. A true last argument
// blocks the save even on a quarter.
TEST(TimerSteps, ScaleIsSavedOnQuarterCyclesWhenMovedAndNoButtonIsDown)
{
    EXPECT_TRUE(shouldSaveScale(15, 1.0f, 0.75f, false));
    EXPECT_TRUE(shouldSaveScale(0, 0.7551f, 0.75f, false));
    EXPECT_FALSE(shouldSaveScale(14, 1.0f, 0.75f, false)) << "between quarters";
    EXPECT_FALSE(shouldSaveScale(30, 0.754f, 0.75f, false)) << "moved too little";
    EXPECT_FALSE(shouldSaveScale(45, 1.0f, 0.75f, true)) << "a resize is in progress";
}

TEST(TimerSteps, MeterJumpsUpAndFallsToZeroIn84Ticks)
{
    // Peaks at or above 1.0 clip to a full meter.
    EXPECT_FLOAT_EQ(meterFromPeak(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(meterFromPeak(2.0f), 1.0f);
    // 0.001 is -60 dB and gives 0, and 0.0316228 is -30 dB and gives 0.5. Those two points match a
    // straight map from -60..0 dB onto 0..1.
    EXPECT_NEAR(meterFromPeak(0.001f), 0.0f, 1e-6f);
    EXPECT_NEAR(meterFromPeak(0.0316228f), 0.5f, 1e-5f);
    EXPECT_EQ(meterFromPeak(0.0f), 0.0f);

    // A louder peak lifts the level at once, with no rise time.
    float level = meterAfterTick(0.0f, 1.0f);
    EXPECT_EQ(level, 1.0f);
    int ticks = 0;
    // The cap of 200 turns a meter that never reaches zero into a wrong count instead of a hung
    // test.
    while (level > 0.0f && ticks < 200) {
        level = meterAfterTick(level, 0.0f);
        ++ticks;
    }
    // The fall is 0.012 a tick (0.9 falls to 0.888 below). 1 / 0.012 is about 83.3, so it takes 84
    // ticks to reach zero, where the level stops.
    EXPECT_EQ(ticks, 84);
    EXPECT_EQ(level, 0.0f);
    // The quieter peak maps to 0.5, which is below the decayed 0.888, so the decay wins.
    EXPECT_NEAR(meterAfterTick(0.9f, 0.0316228f), 0.888f, 1e-6f) << "a quieter peak does not pull it down";
}

// A move needs a time only when the mode changes from a known one to a nonzero one and the current
// time is too small. 0.04 is too small and 0.05 is usable. A lastMove of -1 marks the first tick
// and never asks for a time.
TEST(TimerSteps, MovingModeWithoutMoveTimeGetsOne)
{
    struct Case {
        int lastMove, move;
        float time;
        bool needs;
    };
    const Case cases[]{
        {0, 2, 0.0f, true},   // off to a moving mode
        {1, 3, 0.04f, true},  // one moving mode to another
        {0, 2, 0.05f, false}, // a usable time already
        {2, 0, 0.0f, false},  // back to off
        {2, 2, 0.0f, false},  // no change
        {-1, 2, 0.0f, false}, // the first tick
    };
    for (const auto& c : cases)
        EXPECT_EQ(moveNeedsTime(c.lastMove, c.move, c.time), c.needs) << c.lastMove << " -> " << c.move;
}

// topBarState must compare unequal whenever any input changes, or the top bar would not repaint.
// The exceptions are output changes inside one tenth (0.5 and 0.51 are equal). Larger first
// arguments must stay distinct too.
TEST(TimerSteps, ChangeTestsChangeWithEveryInput)
{
    const auto bar = topBarState(3, false, false, 0.5f, 7, "Warm");
    EXPECT_EQ(topBarState(3, false, false, 0.5f, 7, "Warm"), bar);
    EXPECT_NE(topBarState(4, false, false, 0.5f, 7, "Warm"), bar);
    EXPECT_NE(topBarState(3, true, false, 0.5f, 7, "Warm"), bar);
    EXPECT_NE(topBarState(3, false, true, 0.5f, 7, "Warm"), bar);
    EXPECT_NE(topBarState(3, false, false, 0.6f, 7, "Warm"), bar);
    EXPECT_NE(topBarState(3, false, false, 0.5f, 8, "Warm"), bar);
    EXPECT_NE(topBarState(-1, false, false, 0.5f, 7, "Warm"), bar);
    EXPECT_EQ(topBarState(3, false, false, 0.51f, 7, "Warm"), bar) << "output counts in tenths";
    EXPECT_NE(topBarState(3, false, false, 0.5f, 7, "Warm 2"), bar) << "a renamed preset";
    EXPECT_NE(topBarState(20, false, false, 0.5f, 7, "Warm"), topBarState(21, false, false, 0.5f, 7, "Warm"));

    const auto buttons = buttonSignature(false, false, false, false, false, false);
    // The set starts with the all-off signature. A final size of 7 then means that each of the six
    // single-button signatures differs from it and from every other.
    std::set<int32_t> seen{buttons};
    for (int bit = 0; bit < 6; ++bit)
        seen.insert(buttonSignature(bit == 0, bit == 1, bit == 2, bit == 3, bit == 4, bit == 5));
    EXPECT_EQ(seen.size(), 7u);

    // The exact value is pinned, and the checks after it show that both the flag and the first
    // argument reach the signature.
    EXPECT_EQ(radioSignature(2, 3, true), 231);
    EXPECT_NE(radioSignature(2, 3, false), radioSignature(2, 3, true));
    EXPECT_NE(radioSignature(1, 3, false), radioSignature(2, 3, false));
}

// Output devices of a pretend sound system; the test says which one is the system default.
struct FakeSystem {
    // The order of the names gives the indices 0, 1 and 2 that defaultIndex selects.
    juce::StringArray names{"Speakers", "Headphones", "HDMI"};
    // These are chosen so that each device meets a different case of chosenBufferSize. Speakers
    // end at 128. Headphones stay at 512 because 64 is below 128. HDMI ends at 256.
    std::map<juce::String, juce::Array<int>> bufferSizes{
        {"Speakers", {64, 128, 256, 512}}, {"Headphones", {64, 512}}, {"HDMI", {256, 512, 1024}}};
    // Tests change this between calls to move the system default.
    int defaultIndex = 0;
};

class FakeDevice : public juce::AudioIODevice {
public:
    FakeDevice(const juce::String& deviceName, juce::Array<int> offeredSizes)
        : juce::AudioIODevice(deviceName, "Fake"), sizes(std::move(offeredSizes))
    {
    }
    juce::StringArray getOutputChannelNames() override { return {"L", "R"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return sizes; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
    {
        // A size that is not offered falls back to 512. The manager's first open therefore comes
        // up at 512, which the first device test checks before any care is applied.
        bufferSize = sizes.contains(size) ? size : 512;
        sampleRate = rate > 0.0 ? rate : 44100.0;
        active = outputs;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // isPlaying follows the stored callback, so start and stop alone decide it.
    void start(juce::AudioIODeviceCallback* cb) override
    {
        callback = cb;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart(this);
    }
    void stop() override
    {
        if (callback != nullptr)
            callback->audioDeviceStopped();
        callback = nullptr;
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::Array<int> sizes;
    int bufferSize = 512;
    double sampleRate = 44100.0;
    juce::BigInteger active;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class FakeType : public juce::AudioIODeviceType {
public:
    explicit FakeType(FakeSystem& s) : juce::AudioIODeviceType("Fake"), system(s) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputs) const override
    {
        // Only outputs exist, so the manager is initialised with no input channels.
        return wantInputs ? juce::StringArray() : system.names;
    }
    // This is read live from FakeSystem, so a changed defaultIndex shows on the next query without
    // a rescan.
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? -1 : system.defaultIndex; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : system.names.indexOf(device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& output, const juce::String&) override
    {
        if (! system.names.contains(output))
            return nullptr;
        // An unknown name returns nullptr before the map lookup. operator[] therefore never
        // inserts an empty entry.
        return new FakeDevice(output, system.bufferSizes[output]);
    }

private:
    FakeSystem& system;
};

struct DeviceCare : ::testing::Test {
    FakeSystem system;
    juce::AudioDeviceManager manager;
    // This holds the name of the device that careForAudioDevice last handled, and carries it from
    // call to call.
    juce::String handled;

    void SetUp() override
    {
        manager.addAudioDeviceType(std::make_unique<FakeType>(system));
        // The arguments are no inputs, two outputs, no saved state, and falling back to the
        // default device. An empty string is success.
        ASSERT_EQ(manager.initialise(0, 2, nullptr, true), juce::String());
        ASSERT_NE(manager.getCurrentAudioDevice(), nullptr);
    }
    juce::String output() const { return manager.getAudioDeviceSetup().outputDeviceName; }
    int bufferSize() { return manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(); }
};

TEST_F(DeviceCare, NewDeviceGetsSmallBufferAndTheDefaultIsFollowed)
{
    // Index 0 is the default, so the manager opens the speakers at the fallback size of 512.
    ASSERT_EQ(output(), "Speakers");
    EXPECT_EQ(bufferSize(), 512);
    careForAudioDevice(manager, handled);
    EXPECT_EQ(handled, "Speakers");
    EXPECT_EQ(bufferSize(), 128);

    // The system's default moves to the headphones, which offer only 64 and 512.
    system.defaultIndex = 1;
    // The default has moved, and the output follows it. The test calls again before checking
    // handled and the buffer on the new device.
    careForAudioDevice(manager, handled);
    EXPECT_EQ(output(), "Headphones");
    careForAudioDevice(manager, handled);
    EXPECT_EQ(handled, "Headphones");
    EXPECT_EQ(bufferSize(), 512);
    EXPECT_FALSE(userPickedOutput(manager)) << "the program's own moves are not the player's choice";
}

TEST_F(DeviceCare, AnOutputThePlayerPickedIsNeverOverridden)
{
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = "HDMI";
    // A true second argument marks HDMI as a device the user chose, and userPickedOutput reads
    // that mark.
    ASSERT_EQ(manager.setAudioDeviceSetup(setup, true), juce::String()); // as the settings dialog does
    ASSERT_TRUE(userPickedOutput(manager));

    for (int round = 0; round < 3; ++round)
        careForAudioDevice(manager, handled);
    EXPECT_EQ(output(), "HDMI");
    // HDMI offers 256, 512 and 1024. The smallest of at least 128 is 256.
    EXPECT_EQ(bufferSize(), 256) << "the buffer step still applies";

    system.defaultIndex = 1;
    careForAudioDevice(manager, handled);
    EXPECT_EQ(output(), "HDMI");

    // A pick restored from an earlier run counts the same.
    juce::AudioDeviceManager restarted;
    restarted.addAudioDeviceType(std::make_unique<FakeType>(system));
    // The chosen device travels in the saved XML, so a manager started from it treats HDMI as the
    // player's pick as well.
    const auto saved = manager.createStateXml();
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(restarted.initialise(0, 2, saved.get(), true), juce::String());
    juce::String restartedHandled;
    careForAudioDevice(restarted, restartedHandled);
    EXPECT_EQ(restarted.getAudioDeviceSetup().outputDeviceName, "HDMI");
}

} // namespace
