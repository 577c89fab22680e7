#include "Zembrik2Processor.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zembrik2 {

namespace {

bool engineLayoutMatches()
{
    uint32_t sizes[4] = {};
    engine_layout_info(sizes);
    return sizes[0] == sizeof(EngineParams) && sizes[1] == sizeof(OscParams)
           && sizes[2] == sizeof(UiRingRecord) && sizes[3] == sizeof(EngineMeters);
}

// The settings block: its constant fields, and a plain nine-saw sound with a 0.6 s glide
// for the fields that have no parameter to follow yet.
EngineParams initialSettings()
{
    EngineParams p;
    std::memset(&p, 0, sizeof p); // padding travels as zero
    p.spare = 0.0f;
    p.velocityAmount = 1.0f;
    p.bendRange = 2.0f;
    p.filterType = 0;
    p.filterVibrato = 0.0f;

    p.glide = 0.6f;
    p.glideCurve = 0.5f;
    p.detune = 24.0f;
    p.moveTime = 2.5f;
    p.attack = 0.02f;
    p.release = 0.9f;
    p.decay = 0.4f;
    p.sustain = 1.0f;
    p.sawCount = 9;
    p.tone = 6200.0f;
    p.width = 1.0f;
    p.vibRate = 5.5f;
    p.voiceLevel = 1.0f;
    p.engineIsSource = 1;
    p.beatIncrement = 2.0 / 44100.0; // 120 beats per minute until a host tempo is read
    return p;
}

UiRingRecord* allocateRing(uint32_t capacity)
{
    auto* ring = static_cast<UiRingRecord*>(::operator new[](capacity * sizeof(UiRingRecord), std::align_val_t{32}));
    std::memset(ring, 0, capacity * sizeof(UiRingRecord));
    return ring;
}

} // namespace

Zembrik2Processor::Zembrik2Processor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      settings(initialSettings()),
      uiRing(allocateRing(uiRingCapacity))
{
    engine = engine_new();
    engineLayoutOk = engineLayoutMatches();
}

Zembrik2Processor::~Zembrik2Processor()
{
    engine_free(engine);
}

void Zembrik2Processor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine_prepare(engine, sampleRate, std::max(1, maximumExpectedSamplesPerBlock), 0);
    setLatencySamples(static_cast<int>(engine_latency_samples(engine)));
}

bool Zembrik2Processor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void Zembrik2Processor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    int position = 0;
    for (const auto metadata : midi) {
        const int eventPosition = std::clamp(metadata.samplePosition, position, buffer.getNumSamples());
        renderEngine(buffer, position, eventPosition - position);
        position = eventPosition;
        handleMidi(metadata.getMessage());
    }
    renderEngine(buffer, position, buffer.getNumSamples() - position);
}

void Zembrik2Processor::renderEngine(juce::AudioBuffer<float>& buffer, int start, int count)
{
    if (!engineLayoutOk || count <= 0 || buffer.getNumChannels() < 2)
        return;
    engine_process(engine, buffer.getWritePointer(0, start), buffer.getWritePointer(1, start),
                   static_cast<size_t>(count), &settings, 1.0f, uiRing.get(), uiRingCapacity, &uiRingCount);
}

void Zembrik2Processor::handleMidi(const juce::MidiMessage& message)
{
    if (message.isNoteOn())
        engine_note_on(engine, message.getNoteNumber(), message.getFloatVelocity());
    else if (message.isNoteOff())
        engine_note_off(engine, message.getNoteNumber());
}

juce::AudioProcessorEditor* Zembrik2Processor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

} // namespace zembrik2

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zembrik2::Zembrik2Processor();
}
