// The rack under a host that prepares and saves from its own thread while the message thread
// works on the same slots and the audio thread renders them. The hosted plug-ins are
// stand-ins that take the message manager's lock as JUCE's VST3 hosting does.
#include "plugin/processor/rack/host_thread.h"
#include "plugin/processor/rack/standin_rack.h"

#include "processor/documents/RackState.h"
#include "processor/rack/PitchProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using standin::dispatchUntil;

// The RACK element of a saved state.
std::unique_ptr<juce::XmlElement> savedRack(const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    if (xml == nullptr || xml->getChildByName("RACK") == nullptr)
        return nullptr;
    return std::make_unique<juce::XmlElement>(*xml->getChildByName("RACK"));
}

// What the message thread does to the slots while a host works: everything that reads or
// changes them there (latency, states, the chain, state copies, the probe).
void workOnTheSlots(zembrik2::Zembrik2Processor& processor, int round)
{
    auto& synth = *processor.rack.instrumentSlots[0];
    processor.updateLatency();
    juce::MemoryBlock state;
    synth.readState(state);
    zembrik2::keepSavedStates(processor.rack);
    synth.syncInstanceStates();
    std::vector<zembrik2::RackEntry> chain;
    processor.rackEffects(chain);
    if (round % 16 == 0) {
        juce::String report;
        processor.probePitchBend(report, zembrik2::instrumentSlotKeyBase);
    }
}

TEST(ThreadsRack, AHostThreadPreparesAndSavesWhileTheMessageThreadWorksOnTheSlots)
{
    const standin::Watchdog watchdog("a host thread preparing and saving, the message thread on the slots");
    standin::Rack rack;
    ASSERT_TRUE(rack.load());
    auto& processor = *rack.processor;
    processor.rack.instrumentSlots[0]->setBendMode(false, 48.0f); // eight instances, states copied

    constexpr int rounds = 40;
    std::atomic<int> saves{0};
    std::atomic<bool> hostDone{false};
    std::thread host([&] {
        for (int i = 0; i < rounds; ++i) {
            const double rate = i % 2 == 0 ? 44100.0 : 48000.0;
            processor.setRateAndBufferSizeDetails(rate, standin::Rack::blockSize);
            processor.prepareToPlay(rate, standin::Rack::blockSize);
            juce::MemoryBlock block;
            processor.getStateInformation(block);
            if (auto rackElement = savedRack(block);
                rackElement != nullptr && rackElement->getChildByName("LAYER") != nullptr
                && rackElement->getChildByName("FX") != nullptr)
                ++saves;
        }
        hostDone = true;
    });

    int round = 0;
    EXPECT_TRUE(dispatchUntil([&] {
        workOnTheSlots(processor, round++);
        return hostDone.load();
    }));
    host.join();

    EXPECT_EQ(saves.load(), rounds) << "every save holds the synth and the effect";
    EXPECT_GT(round, 1) << "the message thread kept working meanwhile";
    EXPECT_EQ(rack.synth->preparedRate.load(), 48000.0) << "the last prepare reached the hosted synth";
    EXPECT_EQ(rack.effect->preparedRate.load(), 48000.0) << "and the hosted effect";
    EXPECT_EQ(processor.getLatencySamples(), static_cast<int>(engine_latency_samples(processor.engine))
                                                 + processor.effects.lookaheadSamples.load());
}

// The audio thread renders blocks until told to stop.
struct AudioThread {
    explicit AudioThread(zembrik2::Zembrik2Processor& p)
        : processor(p), thread([this] { run(); })
    {
    }
    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer(2, standin::Rack::blockSize);
        juce::MidiBuffer midi;
        while (running) {
            processor.processBlock(buffer, midi);
            loudest = std::max(loudest.load(), buffer.getMagnitude(0, buffer.getNumSamples()));
        }
    }

    zembrik2::Zembrik2Processor& processor;
    std::atomic<bool> running{true};
    std::atomic<float> loudest{0.0f};
    std::thread thread;
};

// Each state read of a stand-in waits for the audio thread to render that stand-in five more
// blocks: it does only when the read leaves the slots unlocked. A save on the message thread
// reads every hosted plug-in's state; one on a host's thread calls no hosted plug-in and waits
// for nothing (the message thread dispatches nothing meanwhile): it writes the states the
// message thread read last.
class ThreadsRackSaving : public ::testing::TestWithParam<bool> {};

TEST_P(ThreadsRackSaving, TheAudioThreadKeepsRenderingTheHostedLayerAndEffect)
{
    const bool fromHostThread = GetParam();
    const standin::Watchdog watchdog("saving while the audio thread renders");
    standin::Rack rack;
    ASSERT_TRUE(rack.load());
    const int synthReadsBefore = rack.synth->stateReads.load();
    const int effectReadsBefore = rack.effect->stateReads.load();
    rack.synth->blocksPerRead = 5;
    rack.effect->blocksPerRead = 5;

    constexpr int saves = 3;
    std::vector<juce::MemoryBlock> blocks(saves);
    {
        AudioThread audio(*rack.processor);
        const auto save = [&] {
            for (auto& block : blocks)
                rack.processor->getStateInformation(block);
        };
        if (fromHostThread)
            EXPECT_TRUE(standin::returnsWhileTheMessageThreadWaits(save)) << "the host's saves waited for the message thread";
        else
            save();
        const int until = rack.synth->blocks.load() + 5;
        EXPECT_TRUE(dispatchUntil([&] { return rack.synth->blocks.load() >= until; }));
        EXPECT_GT(audio.loudest.load(), 0.0f) << "the hosted synth was heard";
    }
    const int reads = fromHostThread ? 0 : saves;
    EXPECT_EQ(rack.synth->stateReads.load() - synthReadsBefore, reads);
    EXPECT_EQ(rack.synth->patientReads.load(), reads) << "the layer was silenced while its state was read";
    EXPECT_EQ(rack.effect->stateReads.load() - effectReadsBefore, reads);
    EXPECT_EQ(rack.effect->patientReads.load(), reads) << "the effect was bypassed while its state was read";
    const juce::String standInState = juce::MemoryBlock("stand-in", 8).toBase64Encoding();
    for (const auto& block : blocks) {
        const auto rackElement = savedRack(block);
        ASSERT_NE(rackElement, nullptr);
        const auto* layer = rackElement->getChildByName("LAYER");
        const auto* fx = rackElement->getChildByName("FX");
        ASSERT_TRUE(layer != nullptr && fx != nullptr);
        const auto* hosted = layer->getChildByName("HOSTED");
        const auto* plugin = fx->getChildByName("PLUGIN");
        ASSERT_TRUE(hosted != nullptr && plugin != nullptr);
        EXPECT_EQ(hosted->getStringAttribute("state"), standInState);
        EXPECT_EQ(plugin->getStringAttribute("state"), standInState);
    }
}

INSTANTIATE_TEST_SUITE_P(SavedFrom, ThreadsRackSaving, ::testing::Values(false, true),
                         [](const auto& test) { return std::string(test.param ? "HostThread" : "MessageThread"); });

} // namespace
