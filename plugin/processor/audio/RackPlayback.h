#pragma once

#include "processor/audio/SwitchFade.h"
#include "processor/rack/Rack.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace zembrik2 {

// The audio thread's side of the rack: its copy of the effect order, the gains as they glide
// toward the rack's settings, which layers it locked and plays in the block being rendered,
// and the buffers the layers render into. Audio thread only, apart from prepare, which never
// runs beside a block. Within a block: lockLayers first, then driveLayers while the engine
// renders, then mixLayers, which lets go of every lock lockLayers took.
class RackPlayback {
public:
    RackPlayback() { layerGainSmoothed.fill(1.0f); }

    // Room for blocks of n samples; the next block takes "source" as it stands.
    void prepare(int n);

    // One try at the rack's lock; the previous copy stays while it is busy.
    void copyOrder(Rack& rack) { order.copyFrom(rack.rackLock, rack.rackOrder); }
    const AudioRackOrder& rackOrder() const { return order; }

    // Tries each instrument slot's lock once and keeps the locks of the slots that hold a
    // plug-in. A layer switched off since the last block renders once more, into a buffer
    // that is thrown away, so that its plug-in hears the note-offs.
    void lockLayers(Rack& rack, int numSamples, juce::AudioPlayHead* playHead);
    bool anyLayerOn() const { return anyOn; }
    // The narrowest bend range among the layers that play (0.5 for one that does not bend),
    // 0 when none plays.
    float hostedBendLimit(const Rack& rack) const;
    // Hands the voices to each layer that plays, at `offset` samples into the block.
    void driveLayers(Rack& rack, const VoiceSnapshots& voices, int offset);
    // Renders the layers that play, each at its gain, adds them into the output and unlocks
    // every slot lockLayers locked.
    void mixLayers(Rack& rack, float* left, float* right, int numSamples, juce::AudioPlayHead* playHead);

    // Takes "source" for the block (engineIsSource: the engine's own sound is heard): true
    // when the engine renders its sound in the block, which it also does while it fades out.
    // Its sound comes back `engineLatency` samples after it renders again, all at once: the
    // fade in starts there.
    bool engineSounds(bool engineIsSource, double rate, uint32_t engineLatency)
    {
        return sourceFade.follow(engineIsSource, rate, engineLatency);
    }
    // Fades the engine's output in or out after a move of "source" and scales it by its
    // gain, gliding toward the rack's setting. The layers play whatever "source" says.
    void applyEngineGain(const Rack& rack, float* left, float* right, int numSamples);

private:
    AudioRackOrder order;
    std::array<float, instrumentSlotCount> layerGainSmoothed{};
    float engineGainSmoothed = 1.0f;
    SwitchFade sourceFade;
    std::array<bool, instrumentSlotCount> layerWasOn{}; // the layer played in the last block

    // The block being rendered: the slots whose lock this block holds, the layers that play.
    std::array<bool, instrumentSlotCount> layerLocked{};
    std::array<bool, instrumentSlotCount> layerActive{};
    bool anyOn = false;

    juce::AudioBuffer<float> layerBuffer;
    // Renders a layer that was just switched off, so its plug-in receives the note-offs.
    juce::AudioBuffer<float> flushBuffer;
};

} // namespace zembrik2
