// A test instrument for the rack: one sine per held note. Its parameters choose how it
// follows pitch bend ("Mode": per channel, global, or not at all), the bend range in
// semitones ("Range"), whether it makes any sound ("Silent") and the latency it reports
// ("Latency", in samples). It ignores registered-parameter messages, so its range stays
// what the parameter says whatever a host asks for.
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>

namespace {

// The order matches the Mode choices at indices 0 to 2, because bendSemitones casts the choice
// index straight to this enum.
enum class BendMode { perChannel, global, none };

// One sounding note: the MIDI channel (1 to 16) and note that started it, and its oscillator phase
// in radians, kept in [0, 2π).
struct SineVoice {
    bool on = false;
    int channel = 1;
    int note = 60;
    double phase = 0.0;
};

class SineInstrument : public juce::AudioProcessor {
public:
    SineInstrument()
        : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter(mode = new juce::AudioParameterChoice({"mode", 1}, "Mode",
                                                           {"Per Channel", "Global", "None"}, 0));
        // Range is in semitones for a full bend either way, and Latency is in samples.
        addParameter(range = new juce::AudioParameterInt({"range", 1}, "Range", 1, 96, 48));
        addParameter(silent = new juce::AudioParameterBool({"silent", 1}, "Silent", false));
        addParameter(latency = new juce::AudioParameterInt({"latency", 1}, "Latency", 0, 4096, 0));
    }

    void prepareToPlay(double rate, int) override
    {
        sampleRate = rate;
        // Clears all voices, so notes held across a prepare stop, and centres the 16 channel bends
        // at 8192, the pitch wheel's midpoint.
        voices = {};
        channelBend.fill(8192);
        setLatencySamples(latency->get());
    }
    void releaseResources() override {}

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // The Latency parameter can change at any time, so each block compares it with the
        // reported value and reports it again only when the two differ.
        if (latency->get() != getLatencySamples())
            setLatencySamples(latency->get());
        buffer.clear();
        int position = 0;
        // Renders audio up to each event's sample position before applying the event, so a note or
        // bend starts on its exact sample; jmax keeps position from moving backwards, and render
        // ignores empty spans.
        for (const auto event : midi) {
            render(buffer, position, event.samplePosition);
            position = juce::jmax(position, event.samplePosition);
            handle(event.getMessage());
        }
        // Then renders the rest of the block after the last event.
        render(buffer, position, buffer.getNumSamples());
    }

    // A window for the plug-in-window tests to frame.
    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor(*this); }
    bool hasEditor() const override { return true; }
    const juce::String getName() const override { return "Rack Test Sine"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& data) override
    {
        juce::XmlElement xml("RackTestSine");
        xml.setAttribute("mode", mode->getIndex());
        xml.setAttribute("range", range->get());
        xml.setAttribute("silent", silent->get());
        xml.setAttribute("latency", latency->get());
        copyXmlToBinary(xml, data);
    }

    void setStateInformation(const void* data, int size) override
    {
        const auto xml = getXmlFromBinary(data, size);
        if (xml == nullptr || !xml->hasTagName("RackTestSine"))
            return;
        *mode = xml->getIntAttribute("mode", 0);
        *range = xml->getIntAttribute("range", 48);
        *silent = xml->getBoolAttribute("silent", false);
        *latency = xml->getIntAttribute("latency", 0);
        // Restored state reports its latency straight away instead of waiting for the next block.
        setLatencySamples(latency->get());
    }

private:
    void handle(const juce::MidiMessage& message)
    {
        const int channel = message.getChannel();
        if (message.isNoteOn()) {
            // A note-on takes the first free voice of 16 and is dropped when all 16 are on.
            for (auto& voice : voices)
                if (!voice.on) {
                    voice = {true, channel, message.getNoteNumber(), 0.0};
                    break;
                }
        } else if (message.isNoteOff()) {
            // Releases every voice with that channel and note, so repeated note-ons of one note
            // all end together.
            for (auto& voice : voices)
                if (voice.on && voice.channel == channel && voice.note == message.getNoteNumber())
                    voice.on = false;
        } else if (message.isPitchWheel()) {
            // Each bend message updates both its channel's value and the global one, so switching
            // Mode later uses the latest bends.
            channelBend[static_cast<size_t>(channel - 1)] = message.getPitchWheelValue();
            globalBend = message.getPitchWheelValue();
        } else if (message.isAllNotesOff() || message.isAllSoundOff()) {
            // Stops every voice on that channel.
            for (auto& voice : voices)
                if (voice.channel == channel)
                    voice.on = false;
        }
    }

    double bendSemitones(int channel) const
    {
        const auto bendMode = static_cast<BendMode>(mode->getIndex());
        if (bendMode == BendMode::none)
            return 0.0;
        const int bend = bendMode == BendMode::global ? globalBend
                                                      : channelBend[static_cast<size_t>(channel - 1)];
        // A bend of 8192 gives 0; with Range 48, a bend of 0 gives -48 semitones and 16383 gives
        // 8191/8192 * 48, about 47.99.
        return (bend - 8192) / 8192.0 * range->get();
    }

    void render(juce::AudioBuffer<float>& buffer, int from, int to)
    {
        // Silent skips rendering entirely and leaves the cleared buffer.
        if (silent->get() || to <= from)
            return;
        for (auto& voice : voices) {
            if (!voice.on)
                continue;
            // Pitch is recomputed for each span, so a bend takes effect at its event's sample;
            // note 69 with no bend gives 440 Hz, and at 48 kHz the step is 2π·440/48000, about
            // 0.0576 radians per sample.
            const double hz = 440.0 * std::pow(2.0, (voice.note - 69 + bendSemitones(voice.channel)) / 12.0);
            const double step = juce::MathConstants<double>::twoPi * hz / sampleRate;
            for (int i = from; i < to; ++i) {
                // Each voice adds up to 0.2, the same sample on every output channel; voices sum,
                // so several together can go past 1.0.
                const float value = 0.2f * static_cast<float>(std::sin(voice.phase));
                voice.phase = std::fmod(voice.phase + step, juce::MathConstants<double>::twoPi);
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.addSample(ch, i, value);
            }
        }
    }

    juce::AudioParameterChoice* mode = nullptr;
    juce::AudioParameterInt* range = nullptr;
    juce::AudioParameterBool* silent = nullptr;
    juce::AudioParameterInt* latency = nullptr;
    double sampleRate = 48000.0;
    std::array<SineVoice, 16> voices{};
    // channelBend is indexed by MIDI channel minus one.
    std::array<int, 16> channelBend{};
    int globalBend = 8192;
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SineInstrument();
}
