#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "zembrik_dsp.h"

#include <atomic>
#include <memory>

namespace zembrik2 {

// The instrument as hosts and the standalone wrapper see it: owns the engine and renders
// it with the incoming MIDI notes.
class Zembrik2Processor : public juce::AudioProcessor {
public:
    static constexpr uint32_t uiRingCapacity = 8192;

    Zembrik2Processor();
    ~Zembrik2Processor() override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return JucePlugin_Name; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 18.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    // True when the engine's data blocks have the layout this processor was built with;
    // otherwise the engine is never rendered.
    bool isEngineLayoutOk() const { return engineLayoutOk; }

private:
    struct AlignedFree {
        void operator()(UiRingRecord* p) const { ::operator delete[](p, std::align_val_t{32}); }
    };

    void renderEngine(juce::AudioBuffer<float>& buffer, int start, int count);
    void handleMidi(const juce::MidiMessage& message);

    Engine* engine = nullptr;
    bool engineLayoutOk = false;
    EngineParams settings{};
    std::unique_ptr<UiRingRecord[], AlignedFree> uiRing;
    uint32_t uiRingCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zembrik2Processor)
};

} // namespace zembrik2
