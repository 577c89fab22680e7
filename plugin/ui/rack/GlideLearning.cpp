#include "ui/rack/GlideLearning.h"

#include "processor/rack/PitchProbe.h"
#include "ui/rack/SynthIsSource.h"

#include <mutex>

namespace zembrik2ui {
namespace {

// A hosted synth that made no sound is probed again every fourth half second, eight times.
constexpr int maxProbeRetries = 32;
// Half-seconds between a hosted synth reporting a change and looking at its state.
constexpr int stateCheckDelay = 4;
// Samples of an open synth window's state that must agree before its sound is copied.
constexpr int windowStateSamples = 4;

constexpr int synthKey = zembrik2::instrumentSlotKeyBase;

} // namespace

GlideLearning::GlideLearning(zembrik2::Zembrik2Processor& p) : processor(p) {}

void GlideLearning::retrySilentSynth()
{
    const auto& slot = *processor.rack.instrumentSlots[0];
    juce::String report; // probes here are for the glide help, not for this report
    if (synthIsSource(processor) && slot.glide == zembrik2::glideSilent) {
        if (probeRetries < maxProbeRetries) {
            const int before = probeRetries++;
            if ((before & 3) == 3)
                processor.probePitchBend(report, synthKey);
        }
    } else if (slot.glide != zembrik2::glideSilent) {
        probeRetries = 0;
    }
}

bool GlideLearning::isRetrying() const
{
    return probeRetries >= 1 && probeRetries < maxProbeRetries;
}

void GlideLearning::followChanges(bool synthWindowOpen)
{
    auto& slot = *processor.rack.instrumentSlots[0];
    juce::String report; // the glide help tells the player, not this report

    // A synth that reported a change gets its bend range pushed back, and two seconds later
    // its state is looked at: a new sound is probed and copied to the other instances.
    if (synthIsSource(processor)) {
        if (slot.watch.changed.exchange(false)) {
            const auto& parameters = slot.instances.front()->getParameters();
            zembrik2::findPitchBendRange(parameters.data(), parameters.size());
            {
                const std::scoped_lock locked(slot.lock);
                slot.needsSetup = true;
            }
            stateCheckCountdown = 0;
        } else if (stateCheckCountdown >= 0 && ++stateCheckCountdown >= stateCheckDelay) {
            stateCheckCountdown = -1;
            juce::MemoryBlock state;
            slot.readState(state);
            if (state != stateAtProbe) {
                processor.probePitchBend(report, synthKey);
                stateAtProbe = state;
                slot.syncInstanceStates();
            }
        }
    }

    // While the synth's window is open, a sound picked in it is copied to the other instances
    // once it has stayed the same for a few samples.
    if (synthWindowOpen && slot.hasInstances() && ! slot.perNote && slot.bends) {
        juce::MemoryBlock state;
        slot.readState(state);
        if (state != watchedState) {
            watchedState = state;
            watchedStateTicks = 0;
        } else if (watchedStateTicks++ == windowStateSamples - 1) {
            slot.syncInstanceStates();
        }
    }
}

void GlideLearning::synthWindowOpened()
{
    stateAtProbe.reset();
    processor.rack.instrumentSlots[0]->readState(stateAtProbe);
}

void GlideLearning::instrumentWindowClosed(int layer)
{
    auto& slot = *processor.rack.instrumentSlots[(size_t) layer];
    if (! slot.hasInstances())
        return;
    slot.syncInstanceStates();
    juce::MemoryBlock state;
    slot.readState(state);
    // A synth whose sound was changed in its own window may follow pitch bend differently now.
    if (state != stateAtProbe) {
        juce::String report; // the glide help tells the player, not this report
        processor.probePitchBend(report, synthKey + layer);
    }
}

} // namespace zembrik2ui
