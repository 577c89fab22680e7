// Loads the built Zembrik.vst3 bundle the way a host does, through JUCE's VST3 hosting.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(Vst3Bundle, LoadsPreparesRendersANoteAndReleases)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, ZEMBRIK_VST3_BUNDLE);
    ASSERT_EQ(types.size(), 1) << ZEMBRIK_VST3_BUNDLE;
    const juce::PluginDescription& description = *types[0];
    EXPECT_EQ(description.name, "Zembrik");
    EXPECT_EQ(description.manufacturerName, "Kavlo");
    EXPECT_EQ(description.version, "1.1.2");
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(description.category, "Instrument|Synth");

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance =
        format.createInstanceFromDescription(description, 48000.0, 512, error);
    ASSERT_NE(instance, nullptr) << error;
    EXPECT_EQ(instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ(instance->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE(instance->acceptsMidi());

    // The note sounds once the engine's chord window and the attack have passed: within
    // four blocks, on both channels, and never with a non-finite sample.
    instance->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    float peak[2] = {};
    for (int block = 0; block < 4; ++block) {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 64, 0.9f), 0);
        buffer.clear();
        instance->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i) {
                const float sample = buffer.getSample(ch, i);
                ASSERT_TRUE(std::isfinite(sample)) << "block " << block << ", channel " << ch;
                peak[ch] = std::max(peak[ch], std::abs(sample));
            }
    }
    EXPECT_GT(peak[0], 1e-3f) << "the note is silent on the left";
    EXPECT_GT(peak[1], 1e-3f) << "the note is silent on the right";
    instance->releaseResources();
    instance.reset();
}

} // namespace
