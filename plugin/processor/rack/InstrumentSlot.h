#pragma once

#include "processor/rack/PluginRef.h"
#include "processor/rack/PluginWatch.h"
#include "processor/rack/SavedPlugin.h"
#include "processor/rack/SpinLock.h"
#include "processor/rack/VoiceMidi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zembrik2 {

class DriveLog;

using PluginInstances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

// One hosted-instrument layer. Zembrik's eight voices play it: in per-note mode one
// instance takes all voices on channels 2 to 9 with a pitch-bend stream each; in multi mode
// one instance per voice (up to eight) follows a channel-wide bend.
//
// Loading, unloading and re-configuring run on the message thread (or on a host's thread
// that holds the message manager's lock), which alone changes the instance list and so reads
// it without a lock. The audio thread reads the slot only while it holds `lock`, which it
// takes with a single try; everything it reads (instances, perNote, needsSetup, bends, range,
// the MIDI buffers, voices) changes only under the lock. The message thread holds the lock
// only to swap the list or change those fields, never while it calls a plug-in: a plug-in is
// prepared, probed or given a state while its list is out of the slot, and the layer is
// silent for those blocks. What a save writes of the slot is kept in `saved`, read again at
// the end of every change and whenever the plug-in reports one.
class InstrumentSlot {
public:
    InstrumentSlot();
    ~InstrumentSlot();

    // Message thread. Loads the plug-in that `ref` names (preferring an instrument in its
    // bundle), replacing the current one; `error` is empty on success, the reason otherwise,
    // and a failed load leaves the slot as it was. The slot then holds one instance in
    // per-note mode with `bends` false until the probe has run.
    void load(juce::String& error, const PluginRef& ref, double rate, int block,
              const juce::MemoryBlock& state = {});
    // Removes all instances; calls `onRemove` first, also when the slot is empty. They leave
    // the slot before anything else touches them, their listener included.
    void unload();
    // Re-prepares every instance for a new rate and block size (block at least 16).
    void prepare(double rate, int block);
    // Records how the plug-in follows pitch bend (range limited to 1 .. 96 semitones) and
    // rebuilds the instance list when the mode needs another number of instances.
    void setBendMode(bool perNote, float range);
    // The probe's verdict that the plug-in does not bend: one instance, `bends` false,
    // the range left as it is, all in one locked step so that no block sends set-up.
    void setNonBending();
    // Swaps in a new instance list (ownership passes to the slot); the old one is destroyed.
    // The watch is on the new instance 0 before the audio thread can reach it, and leaves the
    // old one only once that is out of the slot: JUCE tells a plug-in's listeners of the
    // parameters the audio thread's MIDI moves, reading their list without a lock.
    void setInstances(PluginInstances list, bool perNote);
    // Multi mode: copies instance 0's state to the others when it changed since the last copy.
    void syncInstanceStates();

    // Takes the instance list out of the slot, so that its plug-ins can be called while the
    // audio thread finds the slot empty; putInstancesBack returns it and restarts the voices.
    PluginInstances takeInstances();
    void putInstancesBack(PluginInstances list);

    // Instance 0's latency in samples (0 when empty or negative) and its state (left empty
    // when the slot is empty). The layer plays on meanwhile.
    int latencySamples() const;
    void readState(juce::MemoryBlock& state) const;

    bool hasInstances() const { return !instances.empty(); }

    // Message thread. Reads into `saved` what a save writes of the slot: nothing when it is
    // empty, else its reference, bend set-up, glide status and instance 0's state.
    void keepSavedState();

    // Audio thread, while holding `lock`.
    void driveVoices(const VoiceSnapshots& snapshot, int position);
    void render(float* left, float* right, int numSamples, juce::AudioPlayHead* playHead);
    void sendSetup(int position);
    void releaseVoices();

    // Audio thread and probe, under the lock: voices back to their initial state, MIDI
    // buffers emptied, set-up due before the next render.
    void resetVoices();

    // The 1-based MIDI channel and the `voiceMidi` buffer of voice i in the current mode.
    int voiceChannel(int voice) const;
    int voiceBuffer(int voice) const;

    std::function<void()> onRemove;
    // Where driveVoices reports its note-offs and note-ons while ZEMBRIK_DEBUG_DRIVE asks for
    // them; null otherwise.
    DriveLog* driveLog = nullptr;
    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription description;
    PluginRef ref;
    PluginInstances instances;
    SpinLock lock;
    bool perNote = true;
    bool needsSetup = true;
    bool bends = true;
    float range = 48.0f;
    PluginHost::Watch watch;
    LastSaved saved;
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::AudioBuffer<float> scratch;
    std::array<juce::MidiBuffer, rackVoiceCount> voiceMidi;
    juce::MidiBuffer blockMidi;
    juce::MemoryBlock lastState;
    double probeSeconds = 0.6;
    int glide = 0;
    std::array<VoiceMidiState, rackVoiceCount> voices;

private:
    void prepareInstance(juce::AudioPluginInstance& instance);
    // Room in the MIDI buffers for a block of `blockSize`; while the slot is empty.
    void reserveMidi();
    void rebuildInstances(bool perNote);
    void clearVoiceMidi();

    JUCE_DECLARE_NON_COPYABLE(InstrumentSlot)
};

} // namespace zembrik2
