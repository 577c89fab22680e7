#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zembrik2 {

namespace {

bool engineLayoutMatches()
{
    uint32_t sizes[4] = {};
    engine_layout_info(sizes);
    return sizes[0] == 512 && sizes[1] == 76 && sizes[2] == 160 && sizes[3] == 364;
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
      parameters(*this, nullptr, "Zembrik2", layout()),
      uiRing(allocateRing(uiRingCapacity))
{
    engine = engine_new();
    engineLayoutOk = engineLayoutMatches();
    for (auto& on : layerOn)
        on = true;
    for (int i = 0; i < 128; ++i)
        noteMap[static_cast<size_t>(i)] = i;
    cached = cacheParameters(parameters);
}

Zembrik2Processor::~Zembrik2Processor()
{
    engine_free(engine);
}

void Zembrik2Processor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int n = std::max(1, maximumExpectedSamplesPerBlock);
    engine_prepare(engine, sampleRate, n, 0);

    lastPad = -1;
    padChordNotes.clear();
    oneFingerNotes.clear();
    oneFingerNote = -1;
    lastKey = -1;
    for (int i = 0; i < 128; ++i)
        noteMap[static_cast<size_t>(i)] = i;
    heldNotes.reset();

    setLatencySamples(static_cast<int>(engine_latency_samples(engine)));
    keyboardState.reset();
}

bool Zembrik2Processor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

const FactorySound& Zembrik2Processor::currentSound() const
{
    const auto& sounds = buildFactorySounds();
    return sounds[static_cast<size_t>(cached.sound.getInt(0, static_cast<int>(sounds.size()) - 1))];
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
