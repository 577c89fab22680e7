// The hosted instrument layers within one block: each slot's lock is tried once, the active
// layers are driven while the engine renders and mixed in afterwards.
#include "processor/ParameterValues.h"
#include "processor/SmoothedGain.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>

namespace zembrik2 {

namespace {

// A slot being changed right now counts as holding a plug-in.
template <typename Slot, typename HasPlugin>
bool holdsPlugin(Slot& slot, HasPlugin hasPlugin)
{
    // A failed try_lock means another thread is changing the slot, so the answer is true at once
    // instead of waiting for the lock.
    if (!slot.lock.try_lock())
        return true;
    const bool holds = hasPlugin(slot);
    slot.lock.unlock();
    return holds;
}

} // namespace

// True only when nothing can sound this block: no MIDI, progression, pad, pad request, one-finger
// note or held note, no slot holding a plug-in or being changed, and a silent engine.
bool Zembrik2Processor::isIdleCandidate(const juce::MidiBuffer& midi)
{
    if (!(midi.isEmpty() && playingProgression < 0 && lastPad == -1 && link.padRequest.load() == -1
          && oneFingerNote == -1 && heldNotes.none()))
        return false;
    for (auto& slot : rack.instrumentSlots)
        if (holdsPlugin(*slot, [](InstrumentSlot& s) { return s.hasInstances(); }))
            return false;
    for (auto& slot : rack.fxSlots)
        if (holdsPlugin(*slot, [](FxSlot& s) { return s.hasInstance(); }))
            return false;
    return engine_is_silent(engine);
}

void Zembrik2Processor::lockLayers(int numSamples)
{
    // Every slot locked here stays locked through the engine render until mixLayers unlocks it, so
    // mixLayers must run later in the same block.
    anyLayerOn = false;
    for (size_t i = 0; i < rack.instrumentSlots.size(); ++i) {
        InstrumentSlot& slot = *rack.instrumentSlots[i];
        layerLocked[i] = slot.lock.try_lock();
        layerActive[i] = false;
        if (!layerLocked[i])
            continue;
        // An empty slot is unlocked at once and never counts as active.
        if (!slot.hasInstances()) {
            slot.lock.unlock();
            layerLocked[i] = false;
            continue;
        }
        layerActive[i] = rack.layerOn[i].load();
        // The plug-in is run once after releaseVoices so it processes the releases; what it
        // renders into flushBuffer is discarded.
        if (!layerActive[i] && layerWasOn[i]) {
            // The layer was switched off: its plug-in still has to hear the note-offs.
            slot.releaseVoices();
            // The buffer only grows: setSize with avoidReallocating keeps a larger buffer, and
            // clear() wipes what the last block left in it.
            if (flushBuffer.getNumSamples() < numSamples)
                flushBuffer.setSize(2, numSamples, false, false, true);
            flushBuffer.clear();
            slot.render(flushBuffer.getWritePointer(0), flushBuffer.getWritePointer(1), numSamples, getPlayHead());
        }
        layerWasOn[i] = layerActive[i];
        anyLayerOn = anyLayerOn || layerActive[i];
    }
}

// Gives the smallest limit among active layers, each at least 0.5, with 0.5 for a layer that does
// not bend. For example, ranges 12 and 2 give 2, and no active layer gives 0.
float Zembrik2Processor::hostedBendLimit() const
{
    float limit = 0.0f;
    for (size_t i = 0; i < rack.instrumentSlots.size(); ++i) {
        if (!layerActive[i])
            continue;
        const InstrumentSlot& slot = *rack.instrumentSlots[i];
        const float layerLimit = slot.bends ? std::max(slot.range, 0.5f) : 0.5f;
        // Replaces the limit at the first active layer, while limit is still 0, or when this
        // layer's limit is smaller.
        if (!(limit > 0.0f && limit <= layerLimit))
            limit = layerLimit;
    }
    return limit;
}

void Zembrik2Processor::mixLayers(float* left, float* right, int numSamples)
{
    for (size_t i = 0; i < rack.instrumentSlots.size(); ++i) {
        if (layerActive[i]) {
            if (layerBuffer.getNumSamples() < numSamples)
                layerBuffer.setSize(2, numSamples, false, false, true);
            layerBuffer.clear();
            float* layerLeft = layerBuffer.getWritePointer(0);
            float* layerRight = layerBuffer.getWritePointer(1);
            rack.instrumentSlots[i]->render(layerLeft, layerRight, numSamples, getPlayHead());
            // Each layer keeps its own smoothed gain, so a gain change glides over hundreds of
            // samples instead of jumping; a non-finite gain reads as 1.
            applySmoothedGain(layerLeft, layerRight, numSamples, finiteOr(rack.layerGain[i].load(), 1.0f),
                              layerGainSmoothed[i]);
            juce::FloatVectorOperations::add(left, layerLeft, numSamples);
            juce::FloatVectorOperations::add(right, layerRight, numSamples);
        }
        // Unlocks every slot that lockLayers locked, active or not, so a slot whose layer is off
        // but holds a plug-in is released here too.
        if (layerLocked[i]) {
            rack.instrumentSlots[i]->lock.unlock();
            layerLocked[i] = false;
        }
    }
}

} // namespace zembrik2
