// The processor as a wrapper sees it, without a host.
#include "processor/Zembrik2Processor.h"

#include <gtest/gtest.h>

namespace {

// Checks the bus set-up a wrapper reads before it plays: no input bus, one stereo output bus named
// "Output", MIDI in but not out, and both a mono and a 5.1 output layout refused.
TEST(Processor, DeclaresOneStereoOutputAndNoInput)
{
    zembrik2::Zembrik2Processor processor;
    EXPECT_EQ(processor.getBusCount(true), 0);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getMainBusNumOutputChannels(), 2);
    // engineLayoutOk is a public flag on the processor, and it must already be true on a freshly
    // built processor with its default stereo layout.
    EXPECT_TRUE(processor.engineLayoutOk);
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());

    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    EXPECT_FALSE(processor.checkBusesLayoutSupported(mono));
    juce::AudioProcessor::BusesLayout surround;
    surround.outputBuses.add(juce::AudioChannelSet::create5point1());
    EXPECT_FALSE(processor.checkBusesLayoutSupported(surround));
}

TEST(Processor, PreparesReportsLatencyAndRendersBlocksWithNotes)
{
    struct RateCase {
        double rate;
        int latency;
    };
    // Each case pairs a sample rate with the latency the processor must report after
    // prepareToPlay: 32 samples at 44.1 kHz and none at 96 kHz.
    for (const RateCase c : {RateCase{44100.0, 32}, RateCase{96000.0, 0}}) {
        zembrik2::Zembrik2Processor processor;
        // The rate and block size are set on the processor first, the way a host does it before
        // calling prepareToPlay.
        processor.setRateAndBufferSizeDetails(c.rate, 256);
        processor.prepareToPlay(c.rate, 256);
        EXPECT_EQ(processor.getLatencySamples(), c.latency) << c.rate;

        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        // The note on at sample 10 and the note off at sample 200 both fall inside the one
        // 256-sample block, so a note that starts and ends within a block is rendered.
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 10);
        midi.addEvent(juce::MidiMessage::noteOff(1, 60), 200);
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));

        // A held note sounds once its chord window has closed.
        juce::MidiBuffer held;
        // This note on has no note off, and the buffer is cleared after the first block, so the
        // note is delivered once and then held for the rest of the loop.
        held.addEvent(juce::MidiMessage::noteOn(1, 64, 0.8f), 0);
        float loudest = 0.0f;
        for (int block = 0; block < 8; ++block) {
            processor.processBlock(buffer, held);
            held.clear();
            // Only the peak of channel 0 is kept, taken over all eight blocks of 256 samples, so a
            // sound that first appears in a later block still counts.
            loudest = std::max(loudest, buffer.getMagnitude(0, buffer.getNumSamples()));
        }
        EXPECT_GT(loudest, 0.01f) << c.rate;
        processor.releaseResources();
    }
}

} // namespace
