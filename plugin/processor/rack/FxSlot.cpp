/*
 * Hosts one effect plug-in on the rack's stereo signal. load builds and prepares the new instance
 * outside the slot, unloads the old one, then moves the new one in under the spin lock.
 * prepareToPlay takes the instance out, re-prepares it and puts it back. process takes the lock
 * with a single try and runs processLocked, which feeds the block through the scratch buffer in
 * chunks. Every load and unload ends with keepSavedState, so that `saved` follows the slot.
 */
#include "processor/rack/FxSlot.h"

#include "processor/rack/PluginLoading.h"

#include <algorithm>
#include <mutex>

namespace zembrik2 {

namespace {

// Room reserved in the effect's MIDI buffer at every prepare, so that it is sized before the audio
// thread hands it to processBlock.
constexpr size_t effectMidiReserveBytes = 256;

} // namespace

FxSlot::FxSlot()
{
    addRackFormats(formatManager);
}

FxSlot::~FxSlot()
{
    // Cleared first, so that the destructor's unload, which calls onRemove for a loaded slot,
    // calls no callback.
    onRemove = nullptr;
    unload();
}

void FxSlot::load(juce::String& error, const PluginRef& newRef, double rate, int block,
                  const juce::MemoryBlock& state)
{
    // false prefers an effect in the bundle. A failed lookup or creation returns below before
    // anything of the slot changes, so the old plug-in keeps playing.
    const auto found = findPluginDescription(formatManager, newRef, false);
    auto created = createPlugin(formatManager, error, found, rate, block);
    if (error.isNotEmpty())
        return;

    // Stored before prepare, which reads sampleRate and blockSize.
    sampleRate = rate;
    blockSize = std::max(minimumBlockSize, block);
    // The state goes in before prepareToPlay.
    if (state.getSize() > 0)
        created->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    prepare(*created);
    // unload clears `ref`, so the new reference is set after it.
    unload();
    ref = newRef;
    // The listener is added while the new instance is not yet reachable by the audio thread.
    created->addListener(&watch);
    {
        std::scoped_lock hold(lock);
        // scratch is grown under the lock because processLocked writes into it.
        growToFit(scratch, *created, blockSize);
        instance = std::move(created);
    }
    keepSavedState();
}

void FxSlot::unload()
{
    if (instance == nullptr)
        return;
    if (onRemove)
        onRemove();
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        std::scoped_lock hold(lock);
        // Once the instance is out of the slot, the audio thread cannot be inside processBlock, so
        // the listener can go and resources can be released.
        old = std::move(instance);
    }
    old->removeListener(&watch);
    old->releaseResources();
    ref = {};
    old.reset();
    keepSavedState();
}

void FxSlot::prepare(juce::AudioPluginInstance& plugin)
{
    auto layout = plugin.getBusesLayout();
    if (!layout.inputBuses.isEmpty())
        layout.inputBuses.getReference(0) = juce::AudioChannelSet::stereo();
    if (!layout.outputBuses.isEmpty())
        layout.outputBuses.getReference(0) = juce::AudioChannelSet::stereo();
    // Only bus 0 of each side is set to stereo; other buses keep their layout.
    plugin.setBusesLayout(layout); // a refused layout leaves the plug-in in its own
    plugin.setRateAndBufferSizeDetails(sampleRate, blockSize);
    plugin.prepareToPlay(sampleRate, blockSize);
    midi.ensureSize(effectMidiReserveBytes);
}

void FxSlot::prepareToPlay(double rate, int block)
{
    // Out of the slot while it is prepared: the audio thread passes the signal meanwhile.
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    {
        std::scoped_lock hold(lock);
        // Taken out first, so the audio thread passes the signal while the plug-in is re-prepared.
        plugin = std::move(instance);
    }
    // Stored for an empty slot too, so that it is ready for the next prepare.
    sampleRate = rate;
    blockSize = std::max(minimumBlockSize, block);
    if (plugin == nullptr)
        return;
    // A hosted instance that is still active ignores a new prepare.
    plugin->releaseResources();
    prepare(*plugin);
    growToFit(scratch, *plugin, blockSize);
    std::scoped_lock hold(lock);
    instance = std::move(plugin);
}

int FxSlot::latencySamples() const
{
    return instance == nullptr ? 0 : std::max(0, instance->getLatencySamples());
}

void FxSlot::keepSavedState()
{
    saved.set(instance != nullptr ? readSavedPlugin(ref, *instance) : nullptr);
}

void FxSlot::process(float* left, float* right, int numSamples, juce::AudioPlayHead* playHead)
{
    // A busy lock means the message thread is swapping the instance; the block passes dry instead
    // of waiting.
    if (!lock.try_lock())
        return;
    if (instance != nullptr)
        processLocked(left, right, numSamples, playHead);
    lock.unlock();
}

void FxSlot::processLocked(float* left, float* right, int numSamples, juce::AudioPlayHead* playHead)
{
    instance->setPlayHead(playHead);
    const int ins = instance->getTotalNumInputChannels();
    const int outs = instance->getTotalNumOutputChannels();
    const int channels = channelsFor(*instance);
    growToFit(scratch, *instance, blockSize); // grown when the plug-in was loaded or prepared already

    // Example: 1000 samples with blockSize 512 run as chunks of 512 and 488.
    for (int start = 0; start < numSamples; start += blockSize) {
        const int count = std::min(numSamples - start, blockSize);
        // Cleared every chunk, so that whatever the plug-in left in the buffer is not fed back
        // into it.
        midi.clear();
        juce::AudioBuffer<float> view(scratch.getArrayOfWritePointers(), channels, count);
        // Cleared so that channels beyond the copied inputs start silent; with no inputs the
        // plug-in gets silence.
        view.clear();
        if (ins >= 2) {
            view.copyFrom(0, 0, left + start, count);
            view.copyFrom(1, 0, right + start, count);
        } else if (ins == 1) {
            // A mono input gets the average of both sides: 0.5 L + 0.5 R.
            view.copyFrom(0, 0, left + start, count, 0.5f);
            view.addFrom(0, 0, right + start, count, 0.5f);
        }
        instance->processBlock(view, midi);
        // With no outputs the dry signal is left as it is; a single output is copied to both
        // sides.
        if (outs >= 1) {
            juce::FloatVectorOperations::copy(left + start, view.getReadPointer(0), count);
            juce::FloatVectorOperations::copy(right + start, view.getReadPointer(outs >= 2 ? 1 : 0),
                                              count);
        }
    }
}

} // namespace zembrik2
