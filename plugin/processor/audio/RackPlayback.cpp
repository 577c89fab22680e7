// The hosted instrument layers within one block: each slot's lock is tried once, the active
// layers are driven while the engine renders and mixed in afterwards.
#include "processor/audio/RackPlayback.h"

#include "processor/parameters/ParameterValues.h"
#include "processor/audio/SmoothedGain.h"

#include <algorithm>

namespace zembrik2 {

void RackPlayback::prepare(int n)
{
    // The next follow stands at the current source setting at once instead of fading toward it.
    sourceFade.restart();
    // Sized ahead of time; lockLayers and mixLayers only grow these buffers when a block is longer
    // than n.
    flushBuffer.setSize(2, n);
    layerBuffer.setSize(2, n);
}

void RackPlayback::lockLayers(Rack& rack, int numSamples, juce::AudioPlayHead* playHead)
{
    anyOn = false;
    for (size_t i = 0; i < rack.instrumentSlots.size(); ++i) {
        InstrumentSlot& slot = *rack.instrumentSlots[i];
        // One try per block. A busy slot sits out the block and leaves no lock to release.
        layerLocked[i] = slot.lock.try_lock();
        layerActive[i] = false;
        if (!layerLocked[i])
            continue;
        // An empty slot is unlocked at once and neither plays nor flushes. Its layerWasOn keeps
        // the value from the last block in which it was locked.
        if (!slot.hasInstances()) {
            slot.lock.unlock();
            layerLocked[i] = false;
            continue;
        }
        layerActive[i] = rack.layerOn[i].load();
        if (!layerActive[i] && layerWasOn[i]) {
            // The layer was switched off: its plug-in still has to hear the note-offs.
            slot.releaseVoices();
            // Grown only when the block is longer than the buffer, asking JUCE to avoid
            // reallocating where it can.
            if (flushBuffer.getNumSamples() < numSamples)
                flushBuffer.setSize(2, numSamples, false, false, true);
            flushBuffer.clear();
            // The rendered audio is thrown away; only the plug-in's receipt of the note-offs
            // matters.
            slot.render(flushBuffer.getWritePointer(0), flushBuffer.getWritePointer(1), numSamples, playHead);
        }
        layerWasOn[i] = layerActive[i];
        anyOn = anyOn || layerActive[i];
    }
}

float RackPlayback::hostedBendLimit(const Rack& rack) const
{
    float limit = 0.0f;
    for (size_t i = 0; i < rack.instrumentSlots.size(); ++i) {
        if (!layerActive[i])
            continue;
        const InstrumentSlot& slot = *rack.instrumentSlots[i];
        // A layer that does not bend, or whose range is below 0.5, counts as 0.5.
        const float layerLimit = slot.bends ? std::max(slot.range, 0.5f) : 0.5f;
        // Keeps the smallest limit, replacing it while it is still 0 or when this layer's limit is
        // smaller. For example, layers with ranges 2, 12 and 0.5 give 0.5.
        if (!(limit > 0.0f && limit <= layerLimit))
            limit = layerLimit;
    }
    return limit;
}

void RackPlayback::driveLayers(Rack& rack, const VoiceSnapshots& voices, int offset)
{
    for (size_t i = 0; i < rack.instrumentSlots.size(); ++i)
        if (layerActive[i])
            rack.instrumentSlots[i]->driveVoices(voices, offset);
}

void RackPlayback::mixLayers(Rack& rack, float* left, float* right, int numSamples, juce::AudioPlayHead* playHead)
{
    for (size_t i = 0; i < rack.instrumentSlots.size(); ++i) {
        if (layerActive[i]) {
            if (layerBuffer.getNumSamples() < numSamples)
                layerBuffer.setSize(2, numSamples, false, false, true);
            layerBuffer.clear();
            float* layerLeft = layerBuffer.getWritePointer(0);
            float* layerRight = layerBuffer.getWritePointer(1);
            rack.instrumentSlots[i]->render(layerLeft, layerRight, numSamples, playHead);
            // Each layer glides toward its own gain from the rack before it is added into the
            // output.
            applySmoothedGain(layerLeft, layerRight, numSamples, finiteOr(rack.layerGain[i].load(), 1.0f),
                              layerGainSmoothed[i]);
            juce::FloatVectorOperations::add(left, layerLeft, numSamples);
            juce::FloatVectorOperations::add(right, layerRight, numSamples);
        }
        // Runs for every slot whether it played or not, so every lock taken in lockLayers is
        // released by the end of the block.
        if (layerLocked[i]) {
            rack.instrumentSlots[i]->lock.unlock();
            layerLocked[i] = false;
        }
    }
}

void RackPlayback::applyEngineGain(const Rack& rack, float* left, float* right, int numSamples)
{
    // Faded out, the engine is silent: its output stage may still let out the last of what it
    // held when its voices stopped sounding.
    applyFade(sourceFade, left, right, numSamples);
    // The fade is applied first, then the gain.
    applySmoothedGain(left, right, numSamples, finiteOr(rack.engineGain.load(), 1.0f), engineGainSmoothed);
}

} // namespace zembrik2
