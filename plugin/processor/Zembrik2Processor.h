#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "zembrik_dsp.h"
#include "processor/CachedParameters.h"
#include "processor/EditorLink.h"
#include "processor/FactorySounds.h"
#include "processor/NoteList.h"
#include "processor/OscTables.h"
#include "processor/Readouts.h"
#include "processor/SoundLoad.h"
#include "processor/rack/DriveLog.h"
#include "processor/rack/Rack.h"

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zembrik2 {

// The instrument as hosts and the standalone wrapper see it. It owns the parameters, the
// engine and its effects, and every value the audio thread publishes for the editor.
// Members marked (audio) are touched only by the audio thread once processing has started;
// everything the editor reads while audio runs is atomic.
class Zembrik2Processor : public juce::AudioProcessor,
                          private juce::AudioProcessorValueTreeState::Listener,
                          private juce::AsyncUpdater {
public:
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
    // Hosts and validators expect every program to have a name.
    const juce::String getProgramName(int) override { return "Zembrik"; }
    void changeProgramName(int, const juce::String&) override {}
    // The parameter tree with the rack as its last child; a restore brings back the
    // parameters at once and the tables and the rack on the message thread. The standalone
    // program ignores restores.
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The rack menu's way to add an instrument: loads it into instrument slot 0 (unless it is
    // there already), probes its pitch bend, switches layer 0 on and makes it the sound
    // source. `error` is empty on success; a failed load changes nothing.
    void addSynthPlugin(juce::String& error, const PluginRef& ref);
    // Listens again to how the plug-in of instrument slot key - 300 (key 300 .. 302) follows
    // pitch bend, then recomputes the latency. `message` is the probe's report, or empty when
    // the key names no slot or the slot is empty. Message thread.
    void probePitchBend(juce::String& message, int key);
    // The effect chain in rack order, for the rack menu and the link jacks.
    void rackEffects(std::vector<RackEntry>& out);

    // Recomputes the latency (hosted layers and effects, engine, dynamics lookahead) and
    // tells the host when it changed.
    void updateLatency();

    // The factory sound that "sound" selects, its index clamped into the catalogue.
    const FactorySound& currentSound() const;
    // Every parameter's live value, looked up once at construction; read on any thread.
    const CachedParameters& parameterValues() const { return cached; }

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    std::function<void(int)> onPluginRemoved;

    // The requests and flags the editor and the audio thread pass each other.
    EditorLink link;
    // Meters, voice ring, scope and peaks the audio thread publishes for the editor.
    Readouts readouts;

    Engine* engine = nullptr;
    bool engineLayoutOk = false;

    // The oscillators' tables and their keys, installed by setOscWave.
    OscTables oscTables;

    Reverb* reverbFx = nullptr;
    juce::AudioBuffer<float> reverbBuffer;
    Chorus* chorusFx = nullptr;
    Delay* delayFx = nullptr;
    Dynamics* dynamicsFx = nullptr;
    // Written by prepareToPlay and by the audio thread's reset, read by updateLatency.
    std::atomic<int> lookaheadSamples{72};

    // The hosted-voice diagnostics, while ZEMBRIK_DEBUG_DRIVE asks for them.
    std::unique_ptr<DriveLog> driveLog;

    // The hosted instruments and effects, their switches and gains, the effect chain's order.
    Rack rack;
    std::array<float, instrumentSlotCount> layerGainSmoothed{}; // (audio)
    std::array<bool, instrumentSlotCount> layerWasOn{};         // (audio)
    float engineGainSmoothed = 1.0f; // (audio)
    AudioRackOrder audioRackOrder; // (audio)

    juce::AudioBuffer<float> layerBuffer;

    // Lets work posted to the message thread find out that the processor is gone.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    // Renders a layer that was just switched off, so its plug-in receives the note-offs.
    juce::AudioBuffer<float> flushBuffer;

    double tempo = 120.0; // beats per minute, the host's when it reports one

    // Progression player (audio).
    int playingProgression = -1;
    int nextStep = 0;
    double progressionTime = 0.0;
    NoteList progressionNotes;

    // Arpeggiator and song clocks (audio).
    double arpSyncPosition = 0.0;
    double arpFreePosition = 0.0;
    double beatPosition = 0.0;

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

    // The block's channel messages and the on-screen keyboard's notes (audio); room for a busy
    // block is reserved by prepareToPlay.
    juce::MidiBuffer blockMidi;
    static constexpr size_t reservedMidiBytes = 32768;

    float reverbAmount = 0.35f; // the smoothed reverb mix (audio)

    juce::Random random;

    // The preset's name, the factory sound applied last, and a load in progress.
    SoundLoad soundLoad;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    // A change of "sound" applies the sound's oscillators on the message thread.
    void parameterChanged(const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    void revoiceOnKeyChange();
    void takeStartAndStopRequests();
    void stopProgression();
    void runProgressionPlayer(int numSamples);
    void takePadRequest();
    void fillBlockSettings(int numSamples);
    bool isIdleCandidate(const juce::MidiBuffer& midi);
    void lockLayers(int numSamples);
    void mixLayers(float* left, float* right, int numSamples);
    float hostedBendLimit() const;
    // Copies the host's channel messages into blockMidi and merges in the on-screen keyboard's
    // notes, which lights the keys of incoming notes. Longer messages (system exclusive) play
    // nothing and stay behind: JUCE's merge would copy each of them onto the heap.
    void collectBlockMidi(const juce::MidiBuffer& midi, int numSamples);
    // Notes outside 0..127 are ignored.
    void handleMidiEvent(const juce::MidiMessage& message);
    void renderUpTo(float* left, float* right, int target);
    void copyEngineMeters();
    void applyEngineGain(float* left, float* right, int numSamples);
    void publishVoices(const float* left, const float* right, int numSamples);
    void runEffects(float* left, float* right, int numSamples);
    void runReverb(float* left, float* right, int numSamples);
    void guardAgainstNonFiniteOutput(float* left, float* right, int numSamples);
    void applyOutputGain(float* left, float* right, int numSamples);
    void publishOutput(const float* left, const float* right, int numSamples);
    void resetEffects();
    void updateCpuMeter(std::chrono::steady_clock::time_point start, int numSamples);

    // CPU meter and idle detector (audio).
    float smoothedLoad = 0.0f;
    float heldPeak = 0.0f;
    double peakHoldSeconds = 0.0;
    double busySeconds = 0.0;
    double audioSeconds = 0.0;
    double silentSeconds = 0.0;
    bool idleCandidate = false;

    // The instrument layers of the block being rendered (audio).
    std::array<bool, instrumentSlotCount> layerLocked{};
    std::array<bool, instrumentSlotCount> layerActive{};
    bool anyLayerOn = false;
    int blockLength = 0;

    double currentRate = 44100.0;
    float outputGain = 1.0f; // linear gain reached at the end of the previous block (audio)

    // The block being rendered (audio), with the parameters it reads.
    double blockSongPosition = 0.0;
    CachedParameters cached;
    EngineParams blockSettings{};
    int renderPosition = 0;

public:
    // Oscillator tables (message thread). setOscWave installs the table of key into
    // oscillator 0..2 and stores the key in the state; it returns false, changing nothing,
    // when no table can be had. reloadOscWaves re-installs the stored keys, "factory:SHAPES"
    // where one is missing or fails.
    bool setOscWave(int oscillator, const juce::String& key);
    void reloadOscWaves();

private:
    // Construction step: "factory:SHAPES" in every oscillator, then the selected sound's.
    void installStartingTables();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zembrik2Processor)
};

} // namespace zembrik2
