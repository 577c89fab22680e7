#pragma once

#include "processor/rack/PluginRef.h"
#include "processor/rack/PluginWatch.h"
#include "processor/rack/SavedPlugin.h"
#include "processor/rack/SpinLock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace zembrik2 {

// One hosted effect in the rack. Loading, unloading and preparing run on the message thread
// (or on a host's thread that holds the message manager's lock), which alone changes
// `instance` and so reads it without a lock. The audio thread uses the instance only while
// holding `lock`, taken with a single try; the message thread holds the lock only to put the
// instance in or take it out, never while it calls the plug-in, and changes the plug-in's
// listeners only while it is out of the slot. What a save writes of the slot is kept in
// `saved`, read again at every load and unload and whenever the plug-in reports a change.
class FxSlot {
public:
    FxSlot();
    ~FxSlot();

    // Message thread. Loads the plug-in that `ref` names (preferring an effect in its bundle),
    // replacing the current one; `error` is empty on success, the reason otherwise, and a
    // failed load leaves the slot as it was.
    void load(juce::String& error, const PluginRef& ref, double rate, int block,
              const juce::MemoryBlock& state = {});
    // Removes the plug-in; an empty slot calls nothing.
    void unload();
    // Configures stereo buses where it has them and prepares the instance for the slot's
    // rate and block size.
    void prepare(juce::AudioPluginInstance& instance);
    // The host's new rate and block size (block at least 16); re-prepares a loaded plug-in,
    // taken out of the slot meanwhile.
    void prepareToPlay(double rate, int block);

    // The latency in samples (0 when empty or negative).
    int latencySamples() const;

    bool hasInstance() const { return instance != nullptr; }

    // Message thread. Reads into `saved` what a save writes of the slot: nothing when it is
    // empty, else its reference and the plug-in's state.
    void keepSavedState();

    // Audio thread. Runs the effect over the stereo block in place, in chunks of at most
    // the slot's block size. One try at the lock: a busy or empty slot passes the signal.
    void process(float* left, float* right, int numSamples, juce::AudioPlayHead* playHead);

    std::function<void()> onRemove;
    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    PluginRef ref;
    SpinLock lock;
    PluginHost::StateWatch watch;
    LastSaved saved;
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;

private:
    void processLocked(float* left, float* right, int numSamples, juce::AudioPlayHead* playHead);

    JUCE_DECLARE_NON_COPYABLE(FxSlot)
};

} // namespace zembrik2
