#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "zembrik_dsp.h"
#include "processor/audio/BuiltinEffects.h"
#include "processor/parameters/CachedParameters.h"
#include "processor/chords/ChordLogic.h"
#include "processor/chords/ChordState.h"
#include "processor/audio/CpuMeter.h"
#include "processor/EditorLink.h"
#include "processor/sounds/FactorySounds.h"
#include "processor/audio/IdleSleep.h"
#include "processor/OscTables.h"
#include "processor/Readouts.h"
#include "processor/audio/RackPlayback.h"
#include "processor/audio/SongClocks.h"
#include "processor/sounds/SoundLoad.h"
#include "processor/parameters/ParameterTree.h"
#include "processor/rack/DriveLog.h"
#include "processor/rack/Rack.h"
#include "processor/rack/ReportedStates.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zembrik2 {

// The instrument as hosts and the standalone wrapper see it. It owns the parameters, the
// engine and its effects, and every value the audio thread publishes for the editor. Its
// state lies in parts, each saying which thread writes it and how the threads meet there:
// the audio thread never waits for another (atomics, or one try at a spin lock), and
// prepareToPlay never runs beside a block.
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
    // program ignores restores. Any thread: with hosted plug-ins loaded, a save from another
    // thread than the message thread writes them as the message thread last read them.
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
    // tells the host when it changed. Any thread but the audio thread; the hosted plug-ins'
    // part is read again only where runsAsMessageThread().
    void updateLatency();

    // The factory sound that "sound" selects, its index clamped into the catalogue.
    const FactorySound& currentSound() const;
    // Every parameter's live value, looked up once at construction; read on any thread.
    const CachedParameters& parameterValues() const { return cached; }

    // What the chord sources play through; the audio thread's, reached by tests between blocks.
    ChordPlayer chordPlayer() { return {engine, chords, link, cached}; }

    ParameterTree parameters;
    // The on-screen keyboard plays into it on the message thread; the audio thread merges it
    // into the block's MIDI, under the keyboard state's own lock.
    juce::MidiKeyboardState keyboardState;
    // Set and cleared by the editor; called on the message thread when a slot removes its
    // plug-in, with the slot's key.
    std::function<void(int)> onPluginRemoved;

    // The requests and flags the editor and the audio thread pass each other.
    EditorLink link;
    // Meters, voice ring, scope and peaks the audio thread publishes for the editor.
    Readouts readouts;

    // The engine, rendered by the audio thread only while the library's structure sizes match
    // this side's. The message thread installs tables into it through the engine's own lock.
    Engine* engine = nullptr;
    bool engineLayoutOk = false;

    // The oscillators' tables and their keys, installed by setOscWave.
    OscTables oscTables;

    // The built-in chorus, delay, reverb and dynamics stage.
    BuiltinEffects effects;

    // The hosted-voice diagnostics, while ZEMBRIK_DEBUG_DRIVE asks for them.
    std::unique_ptr<DriveLog> driveLog;

    // The hosted instruments and effects, their switches and gains, the effect chain's order,
    // and what a save writes of their plug-ins, read again when one reports a change.
    Rack rack;
    ReportedStates reportedStates{rack};

    // Lets work posted to the message thread find out that the processor is gone.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    // The audio thread's chord and progression state and its clocks.
    ChordState chords;
    SongClocks clocks;

    // selectRandomProgression's draws (message thread).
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
    // Nothing to play in this block: no notes, chords, progression or hosted plug-ins, and a
    // silent engine.
    bool hasNothingToPlay(const juce::MidiBuffer& midi);
    // Copies the host's channel messages into blockMidi and merges in the on-screen keyboard's
    // notes, which lights the keys of incoming notes. Longer messages (system exclusive) play
    // nothing and stay behind: JUCE's merge would copy each of them onto the heap.
    void collectBlockMidi(const juce::MidiBuffer& midi, int numSamples);
    // Notes outside 0..127 are ignored.
    void handleMidiEvent(const juce::MidiMessage& message);
    void renderUpTo(float* left, float* right, int target);
    void copyEngineMeters();
    void publishVoices(const float* left, const float* right, int numSamples);
    void runEffects(float* left, float* right, int numSamples);
    void runReverb(float* left, float* right, int numSamples);
    void guardAgainstNonFiniteOutput(float* left, float* right, int numSamples);
    void applyOutputGain(float* left, float* right, int numSamples);
    void publishOutput(const float* left, const float* right, int numSamples);
    void updateCpuMeter(std::chrono::steady_clock::time_point start, int numSamples);

    // The audio thread's own parts: its side of the rack, its CPU meter and its idle sleep.
    RackPlayback rackPlayback;
    CpuMeter cpuMeter;
    IdleSleep idleSleep;

    // The block being rendered (audio): the block's channel messages and the on-screen
    // keyboard's notes, with room for a busy block reserved by prepareToPlay; its settings and
    // the parameters it reads; how far it is rendered.
    juce::MidiBuffer blockMidi;
    static constexpr size_t reservedMidiBytes = 32768;
    int blockLength = 0;
    double blockSongPosition = 0.0;
    CachedParameters cached;
    EngineParams blockSettings{};
    int renderPosition = 0;

    double currentRate = 44100.0; // set by prepareToPlay
    float outputGain = 1.0f; // linear gain reached at the end of the previous block (audio)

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
