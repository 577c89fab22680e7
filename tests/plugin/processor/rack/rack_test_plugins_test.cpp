// The rack's two test plug-ins loaded into one process, as a host with both in its rack has
// them: each keeps working beside the other and after the other has gone. Modules that
// exported their copies of JUCE would bind to one another's, and share one message manager
// and one set of singletons between two copies of JUCE.
#include "plugin/processor/rack/rack_test_plugins.h"
#include "support/hosted_bundle.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<juce::AudioPluginInstance> load(juce::VST3PluginFormat& format, const char* bundle)
{
    return zembrik::test::hostedBundle(format, bundle, 48000.0, 256);
}

// The loudest sample of a block of the sine instrument with one held note.
float sineBlockPeak(juce::AudioPluginInstance& sine, bool startNote)
{
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    if (startNote)
        midi.addEvent(juce::MidiMessage::noteOn(1, 69, 1.0f), 0);
    sine.processBlock(buffer, midi);
    return buffer.getMagnitude(0, 256);
}

// The gain effect's output for a block of ones.
float gainBlockPeak(juce::AudioPluginInstance& gain)
{
    juce::AudioBuffer<float> buffer(2, 256);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 1.0f, 256);
    juce::MidiBuffer midi;
    gain.processBlock(buffer, midi);
    return buffer.getMagnitude(0, 256);
}

TEST(RackTestPlugins, BothLoadIntoOneProcessAndEachKeepsWorkingWhenTheOtherGoes)
{
    juce::VST3PluginFormat format;
    auto sine = load(format, ZEMBRIK_RACK_SINE_BUNDLE);
    auto gain = load(format, ZEMBRIK_RACK_GAIN_BUNDLE);
    ASSERT_NE(sine, nullptr) << ZEMBRIK_RACK_SINE_BUNDLE;
    ASSERT_NE(gain, nullptr) << ZEMBRIK_RACK_GAIN_BUNDLE;
    EXPECT_EQ(sine->getName(), "Rack Test Sine");
    EXPECT_EQ(gain->getName(), "Rack Test Gain");
    EXPECT_EQ(gain->getLatencySamples(), 128);

    // Side by side, block after block.
    EXPECT_GT(sineBlockPeak(*sine, true), 0.1f);
    EXPECT_FLOAT_EQ(gainBlockPeak(*gain), 0.5f);
    EXPECT_GT(sineBlockPeak(*sine, false), 0.1f);

    // The sine goes; the gain plays on and brings back its state.
    sine->releaseResources();
    sine.reset();
    racktest::setParameter(*gain, "Gain", 0.25f);
    EXPECT_FLOAT_EQ(gainBlockPeak(*gain), 1.0f);
    juce::MemoryBlock state;
    gain->getStateInformation(state);
    racktest::setParameter(*gain, "Gain", 0.0f);
    gain->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_FLOAT_EQ(gainBlockPeak(*gain), 1.0f);

    // A fresh sine loads beside it, and plays on after the gain has gone.
    sine = load(format, ZEMBRIK_RACK_SINE_BUNDLE);
    ASSERT_NE(sine, nullptr);
    EXPECT_GT(sineBlockPeak(*sine, true), 0.1f);
    gain->releaseResources();
    gain.reset();
    EXPECT_GT(sineBlockPeak(*sine, false), 0.1f);
    sine->releaseResources();
}

} // namespace
