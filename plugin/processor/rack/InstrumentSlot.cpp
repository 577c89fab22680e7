/*
 * Manages the hosted-instrument layer's instance list across loads, re-prepares and bend-mode
 * changes. Each change takes the list out under the spin lock, calls the plug-ins while the audio
 * thread finds the slot empty, and then swaps the list back; each swap back resets the voices, so
 * that set-up is due again. A load starts with one instance in per-note mode. The probe's verdict
 * then calls setBendMode or setNonBending, which may rebuild the list into one instance per voice,
 * each given instance 0's state. keepSavedState runs at the end of each change.
 */
#include "processor/rack/InstrumentSlot.h"

#include "processor/rack/PluginLoading.h"

#include <algorithm>
#include <mutex>

namespace zembrik2 {

namespace {

// Room for the most one host block can bring, so that the audio thread never grows a MIDI
// buffer: per piece a note-off, a note-on and a bend for every voice (9 bytes each in a
// MidiBuffer), and the set-up messages.
size_t voiceMidiReserveBytes(int blockSize)
{
    // pieces counts the drive pieces in a block plus two spare. Each piece and voice can take
    // three messages of 9 bytes, with 1024 bytes more for set-up and a floor of 4096.
    const int pieces = blockSize / rackDrivePiece + 2;
    return static_cast<size_t>(std::max(4096, pieces * rackVoiceCount * 3 * 9 + 1024));
}

float limitRange(float range)
{
    // Examples: 0.5 or NaN gives 1, 48 stays 48, and 200 gives 96.
    if (!(range >= 1.0f)) // also catches NaN
        return 1.0f;
    return std::min(range, 96.0f);
}

} // namespace

InstrumentSlot::InstrumentSlot()
{
    addRackFormats(formatManager);
}

InstrumentSlot::~InstrumentSlot()
{
    onRemove = nullptr;
    unload();
}

void InstrumentSlot::load(juce::String& error, const PluginRef& newRef, double rate, int block,
                          const juce::MemoryBlock& state)
{
    // true prefers an instrument in the bundle.
    const auto found = findPluginDescription(formatManager, newRef, true);
    auto instance = createPlugin(formatManager, error, found, rate, block);
    if (error.isNotEmpty())
        return;

    // unload clears `ref` and calls onRemove, so the new description and reference are set after
    // it.
    unload();
    description = found;
    ref = newRef;
    sampleRate = rate;
    blockSize = std::max(minimumBlockSize, block);
    // The reserve is made while the slot is empty, after unload.
    reserveMidi();
    if (state.getSize() > 0)
        instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    prepareInstance(*instance);
    {
        std::scoped_lock hold(lock);
        // Cleared under the lock, so that no block sends bend set-up before the probe has decided.
        bends = false;
    }
    glide = 0;
    PluginInstances list;
    list.push_back(std::move(instance));
    setInstances(std::move(list), true);
}

void InstrumentSlot::unload()
{
    if (onRemove)
        onRemove();
    PluginInstances old = takeInstances();
    // Only instance 0 carries the watch, as setInstances adds it there alone.
    if (!old.empty())
        old.front()->removeListener(&watch);
    for (auto& instance : old)
        instance->releaseResources();
    ref = {};
    old.clear();
    keepSavedState();
}

void InstrumentSlot::prepareInstance(juce::AudioPluginInstance& instance)
{
    // All buses are enabled, with at least two output channels, so that render always has a right
    // channel to read.
    instance.enableAllBuses();
    instance.setPlayConfigDetails(instance.getTotalNumInputChannels(),
                                  std::max(2, instance.getTotalNumOutputChannels()), sampleRate,
                                  blockSize);
    instance.setRateAndBufferSizeDetails(sampleRate, blockSize);
    instance.prepareToPlay(sampleRate, blockSize);
    // The scratch buffer is shared by all instances, so it is grown for each one in turn.
    growToFit(scratch, instance, blockSize);
}

void InstrumentSlot::prepare(double rate, int block)
{
    // Out of the slot while they are prepared: the audio thread renders nothing of them.
    PluginInstances list = takeInstances();
    sampleRate = rate;
    blockSize = std::max(minimumBlockSize, block);
    reserveMidi();

    for (auto& instance : list) {
        // A hosted instance that is still active ignores a new prepare.
        instance->releaseResources();
        prepareInstance(*instance);
    }
    putInstancesBack(std::move(list));
}

void InstrumentSlot::reserveMidi()
{
    for (auto& buffer : voiceMidi)
        buffer.ensureSize(voiceMidiReserveBytes(blockSize));
    blockMidi.ensureSize(voiceMidiReserveBytes(blockSize));
}

PluginInstances InstrumentSlot::takeInstances()
{
    PluginInstances list;
    std::scoped_lock hold(lock);
    // Swapped under the lock; the slot's own list is left empty.
    list.swap(instances);
    return list;
}

void InstrumentSlot::putInstancesBack(PluginInstances list)
{
    std::scoped_lock hold(lock);
    instances.swap(list);
    resetVoices();
}

void InstrumentSlot::clearVoiceMidi()
{
    for (auto& buffer : voiceMidi)
        buffer.clear();
}

void InstrumentSlot::resetVoices()
{
    // Voices are forgotten without note-offs.
    voices.fill(VoiceMidiState{});
    clearVoiceMidi();
    needsSetup = true;
}

void InstrumentSlot::setInstances(PluginInstances list, bool newPerNote)
{
    if (!list.empty())
        list.front()->addListener(&watch);
    {
        std::scoped_lock hold(lock);
        instances.swap(list);
        perNote = newPerNote;
        resetVoices();
        // Reset so that the next syncInstanceStates copies the state even if it is unchanged.
        lastState.reset();
    }
    if (!list.empty())
        list.front()->removeListener(&watch);
    // The old instances are destroyed outside the lock, after their watch has been removed.
    list.clear();
    keepSavedState();
}

void InstrumentSlot::setBendMode(bool newPerNote, float newRange)
{
    {
        std::scoped_lock hold(lock);
        bends = true;
        range = limitRange(newRange);
        // An empty slot only records the mode, for the next list.
        if (instances.empty()) {
            perNote = newPerNote;
            return;
        }
    }
    // A full multi list staying in multi mode keeps its instances. It forces a state copy and
    // marks set-up due, so the new range's RPN goes out at the next render.
    if (instances.size() == rackVoiceCount && !newPerNote && !perNote) {
        lastState.reset();
        syncInstanceStates();
        {
            std::scoped_lock hold(lock);
            needsSetup = true;
        }
        keepSavedState();
        return;
    }
    // Any other change rebuilds: per-note to multi creates instances, and multi to per-note drops
    // to one.
    rebuildInstances(newPerNote);
}

void InstrumentSlot::setNonBending()
{
    {
        std::scoped_lock hold(lock);
        bends = false;
        // The voices are reset in the same locked step as `bends`, so no pending set-up reaches a
        // non-bending plug-in.
        resetVoices();
        if (instances.empty()) {
            perNote = true;
            return;
        }
    }
    rebuildInstances(true);
}

void InstrumentSlot::rebuildInstances(bool newPerNote)
{
    PluginInstances list = takeInstances();
    if (list.empty())
        return;
    list.resize(1); // keeps instance 0, destroys the others

    // Multi mode gives each new instance instance 0's state. Instances that fail to be created are
    // skipped, so the list can be shorter than rackVoiceCount, and the next setBendMode then
    // rebuilds again.
    if (!newPerNote) {
        juce::MemoryBlock state;
        list.front()->getStateInformation(state);
        for (int i = 1; i < rackVoiceCount; ++i) {
            juce::String error; // an instance that cannot be made is left out without a word
            auto extra = createPlugin(formatManager, error, description, sampleRate, blockSize);
            if (error.isNotEmpty())
                continue;
            if (state.getSize() > 0)
                extra->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            prepareInstance(*extra);
            list.push_back(std::move(extra));
        }
    }
    setInstances(std::move(list), newPerNote);
}

void InstrumentSlot::syncInstanceStates()
{
    // Per-note mode and single-instance lists have nothing to copy.
    if (perNote || instances.size() < 2)
        return;
    juce::MemoryBlock state;
    readState(state); // while the layer plays on
    // An unchanged state releases no voices and touches no instance.
    if (state == lastState)
        return;
    lastState = state;

    // The sounding voices are let go and the instances taken out of the slot while they are
    // given the state; the layer starts its notes again once they are back.
    PluginInstances list;
    {
        std::scoped_lock hold(lock);
        releaseVoices();
        list.swap(instances);
    }
    // Instance 0 already holds this state; only the others receive it.
    for (size_t i = 1; i < list.size(); ++i)
        list[i]->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    std::scoped_lock hold(lock);
    instances.swap(list);
}

int InstrumentSlot::latencySamples() const
{
    return instances.empty() ? 0 : std::max(0, instances.front()->getLatencySamples());
}

void InstrumentSlot::readState(juce::MemoryBlock& state) const
{
    // Emptied first, so an empty slot leaves `state` empty.
    state.reset();
    if (!instances.empty())
        instances.front()->getStateInformation(state);
}

void InstrumentSlot::keepSavedState()
{
    if (instances.empty()) {
        saved.set(nullptr);
        return;
    }
    auto kept = readSavedPlugin(ref, *instances.front());
    // Besides the reference and instance 0's state, the saved record carries the bend set-up and
    // glide status.
    kept->perNote = perNote;
    kept->bends = bends;
    kept->range = range;
    kept->glide = glide;
    saved.set(std::move(kept));
}

} // namespace zembrik2
