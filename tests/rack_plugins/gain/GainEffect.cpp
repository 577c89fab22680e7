// A test effect for the rack: a stereo gain ("Gain", 0 to 4, default 0.5) that reports
// 128 samples of latency without delaying the signal.
#include <juce_audio_processors/juce_audio_processors.h>

namespace {

// The buses default to stereo in and out and isBusesLayoutSupported accepts nothing else, so a
// host can only set it up with two channels each way.
class GainEffect : public juce::AudioProcessor {
public:
    GainEffect()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        // addParameter takes ownership of the parameter; gain is a non-owning pointer to it, valid
        // for the processor's lifetime, and its ID carries version hint 1.
        addParameter(gain = new juce::AudioParameterFloat({"gain", 1}, "Gain", 0.0f, 4.0f, 0.5f));
        // prepareToPlay reports the latency again, so the 128 samples hold from construction
        // onward and after every prepare.
        setLatencySamples(128);
    }

    void prepareToPlay(double, int) override { setLatencySamples(128); }
    void releaseResources() override {}

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Scales every channel of the block in place by the value read once per block, with no
        // smoothing, so a change takes effect at the next block; at 0 the output is silent.
        buffer.applyGain(gain->get());
    }

    // Returns no editor, in keeping with hasEditor returning false.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    const juce::String getName() const override { return "Rack Test Gain"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& data) override
    {
        juce::XmlElement xml("RackTestGain");
        xml.setAttribute("gain", gain->get());
        copyXmlToBinary(xml, data);
    }

    void setStateInformation(const void* data, int size) override
    {
        // A blob that is not XML with the tag written by getStateInformation leaves gain
        // unchanged; one with the tag but no gain attribute sets the default 0.5.
        if (const auto xml = getXmlFromBinary(data, size); xml != nullptr && xml->hasTagName("RackTestGain"))
            *gain = static_cast<float>(xml->getDoubleAttribute("gain", 0.5));
    }

private:
    juce::AudioParameterFloat* gain = nullptr;
};

} // namespace

// The entry point JUCE's plug-in wrapper calls to create the processor; the caller owns the
// returned object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GainEffect();
}
