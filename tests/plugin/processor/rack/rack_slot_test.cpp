// Rack slots with real VST3 plug-ins: the project's sine instrument and gain effect, loaded
// by bundle path.
#include "processor/rack/Rack.h"
#include "plugin/processor/rack/rack_test_plugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace zembrik2;
using racktest::gainRef;
using racktest::sineRef;

// A bundle path that does not exist, so a load of it fails with an error and leaves the slot's
// earlier plug-in in place.
PluginRef missingRef()
{
    return {"Nothing", "/nonexistent/Nothing.vst3", "VST3", "Nobody"};
}

TEST(InstrumentSlotLoading, LoadsUnloadsAndKeepsThePluginWhenALoadFails)
{
    InstrumentSlot slot;
    int removed = 0;
    slot.onRemove = [&] { ++removed; };

    // Preset so the check below shows that a successful load clears the error string.
    juce::String error = "stale";
    slot.load(error, sineRef(), 48000.0, 256);
    ASSERT_TRUE(error.isEmpty()) << error;
    ASSERT_EQ(slot.instances.size(), 1u);
    EXPECT_EQ(slot.ref.identifier, sineRef().identifier);
    EXPECT_EQ(slot.ref.maker, "Zembrik Tests");
    EXPECT_TRUE(slot.description.isInstrument);
    EXPECT_TRUE(slot.perNote);
    EXPECT_FALSE(slot.bends) << "a fresh load does not bend until the probe has run";
    EXPECT_EQ(slot.glide, 0);
    EXPECT_TRUE(slot.needsSetup);
    EXPECT_EQ(slot.blockSize, 256);
    EXPECT_EQ(removed, 1) << "loading unloads first, which reports even an empty slot";

    // Kept to check that the failed load below neither replaces nor destroys the loaded instance.
    auto* loaded = slot.instances.front().get();
    slot.load(error, missingRef(), 48000.0, 256);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_EQ(slot.instances.size(), 1u);
    EXPECT_EQ(slot.instances.front().get(), loaded);
    EXPECT_EQ(slot.ref.identifier, sineRef().identifier);
    EXPECT_EQ(removed, 1) << "a failed load removes nothing";

    slot.unload();
    EXPECT_TRUE(slot.instances.empty());
    EXPECT_TRUE(slot.ref.identifier.isEmpty());
    EXPECT_EQ(removed, 2);
    // Unloading an already empty instrument slot calls onRemove again, so the count reaches 3.
    slot.unload();
    EXPECT_EQ(removed, 3) << "an empty instrument slot still reports its removal";
}

TEST(FxSlotLoading, LoadsUnloadsAndKeepsThePluginWhenALoadFails)
{
    FxSlot slot;
    int removed = 0;
    slot.onRemove = [&] { ++removed; };

    juce::String error;
    slot.load(error, gainRef(), 44100.0, 8);
    ASSERT_TRUE(error.isEmpty()) << error;
    ASSERT_TRUE(slot.hasInstance());
    EXPECT_EQ(slot.blockSize, 16) << "block sizes below 16 are raised";
    EXPECT_EQ(slot.sampleRate, 44100.0);
    EXPECT_EQ(removed, 0) << "an empty effect slot reports nothing";
    EXPECT_EQ(slot.latencySamples(), 128);

    auto* loaded = slot.instance.get();
    // A failed load keeps the earlier prepare values: blockSize stays 16 although 512 is asked
    // for.
    slot.load(error, missingRef(), 44100.0, 512);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(slot.instance.get(), loaded);
    EXPECT_EQ(slot.blockSize, 16);
    EXPECT_EQ(removed, 0);

    // Loading over a present plug-in calls onRemove once for the old one; unlike an instrument
    // slot, an empty effect slot never calls it.
    slot.load(error, gainRef(), 44100.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    EXPECT_NE(slot.instance.get(), nullptr);
    EXPECT_EQ(removed, 1) << "replacing a plug-in removes the old one";

    slot.unload();
    EXPECT_FALSE(slot.hasInstance());
    EXPECT_TRUE(slot.ref.name.isEmpty());
    EXPECT_EQ(removed, 2);
    slot.unload();
    EXPECT_EQ(removed, 2);
}

TEST(SlotLoading, ABundleOfTheOtherKindStillLoads)
{
    // Neither slot kind checks the bundle's kind: the gain effect loads into an instrument slot
    // with a non-instrument description, and the sine loads as an effect.
    juce::String error;
    InstrumentSlot instrumentSlot;
    instrumentSlot.load(error, gainRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    EXPECT_FALSE(instrumentSlot.description.isInstrument);

    FxSlot fxSlot;
    fxSlot.load(error, sineRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    EXPECT_TRUE(fxSlot.hasInstance());
}

TEST(InstrumentSlotBendMode, EmptySlotStoresTheModeAndLimitsTheRange)
{
    InstrumentSlot slot;
    // The range is clamped to 96 at the top; below, a NaN range and 0.5 both become 1, and perNote
    // is stored even with no instance.
    slot.setBendMode(true, 200.0f);
    EXPECT_TRUE(slot.perNote);
    EXPECT_TRUE(slot.bends);
    EXPECT_EQ(slot.range, 96.0f);
    EXPECT_TRUE(slot.instances.empty());
    slot.setBendMode(false, std::nanf(""));
    EXPECT_FALSE(slot.perNote);
    EXPECT_EQ(slot.range, 1.0f);
}

TEST(InstrumentSlotBendMode, MultiModeMakesEightInstancesCarryingTheFirstOnesState)
{
    InstrumentSlot slot;
    juce::String error;
    slot.load(error, sineRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    racktest::configureSine(*slot.instances.front(), racktest::SineMode::global, 7);
    juce::MemoryBlock firstState;
    // readState yields instance 0's state, the reference each copy is compared with below.
    slot.readState(firstState);

    // Leaving per-note mode fills the slot with eight instances; the 0.5 range is raised to 1.
    slot.setBendMode(false, 0.5f);
    EXPECT_FALSE(slot.perNote);
    EXPECT_TRUE(slot.bends);
    EXPECT_EQ(slot.range, 1.0f);
    ASSERT_EQ(slot.instances.size(), 8u);
    for (auto& instance : slot.instances) {
        juce::MemoryBlock state;
        instance->getStateInformation(state);
        EXPECT_EQ(state, firstState);
    }

    // The player edits instance 0; a sync releases the sounding voices and copies its state.
    slot.voices[3].on = true;
    // Note 65 marks voice 3 as sounding so the sync has something to release.
    slot.voices[3].note = 65;
    racktest::configureSine(*slot.instances.front(), racktest::SineMode::global, 12);
    // Releases the sounding voice, leaving its note-off in voiceMidi, and copies instance 0's
    // edited state to the other instances.
    slot.syncInstanceStates();
    juce::MemoryBlock edited, copied;
    slot.instances.front()->getStateInformation(edited);
    slot.instances.back()->getStateInformation(copied);
    EXPECT_NE(edited, firstState);
    EXPECT_EQ(copied, edited);
    EXPECT_FALSE(slot.voices[3].on);
    EXPECT_EQ(slot.voiceMidi[3].getNumEvents(), 1) << "the released voice's note-off";

    // Going back to per-note mode keeps only one instance.
    slot.setBendMode(true, 48.0f);
    EXPECT_TRUE(slot.perNote);
    EXPECT_EQ(slot.range, 48.0f);
    EXPECT_EQ(slot.instances.size(), 1u);
}

TEST(InstrumentSlotPrepare, RaisesSmallBlocksAndRestartsTheVoices)
{
    InstrumentSlot slot;
    juce::String error;
    slot.load(error, sineRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    // Cleared first so that prepare setting it again is observable.
    slot.needsSetup = false;
    slot.voices[0].on = true;
    slot.voiceMidi[0].addEvent(juce::MidiMessage::noteOn(2, 60, 0.5f), 0);

    // 8 samples is raised to 16, and the new rate reaches the hosted plug-in too.
    slot.prepare(96000.0, 8);
    EXPECT_EQ(slot.blockSize, 16);
    EXPECT_EQ(slot.sampleRate, 96000.0);
    EXPECT_EQ(slot.instances.front()->getSampleRate(), 96000.0);
    EXPECT_TRUE(slot.needsSetup);
    EXPECT_FALSE(slot.voices[0].on);
    EXPECT_TRUE(slot.voiceMidi[0].isEmpty());
}

TEST(InstrumentSlotLatency, ReadsTheFirstInstanceWithoutWaitingForTheAudioThread)
{
    InstrumentSlot slot;
    juce::String error;
    slot.load(error, sineRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    racktest::configureSine(*slot.instances.front(), racktest::SineMode::perChannel, 48, false, 300);
    slot.prepare(48000.0, 512);

    // Stands in for the audio thread in the middle of a block: it keeps the slot until the
    // latency has been read, or for twenty seconds at most.
    std::promise<void> locked;
    // Raised by the reader so the holder can let go early; otherwise it keeps the lock for the
    // full twenty seconds.
    std::atomic<bool> read{false};
    bool heldToTheEnd = false;
    std::thread audio([&] {
        slot.lock.lock();
        // Signalled only after the lock is taken, so the read below surely happens while the slot
        // is held.
        locked.set_value();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!read && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // True only if the twenty seconds ran out, which happens when latencySamples blocked on
        // the lock until then.
        heldToTheEnd = !read;
        slot.lock.unlock();
    });
    locked.get_future().wait();
    // Runs while the other thread holds slot.lock, so a result here means the read did not wait
    // for that lock.
    EXPECT_EQ(slot.latencySamples(), 300);
    read = true;
    audio.join();
    EXPECT_FALSE(heldToTheEnd) << "the read waited for the audio thread to let the slot go";
}

TEST(PluginWatch, RaisesOnlyForLatencyParameterInfoOrProgramChanges)
{
    using Details = juce::AudioProcessorListener::ChangeDetails;
    // Each kind of change paired with whether the watch's changed flag must rise: latency,
    // parameter-info and program changes raise it; non-parameter state changes and empty details
    // do not.
    const struct {
        Details details;
        bool raises;
    } cases[] = {
        {Details{}.withLatencyChanged(true), true},
        {Details{}.withParameterInfoChanged(true), true},
        {Details{}.withProgramChanged(true), true},
        {Details{}.withNonParameterStateChanged(true), false},
        {Details{}, false},
    };
    for (const auto& c : cases) {
        PluginHost::Watch watch;
        watch.audioProcessorChanged(nullptr, c.details);
        EXPECT_EQ(watch.changed.load(), c.raises);
    }
}

TEST(InstrumentSlotWatch, FollowsInstanceZero)
{
    InstrumentSlot slot;
    juce::String error;
    slot.load(error, sineRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    // Multi mode gives the slot several instances, so a change reported by a later one can be
    // checked.
    slot.setBendMode(false, 48.0f);
    ASSERT_GE(slot.instances.size(), 2u);
    slot.instances[1]->updateHostDisplay(juce::AudioProcessorListener::ChangeDetails{}.withLatencyChanged(true));
    EXPECT_FALSE(slot.watch.changed.load());
    slot.instances[0]->updateHostDisplay(juce::AudioProcessorListener::ChangeDetails{}.withLatencyChanged(true));
    EXPECT_TRUE(slot.watch.changed.exchange(false));
}

// The effect chain: built-in stages through a callback, hosted slots in rack order.
struct ChainFixture : ::testing::Test {
    // One slot or switch per rack position; SetUp fills every slot with an empty one and turns
    // every switch on.
    FxSlots fxSlots;
    FxSwitches fxOn;
    BuiltinSwitches builtinOn;
    LayerSwitches layerOn;
    InstrumentSlots instrumentSlots;

    void SetUp() override
    {
        for (auto& slot : fxSlots)
            slot = std::make_unique<FxSlot>();
        for (auto& slot : instrumentSlots)
            slot = std::make_unique<InstrumentSlot>();
        for (auto& on : fxOn)
            on = true;
        for (auto& on : builtinOn)
            on = true;
        for (auto& on : layerOn)
            on = true;
        juce::String error;
        // Only effect slot 2 holds a plug-in, the 128-sample gain, prepared at 64 samples per
        // block.
        fxSlots[2]->load(error, gainRef(), 48000.0, 64);
        ASSERT_TRUE(error.isEmpty()) << error;
    }

    // Runs the chain over a block of ones; the chorus stage adds 1, the gain halves.
    float runOnes(std::vector<int> ids, int numSamples = 200)
    {
        SpinLock rackLock;
        AudioRackOrder order;
        // The lock is new and unheld, so the copy takes the given ids.
        order.copyFrom(rackLock, ids);
        std::vector<float> left(static_cast<size_t>(numSamples), 1.0f), right = left;
        // The callback stands in for the built-in stages: only the chorus adds 1, and every other
        // id leaves the samples as they are.
        runEffectChain(order, fxSlots, fxOn, builtinOn, left.data(), right.data(), numSamples, nullptr,
                       [](int id, float* l, float* r, int n) {
                           if (id != rackIdChorus)
                               return;
                           for (int i = 0; i < n; ++i) {
                               l[i] += 1.0f;
                               r[i] += 1.0f;
                           }
                       });
        // 200 samples is three 64-sample chunks and 8 more; every sample must match the first, so
        // no chunk boundary may change the result.
        for (int i = 0; i < numSamples; ++i) {
            EXPECT_EQ(left[static_cast<size_t>(i)], left[0]) << "sample " << i;
            EXPECT_EQ(right[static_cast<size_t>(i)], left[0]) << "sample " << i;
        }
        return left[0];
    }
};

TEST_F(ChainFixture, ProcessesInRackOrderInChunksOfTheSlotBlock)
{
    EXPECT_FLOAT_EQ(runOnes({rackIdChorus, 2}), 1.0f);   // (1 + 1) * 0.5
    EXPECT_FLOAT_EQ(runOnes({2, rackIdChorus}), 1.5f);   // 1 * 0.5 + 1
    // Slot 2 twice halves twice: 1 * 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(runOnes({2, 2, 7, 250, -1}), 0.25f); // unknown ids skipped
    fxOn[2] = false;
    // With slot 2 switched off only the chorus acts: 1 + 1.
    EXPECT_FLOAT_EQ(runOnes({2, rackIdChorus}), 2.0f);
    fxOn[2] = true;
    builtinOn[0] = false;
    // builtinOn[0] switches the chorus: with it off only the gain acts, 1 * 0.5.
    EXPECT_FLOAT_EQ(runOnes({rackIdChorus, 2}), 0.5f);
    EXPECT_FLOAT_EQ(runOnes({0, 1, 3}), 1.0f) << "empty slots pass the signal";
}

TEST_F(ChainFixture, ABusySlotPassesTheSignal)
{
    // While the slot's lock is held the chain does not wait for it and passes the block through
    // unchanged, 1.0.
    fxSlots[2]->lock.lock();
    EXPECT_FLOAT_EQ(runOnes({2}), 1.0f);
    fxSlots[2]->lock.unlock();
    EXPECT_FLOAT_EQ(runOnes({2}), 0.5f);
}

TEST_F(ChainFixture, TheRackOrderCopyKeepsTheLastOneWhileTheLockIsBusy)
{
    SpinLock rackLock;
    AudioRackOrder order;
    // Of these eleven ids nine are kept, starting with 102.
    order.copyFrom(rackLock, {102, 100, 101, 0, 1, 2, 3, 4, 5, 2, 2});
    EXPECT_EQ(order.count, 9);
    EXPECT_EQ(order.ids[0], 102);
    rackLock.lock();
    // With the rack lock held the copy is skipped and the previous nine ids remain.
    order.copyFrom(rackLock, {1});
    EXPECT_EQ(order.count, 9);
    rackLock.unlock();
}

TEST_F(ChainFixture, HostedEffectsAndLayersAddTheirLatency)
{
    EXPECT_EQ(rackLatencySamples(instrumentSlots, layerOn, fxSlots, fxOn), 128);
    juce::String error;
    fxSlots[4]->load(error, gainRef(), 48000.0, 64);
    // Effect latencies add: 128 + 128.
    EXPECT_EQ(rackLatencySamples(instrumentSlots, layerOn, fxSlots, fxOn), 256);
    fxOn[4] = false;
    EXPECT_EQ(rackLatencySamples(instrumentSlots, layerOn, fxSlots, fxOn), 128);

    for (int i : {0, 1}) {
        instrumentSlots[static_cast<size_t>(i)]->load(error, sineRef(), 48000.0, 512);
        ASSERT_TRUE(error.isEmpty()) << error;
        racktest::configureSine(*instrumentSlots[static_cast<size_t>(i)]->instances.front(),
                                racktest::SineMode::perChannel, 48, false, i == 0 ? 256 : 512);
        instrumentSlots[static_cast<size_t>(i)]->prepare(48000.0, 512);
    }
    // Layer latencies do not add: layers of 256 and 512 count as the larger, 512, plus the
    // effects' 128; a sum would give 896.
    EXPECT_EQ(rackLatencySamples(instrumentSlots, layerOn, fxSlots, fxOn), 512 + 128);
    layerOn[1] = false;
    // With layer 1 off only layer 0's 256 counts.
    EXPECT_EQ(rackLatencySamples(instrumentSlots, layerOn, fxSlots, fxOn), 256 + 128);
}

TEST_F(ChainFixture, RackEffectsListsBuiltinsAndLoadedSlotsInOrder)
{
    SpinLock rackLock;
    // A stale entry that rackEffects must replace rather than append to.
    std::vector<RackEntry> entries{{5, "stale", true}};
    builtinOn[1] = false;
    // Ids 100, 101 and 102 are the chorus, delay and reverb built-ins; 3 is an empty slot and 77
    // unknown, so both are left out, and builtinOn[1] shows as DELAY being off.
    rackEffects(entries, rackLock, {100, 3, 101, 2, 102, 77}, fxSlots, fxOn, builtinOn);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "CHORUS");
    EXPECT_EQ(entries[1].id, 101);
    EXPECT_EQ(entries[1].name, "DELAY");
    EXPECT_FALSE(entries[1].on);
    EXPECT_EQ(entries[2].id, 2);
    EXPECT_EQ(entries[2].name, "Rack Test Gain");
    EXPECT_TRUE(entries[2].on);
    EXPECT_EQ(entries[3].name, "REVERB");
}

} // namespace
