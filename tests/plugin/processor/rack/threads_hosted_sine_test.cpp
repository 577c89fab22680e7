// A real VST3 instrument, the project's test sine, in a rack slot while the audio thread plays
// it: the message thread loads it, puts a new instance in its place and lets it go again, and a
// host's thread saves and restores states whose rack restore empties the slot. JUCE's VST3 hosting tells the plug-in's listeners
// of every set-up controller the layer sends it; run under ThreadSanitizer, this shows that the
// slot changes those listeners only while the audio thread cannot reach the plug-in.
#include "plugin/processor/processor_fixture.h"
#include "plugin/processor/rack/rack_test_plugins.h"
#include "plugin/processor/rack/standin_plugin.h"
#include "processor/rack/PluginLoading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int blockSize = 128;

TEST(ThreadsHostedSine, TheAudioThreadPlaysItWhileItIsLoadedUnloadedAndRestoredAway)
{
    const standin::Watchdog watchdog("the hosted sine loaded, unloaded and restored away while it plays");
    zembrik2::Zembrik2Processor processor;
    zembrik2::test::prepare(processor, 48000.0, blockSize);
    auto& slot = *processor.rack.instrumentSlots[0];
    juce::MemoryBlock emptyingState; // its rack, restored, empties every slot
    processor.getStateInformation(emptyingState);

    std::atomic<bool> playing{true};
    std::atomic<int> blocks{0};
    std::atomic<float> loudest{0.0f};
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        // A chord struck and let go over and over: whenever the voices start from silence, the
        // layer sends its set-up again.
        for (int block = 0; playing; ++block) {
            midi.clear();
            for (const int note : {60, 64, 67}) {
                if (block % 8 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
                else if (block % 8 == 4)
                    midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
            }
            processor.processBlock(buffer, midi);
            loudest = std::max(loudest.load(), buffer.getMagnitude(0, blockSize));
            ++blocks;
        }
    });

    // The host saves and restores whenever the message thread asks it to.
    std::atomic<int> restoresWanted{0};
    std::atomic<int> restores{0};
    std::atomic<bool> hostDone{false};
    std::thread host([&] {
        while (!hostDone) {
            if (restores.load() == restoresWanted.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            juce::MemoryBlock state;
            processor.getStateInformation(state);
            processor.setStateInformation(emptyingState.getData(), static_cast<int>(emptyingState.getSize()));
            ++restores;
        }
    });

    const auto playSomeBlocks = [&] {
        const int until = blocks.load() + 12;
        EXPECT_TRUE(standin::dispatchUntil([&] { return blocks.load() >= until; }));
    };
    constexpr int rounds = 12;
    for (int round = 0; round < rounds; ++round) {
        juce::String error;
        slot.load(error, racktest::sineRef(), 48000.0, blockSize);
        auto replacement = zembrik2::createPlugin(slot.formatManager, error, slot.description, 48000.0, blockSize);
        if (error.isNotEmpty()) {
            ADD_FAILURE() << error;
            break;
        }
        slot.setBendMode(true, 48.0f); // the layer sends its set-up from now on
        playSomeBlocks();
        // A new instance in place of the one playing.
        replacement->enableAllBuses();
        replacement->prepareToPlay(48000.0, blockSize);
        zembrik2::PluginInstances list;
        list.push_back(std::move(replacement));
        slot.setInstances(std::move(list), true);
        playSomeBlocks();
        if (round % 2 == 0) {
            slot.unload();
        } else {
            ++restoresWanted;
            EXPECT_TRUE(standin::dispatchUntil([&] { return !slot.hasInstances(); })) << "the restore empties the slot";
        }
    }
    hostDone = true;
    host.join();
    playing = false;
    audio.join();
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    } // what the restores posted

    EXPECT_EQ(restores.load(), rounds / 2);
    EXPECT_GT(loudest.load(), 0.0f) << "the hosted sine was heard";
}

} // namespace
