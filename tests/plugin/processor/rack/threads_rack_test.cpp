// The rack under a host that prepares and saves from its own thread while the message thread
// works on the same slots and the audio thread renders them. The hosted plug-ins are
// stand-ins that take the message manager's lock as JUCE's VST3 hosting does.
#include "plugin/processor/rack/standin_rack.h"

#include "processor/documents/RackState.h"
#include "processor/rack/PitchProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
    processor.rack.fxSlots[0]->readState(state);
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

// Each state read of a stand-in waits for the audio thread to render that stand-in five
// more blocks: it does only when the save leaves the slots unlocked.
class ThreadsRackSaving : public ::testing::TestWithParam<bool> {};

TEST_P(ThreadsRackSaving, TheAudioThreadKeepsRenderingTheHostedLayerAndEffect)
{
    const bool fromHostThread = GetParam();
    const standin::Watchdog watchdog("saving while the audio thread renders");
    standin::Rack rack;
    ASSERT_TRUE(rack.load());
    rack.synth->blocksPerRead = 5;
    rack.effect->blocksPerRead = 5;

    constexpr int saves = 3;
    {
        AudioThread audio(*rack.processor);
        const auto save = [&] {
            for (int i = 0; i < saves; ++i) {
                juce::MemoryBlock block;
                rack.processor->getStateInformation(block);
            }
        };
        if (fromHostThread) {
            std::atomic<bool> done{false};
            std::thread host([&] {
                save();
                done = true;
            });
            EXPECT_TRUE(dispatchUntil([&] { return done.load(); }));
            host.join();
        } else {
            save();
        }
        EXPECT_GT(audio.loudest.load(), 0.0f) << "the hosted synth was heard";
    }
    EXPECT_EQ(rack.synth->stateReads.load(), saves);
    EXPECT_EQ(rack.synth->patientReads.load(), saves) << "the layer was silenced while its state was read";
    EXPECT_EQ(rack.effect->stateReads.load(), saves);
    EXPECT_EQ(rack.effect->patientReads.load(), saves) << "the effect was bypassed while its state was read";
}

INSTANTIATE_TEST_SUITE_P(SavedFrom, ThreadsRackSaving, ::testing::Values(false, true),
                         [](const auto& test) { return std::string(test.param ? "HostThread" : "MessageThread"); });

} // namespace
