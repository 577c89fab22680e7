#pragma once

#include "processor/rack/FxSlot.h"
#include "processor/rack/InstrumentSlot.h"
#include "processor/rack/RackEntry.h"
#include "processor/rack/SpinLock.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace zembrik2 {

inline constexpr int instrumentSlotCount = 3;
inline constexpr int fxSlotCount = 6;
inline constexpr int builtinEffectCount = 3;
inline constexpr int rackOrderCapacity = 9;

using InstrumentSlots = std::array<std::unique_ptr<InstrumentSlot>, instrumentSlotCount>;
using FxSlots = std::array<std::unique_ptr<FxSlot>, fxSlotCount>;
using LayerSwitches = std::array<std::atomic<bool>, instrumentSlotCount>;
using FxSwitches = std::array<std::atomic<bool>, fxSlotCount>;
using BuiltinSwitches = std::array<std::atomic<bool>, builtinEffectCount>;

// The rack: the hosted instrument and effect slots, their switches and gains, and the order
// of the effect chain. The message thread (rack menu, state restore, the probe) alone loads
// and unloads slots and writes the switches, the gains and the order; the audio thread reads
// the switches and gains, uses a slot only while it holds the slot's lock, taken with one try
// per block, and copies the order when its one try at `rackLock` succeeds. `rackOrder`
// changes only under `rackLock`.
struct Rack {
    // Hosted instrument layers; slot key 300 + i.
    InstrumentSlots instrumentSlots;
    LayerSwitches layerOn{};
    std::array<std::atomic<float>, instrumentSlotCount> layerGain{};
    std::atomic<float> engineGain{1.0f}; // the built-in engine's own layer

    // Effect rack: ids 100 chorus, 101 delay, 102 reverb, 0..5 the hosted effect slots
    // (slot key j).
    FxSlots fxSlots;
    FxSwitches fxOn{};
    BuiltinSwitches builtinOn{};
    SpinLock rackLock;
    std::vector<int> rackOrder{rackIdChorus, rackIdDelay, rackIdReverb};

    // The latency the hosted plug-ins add (rackLatencySamples), as the message thread last
    // read it.
    std::atomic<int> hostedLatency{0};
};

// The audio thread's copy of the rack order.
struct AudioRackOrder {
    std::array<int, rackOrderCapacity> ids{};
    int count = 0;

    // One try at `rackLock`; when it is busy the previous copy stays.
    void copyFrom(SpinLock& rackLock, const std::vector<int>& rackOrder);
};

// The rack menu's way to add an instrument, up to what the processor does itself: loads
// `ref` into `slot` unless that plug-in is already there (the processor's rate and block
// size, 48000 and 512 when not above 0) and probes how it follows pitch bend. `error` is
// empty on success; when the load failed it says why, and the processor then leaves layers,
// "source" and the latency untouched. Otherwise it switches layer 0 on, selects the hosted
// source and recomputes the latency.
void addSynthToSlot(InstrumentSlot& slot, juce::String& error, const PluginRef& ref, double rate, int block);

// The effect chain in rack order for the rack menu and the link jacks: the built-in effects
// by name, the hosted effect slots that hold a plug-in by their plug-in's name.
// Message thread; takes `rackLock` while reading the order.
void rackEffects(std::vector<RackEntry>& out, SpinLock& rackLock, const std::vector<int>& rackOrder,
                 const FxSlots& fxSlots, const FxSwitches& fxOn, const BuiltinSwitches& builtinOn);

// Message thread. Reads again what a save writes of every slot (keepSavedStates), or of the
// slots whose plug-in reported a change since it was last read (keepReportedStates).
void keepSavedStates(Rack& rack);
void keepReportedStates(Rack& rack);

// True when some slot holds a plug-in, as the message thread last read the slots. Any thread
// but the audio thread.
bool holdsPlugins(const Rack& rack);

// The latency the rack adds: the largest among the loaded instruments whose layer is on, plus
// the sum over the loaded hosted effects that are on. Message thread (or prepareToPlay).
int rackLatencySamples(const InstrumentSlots& instrumentSlots, const LayerSwitches& layerOn,
                       const FxSlots& fxSlots, const FxSwitches& fxOn);

// Runs the effect chain in the order of `order`: the built-in effects that are on through
// `builtin(id, left, right, numSamples)`, the hosted effect slots that are on through
// FxSlot::process. Other ids are skipped. Audio thread.
template <typename BuiltinStage>
void runEffectChain(const AudioRackOrder& order, FxSlots& fxSlots, const FxSwitches& fxOn,
                    const BuiltinSwitches& builtinOn, float* left, float* right, int numSamples,
                    juce::AudioPlayHead* playHead, BuiltinStage&& builtin)
{
    for (int i = 0; i < order.count; ++i) {
        const int id = order.ids[static_cast<size_t>(i)];
        if (id >= rackIdChorus && id <= rackIdReverb) {
            if (builtinOn[static_cast<size_t>(id - rackIdChorus)].load())
                builtin(id, left, right, numSamples);
        } else if (id >= 0 && id < fxSlotCount) {
            auto& slot = fxSlots[static_cast<size_t>(id)];
            if (slot != nullptr && fxOn[static_cast<size_t>(id)].load())
                slot->process(left, right, numSamples, playHead);
        }
    }
}

} // namespace zembrik2
