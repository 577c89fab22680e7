/*
 * Rack operations that the message and audio threads share. These are the audio thread's
 * non-blocking copy of the effect order, adding an instrument followed by its pitch-bend probe,
 * and listing the chain for the menu. Also here are refreshing what a save writes and summing
 * hosted latency. `rackEffects` holds `rackLock` across its whole loop, so `copyFrom` fails
 * meanwhile and the audio thread keeps its previous order.
 */
#include "processor/rack/Rack.h"

#include "processor/rack/PitchProbe.h"

#include <algorithm>
#include <mutex>

namespace zembrik2 {

void AudioRackOrder::copyFrom(SpinLock& rackLock, const std::vector<int>& rackOrder)
{
    // Busy lock: the audio thread never waits and just runs with the order it copied last time.
    if (!rackLock.try_lock())
        return;
    // An order longer than the nine-entry array loses its tail.
    count = static_cast<int>(std::min(rackOrder.size(), ids.size()));
    std::copy_n(rackOrder.begin(), count, ids.begin());
    rackLock.unlock();
}

void addSynthToSlot(InstrumentSlot& slot, juce::String& error, const PluginRef& ref, double rate, int block)
{
    error = {};
    // Reloading the same identifier does nothing: no new instance, no probe, and `error` stays
    // empty.
    if (slot.hasInstances() && slot.ref.identifier == ref.identifier)
        return;
    // A rate or block of 0 or below falls back to 48000 and 512.
    slot.load(error, ref, rate > 0.0 ? rate : 48000.0, block > 0 ? block : 512);
    if (error.isNotEmpty())
        return;
    juce::String report; // the glide help tells the player how the plug-in glides, not this report
    // The probe takes the instances out of the slot while it listens, and its report is dropped
    // here.
    probePitchBend(slot, report);
}

void rackEffects(std::vector<RackEntry>& out, SpinLock& rackLock, const std::vector<int>& rackOrder,
                 const FxSlots& fxSlots, const FxSwitches& fxOn, const BuiltinSwitches& builtinOn)
{
    static const char* const builtinNames[builtinEffectCount] = {"CHORUS", "DELAY", "REVERB"};
    out.clear();
    std::scoped_lock hold(rackLock);
    for (const int id : rackOrder) {
        // Ids 100–102 map to switch indices 0–2. Ids from 6 to 99 and negative ids are skipped, as
        // are hosted slots without a plug-in, while built-ins are always listed.
        if (id >= rackIdChorus && id <= rackIdReverb) {
            const auto index = static_cast<size_t>(id - rackIdChorus);
            out.push_back({id, builtinNames[index], builtinOn[index].load()});
        } else if (id >= 0 && id < fxSlotCount) {
            const auto& slot = fxSlots[static_cast<size_t>(id)];
            if (slot != nullptr && slot->hasInstance())
                out.push_back({id, slot->ref.name, fxOn[static_cast<size_t>(id)].load()});
        }
    }
}

namespace {

// Reads again what a save writes of each slot whose plug-in reported a change since it was
// last read, or of every slot.
void keepSlotStates(Rack& rack, bool reportedOnly)
{
    const auto keep = [reportedOnly](auto& slot) {
        // `exchange` runs first, so even a full refresh clears the pending report flag.
        if (slot->watch.stateChanged.exchange(false) || !reportedOnly)
            slot->keepSavedState();
    };
    std::for_each(rack.instrumentSlots.begin(), rack.instrumentSlots.end(), keep);
    std::for_each(rack.fxSlots.begin(), rack.fxSlots.end(), keep);
}

} // namespace

void keepSavedStates(Rack& rack)
{
    keepSlotStates(rack, false);
}

void keepReportedStates(Rack& rack)
{
    keepSlotStates(rack, true);
}

bool holdsPlugins(const Rack& rack)
{
    // This looks at the last saved copy, not the live instance, which lets it run off the message
    // thread.
    const auto holds = [](const auto& slot) { return slot->saved.get() != nullptr; };
    return std::any_of(rack.instrumentSlots.begin(), rack.instrumentSlots.end(), holds)
           || std::any_of(rack.fxSlots.begin(), rack.fxSlots.end(), holds);
}

int rackLatencySamples(const InstrumentSlots& instrumentSlots, const LayerSwitches& layerOn,
                       const FxSlots& fxSlots, const FxSwitches& fxOn)
{
    int instruments = 0;
    // Worked example: instruments at 64 and 128 samples with effects at 32 and 16 give 128 + 48 =
    // 176.
    for (size_t i = 0; i < instrumentSlots.size(); ++i)
        if (instrumentSlots[i] != nullptr && instrumentSlots[i]->hasInstances() && layerOn[i].load())
            instruments = std::max(instruments, instrumentSlots[i]->latencySamples());
    int effects = 0;
    for (size_t j = 0; j < fxSlots.size(); ++j)
        if (fxSlots[j] != nullptr && fxSlots[j]->hasInstance() && fxOn[j].load())
            effects += fxSlots[j]->latencySamples();
    return instruments + effects;
}

} // namespace zembrik2
