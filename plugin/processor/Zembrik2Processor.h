#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "zembrik_dsp.h"
#include "processor/CachedParameters.h"
#include "processor/FactorySounds.h"
#include "processor/NoteList.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>

namespace zembrik2 {

namespace wt {
struct Wavetable;
}

// What the audio thread publishes for the editor after every engine render.
struct UiMeters {
    std::array<std::atomic<float>, 8> voicePitch{};
    std::array<std::atomic<float>, 8> voiceLevel{};
    std::array<std::atomic<float>, 8> voiceNote{};
    std::array<std::atomic<float>, 8> voiceCutoff{};
    std::array<std::atomic<float>, 8> voiceMod1{};
    std::array<std::atomic<float>, 8> voiceMod2{};
    std::array<std::atomic<float>, 8> voiceMod3{};
    std::atomic<bool> arpActive{false};
    std::atomic<float> shape{0.0f};
    std::atomic<float> subLevel{0.0f};
    std::atomic<float> vowel{0.0f};
    std::atomic<float> filterDamping{1.8f};
    std::array<std::atomic<float>, 3> framePosition{};
};

// The instrument as hosts and the standalone wrapper see it. It owns the parameters, the
// engine and its effects, and every value the audio thread publishes for the editor.
// Members marked (audio) are touched only by the audio thread once processing has started.
class Zembrik2Processor : public juce::AudioProcessor {
public:
    static constexpr uint32_t uiRingCapacity = 8192;
    static constexpr int voiceScopeSize = 8192;

    Zembrik2Processor();
    ~Zembrik2Processor() override;

    const juce::String getName() const override { return "Zembrik"; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 18.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The factory sound that "sound" selects, its index clamped into the catalogue.
    const FactorySound& currentSound() const;

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;

    // Requests and flags shared with the editor.
    std::atomic<int> padRequest{-1};
    std::atomic<int> activePad{-1};
    std::atomic<int> oneFingerOutOfScale{-1};
    std::array<std::atomic<uint64_t>, 2> heldNoteMask{};
    std::atomic<int> selectedProgression{-1};
    std::atomic<int> progressionStep{-1};
    std::atomic<int> stepProgression{-1};
    std::atomic<bool> startRequest{false};
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> progressionPlaying{false};

    // Progression player (audio).
    int playingProgression = -1;
    int nextStep = 0;
    double progressionTime = 0.0;
    NoteList progressionNotes;

    // Chord and note state (audio).
    int lastPad = -1;
    NoteList padChordNotes;
    NoteList oneFingerNotes;
    int oneFingerNote = -1;
    int lastKey = -1;
    int lastOctave = 0;
    bool lastMinor = false;
    std::array<int, 128> noteMap{};
    std::bitset<128> heldNotes;
    std::bitset<128> ignoredNotes;

    // Message-thread state of sounds, tables and presets.
    juce::SpinLock tableLock;
    std::array<std::shared_ptr<wt::Wavetable>, 3> oscTables;
    std::array<juce::String, 3> oscWaveKeys;
    juce::String presetName;
    std::atomic<int> appliedSound{-1};
    std::atomic<bool> loading{false};

    // Hosted instrument layers.
    std::array<std::atomic<bool>, 3> layerOn{};

    Engine* engine = nullptr;
    bool engineLayoutOk = false;

    // The voice ring the engine writes and the editor reads; the count is read with
    // std::atomic_ref.
    struct AlignedFree {
        void operator()(UiRingRecord* p) const { ::operator delete[](p, std::align_val_t{32}); }
    };
    std::unique_ptr<UiRingRecord[], AlignedFree> uiRing;
    alignas(std::atomic_ref<uint32_t>::required_alignment) uint32_t uiRingCount = 0;

    juce::Random random;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    void revoiceOnKeyChange();
    void takeStartAndStopRequests();
    void stopProgression();
    void runProgressionPlayer(int numSamples);
    void takePadRequest();
    void handleMidiEvent(const juce::MidiMessage& message);
    void renderUpTo(float* left, float* right, int target);

    CachedParameters cached;
    EngineParams blockSettings{};
    int renderPosition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zembrik2Processor)
};

} // namespace zembrik2
