// The processor's life cycle as a wrapper sees it, without a host.
#include "plugin/processor/processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zembrik2::Zembrik2Processor;
using zembrik2::test::prepare;

// Only a stereo output bus is accepted, with no input bus; mono and 5.1 layouts are refused.
TEST(Processor, DeclaresOneStereoOutputAndTheOverrides)
{
    Zembrik2Processor processor;
    EXPECT_EQ(processor.getBusCount(true), 0);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE(processor.engineLayoutOk);
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_EQ(processor.getName(), "Zembrik");
    EXPECT_EQ(processor.getTailLengthSeconds(), 18.0);
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getProgramName(0), "Zembrik");
    // Counts every parameter in the tree, so adding or removing one changes this number.
    EXPECT_EQ(processor.getParameters().size(), 105);
    EXPECT_EQ(processor.parameters.state.getType().toString(), "Zembrik2");

    juce::AudioProcessor::BusesLayout stereo;
    stereo.outputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_TRUE(processor.checkBusesLayoutSupported(stereo));
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    EXPECT_FALSE(processor.checkBusesLayoutSupported(mono));
    juce::AudioProcessor::BusesLayout surround;
    surround.outputBuses.add(juce::AudioChannelSet::create5point1());
    EXPECT_FALSE(processor.checkBusesLayoutSupported(surround));
}

TEST(Processor, ReportsEngineAndLookaheadLatencyAtEveryRate)
{
    struct RateCase {
        double rate;
        int latency;
    };
    // One processor is prepared again at each rate, so the reported latency is recomputed by every
    // prepare rather than fixed when it is built.
    Zembrik2Processor processor;
    for (const RateCase c : {RateCase{44100.0, 120}, RateCase{48000.0, 128}, RateCase{96000.0, 192}}) {
        prepare(processor, c.rate, 256);
        EXPECT_EQ(processor.getLatencySamples(), c.latency) << c.rate;
    }
}

TEST(Processor, RunsBlocksOfAnySizeWhateverWasAnnounced)
{
    Zembrik2Processor processor;
    // An announced block of zero still gives every hosted slot a block size of 16, and the loop
    // then hands over blocks shorter, longer and empty compared with what was announced.
    prepare(processor, 48000.0, 0);
    for (const auto& slot : processor.rack.fxSlots)
        EXPECT_EQ(slot->blockSize, 16);
    // Full space and a padRequest make the processor sound without MIDI, so the finiteness check
    // runs on a live signal through the reverb.
    zembrik2::test::setPlain(processor, "space", 1.0f);
    processor.link.padRequest = 0;
    for (const int n : {1, 7, 2048, 0, 300}) {
        juce::AudioBuffer<float> buffer(2, n);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i))) << n;
    }
}

TEST(Processor, WorkPostedBeforeDestructionFindsItGone)
{
    // The token outlives the processor and its destructor clears it, so anything still holding a
    // copy can tell the processor is gone.
    std::shared_ptr<std::atomic<bool>> token;
    {
        Zembrik2Processor processor;
        token = processor.alive;
        EXPECT_TRUE(token->load());
    }
    EXPECT_FALSE(token->load());
}

} // namespace
