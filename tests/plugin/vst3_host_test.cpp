// Loads the built Zembrik.vst3 bundle the way a host does, through JUCE's VST3 hosting.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace {

TEST(Vst3Bundle, LoadsPreparesRendersANoteAndReleases)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // The bundle path comes from the ZEMBRIK_VST3_BUNDLE macro; scanning it must yield exactly one
    // plugin type, which the rest of the test uses.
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

    instance->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // A note-on at sample 0 on channel 1; the rendered output is checked only for being finite in
    // both channels, not for loudness.
    midi.addEvent(juce::MidiMessage::noteOn(1, 64, 0.9f), 0);
    instance->processBlock(buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
    // releaseResources is called before reset, so the instance is released while it still exists
    // and then destroyed.
    instance->releaseResources();
    instance.reset();
}

} // namespace
