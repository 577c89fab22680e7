// The audio callback, one block in order: requests and MIDI become chords and notes for the
// engine, the engine renders up to every MIDI event, the effect chain and the dynamics stage
// run, and the output, meters and flags are published.
#include "processor/audio/EngineSettings.h"
#include "processor/audio/NanScan.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <cmath>

namespace zembrik2 {

namespace {

// A slot being changed right now counts as holding a plug-in.
template <typename Slot, typename HasPlugin>
bool holdsPlugin(Slot& slot, HasPlugin hasPlugin)
{
    // A busy lock means another thread is changing the slot. Counting that slot as holding a
    // plug-in keeps the block awake instead of waiting on the lock.
    if (!slot.lock.try_lock())
        return true;
    const bool holds = hasPlugin(slot);
    slot.lock.unlock();
    return holds;
}

} // namespace

void Zembrik2Processor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto start = std::chrono::steady_clock::now();
    // Cleared first, so every early return below leaves silence.
    buffer.clear();
    const int n = buffer.getNumSamples();
    // With fewer than two channels or no samples, only the CPU meter is updated.
    if (buffer.getNumChannels() < 2 || n <= 0) {
        updateCpuMeter(start, n);
        return;
    }
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);

    revoiceOnKeyChange();
    takeStartAndStopRequests();
    runProgressionPlayer(n);
    takePadRequest();
    collectBlockMidi(midi, n);
    // Built after the progression player has run, so progressionPlaying reflects this block's
    // state.
    fillBlockSettings(n);

    // A sleeping block skips rendering and the effects, leaving the cleared buffer as its output.
    if (idleSleep.sleeps(hasNothingToPlay(blockMidi))) {
        updateCpuMeter(start, n);
        return;
    }

    blockLength = n;
    // The layers are locked before the engine renders, so that renderUpTo can drive them;
    // mixLayers releases the locks afterwards.
    rackPlayback.lockLayers(rack, n, getPlayHead());
    blockSettings.engineIsSource =
        rackPlayback.engineSounds(!cached["source"].on(), currentRate, engine_latency_samples(engine)) ? 1 : 0;
    blockSettings.hostedBendLimit = rackPlayback.hostedBendLimit(rack);

    renderPosition = 0;
    for (const auto event : blockMidi) {
        // Rendering stops at each event's sample before the event is applied, so a note starts
        // where it falls in the block. Positions outside the block are clamped to 0 through n.
        renderUpTo(left, right, std::clamp(event.samplePosition, 0, n));
        handleMidiEvent(event.getMessage());
    }
    renderUpTo(left, right, n);
    addRenderedSamples(n);

    // The engine's fade and gain are applied before the layers are added, so they touch only the
    // engine's sound.
    rackPlayback.applyEngineGain(rack, left, right, n);
    rackPlayback.mixLayers(rack, left, right, n, getPlayHead());
    publishVoices(left, right, n);
    runEffects(left, right, n);
    // Runs after the effects, so a non-finite value from any stage is caught before the gain and
    // the peaks.
    guardAgainstNonFiniteOutput(left, right, n);
    applyOutputGain(left, right, n);
    publishOutput(left, right, n);
    updateCpuMeter(start, n);
}

bool Zembrik2Processor::hasNothingToPlay(const juce::MidiBuffer& midi)
{
    // Any MIDI, progression, pad, pending pad request, one-finger chord or held note keeps the
    // block awake. Only when none of these is present are the slots and the engine consulted.
    if (!(midi.isEmpty() && chords.playingProgression < 0 && chords.lastPad == -1 && link.padRequest.load() == -1
          && chords.oneFingerNote == -1 && chords.heldNotes.none()))
        return false;
    for (auto& slot : rack.instrumentSlots)
        if (holdsPlugin(*slot, [](InstrumentSlot& s) { return s.hasInstances(); }))
            return false;
    for (auto& slot : rack.fxSlots)
        if (holdsPlugin(*slot, [](FxSlot& s) { return s.hasInstance(); }))
            return false;
    return engine_is_silent(engine);
}

void Zembrik2Processor::updateCpuMeter(std::chrono::steady_clock::time_point start, int numSamples)
{
    cpuMeter.measure(start, numSamples, currentRate, readouts.cpuLoad, readouts.cpuPeak);
}

void Zembrik2Processor::fillBlockSettings(int numSamples)
{
    blockSettings = engineSettings(cached, currentSound());

    // The host's tempo and, while it plays, its position in quarter notes.
    double blockTempo = 120.0;
    double ppq = -1.0;
    if (auto* head = getPlayHead()) {
        if (const auto position = head->getPosition()) {
            const auto bpm = position->getBpm();
            // A missing, non-finite or non-positive tempo falls back to 120.
            clocks.tempo = bpm && std::isfinite(*bpm) && *bpm > 0.0 ? *bpm : 120.0;
            blockTempo = clocks.tempo;
            const auto quarters = position->getPpqPosition();
            if (position->getIsPlaying() && quarters && std::isfinite(*quarters))
                ppq = *quarters;
        }
    }

    // Beats per sample. For example, 120 bpm at 48000 Hz gives 2 / 48000, about 0.0000417.
    const double beatIncrement = blockTempo / 60.0 / currentRate;
    const bool synced = cached["arpSync"].on();
    double& arpClock = synced ? clocks.arpSyncPosition : clocks.arpFreePosition;
    // When free-running, arpSpeed is taken per second, floored at 0.05, and divided by the rate to
    // give a per-sample increment.
    const double arpIncrement =
        synced ? beatIncrement : std::max(static_cast<double>(cached["arpSpeed"].get()), 0.05) / currentRate;
    // While the host plays, the song clock and the synced arpeggiator clock jump to its position;
    // the free clock keeps its own count.
    if (ppq >= 0.0) {
        if (synced)
            clocks.arpSyncPosition = ppq;
        clocks.beatPosition = ppq;
    }

    blockSettings.arpBlockPosition = arpClock;
    blockSettings.arpPosition = arpClock;
    blockSettings.arpIncrement = arpIncrement;
    blockSettings.songPosition = clocks.beatPosition;
    blockSettings.beatIncrement = beatIncrement;
    blockSettings.progressionPlaying = chords.playingProgression >= 0 ? 1 : 0;
    // renderUpTo offsets each piece's song position from this block-start value.
    blockSongPosition = clocks.beatPosition;

    // Both clocks advance by the whole block, and the next block starts from there unless the host
    // reports a position.
    arpClock += numSamples * arpIncrement;
    clocks.beatPosition += numSamples * beatIncrement;
}

void Zembrik2Processor::publishVoices(const float* left, const float* right, int numSamples)
{
    uint64_t low = 0, high = 0;
    engine_held_notes(engine, &low, &high);
    link.heldNoteMask[0] = low;
    link.heldNoteMask[1] = high;

    scanForNonFinite("the voices", left, right, numSamples);

    // Writes the mono mix of each sample into the ring, wrapping with modulo. The index is
    // published after the samples are written.
    int write = readouts.voiceScopeWrite.load(std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i) {
        readouts.voiceScope[static_cast<size_t>(write)].store((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
        write = (write + 1) % Readouts::voiceScopeSize;
    }
    readouts.voiceScopeWrite.store(write);
}

} // namespace zembrik2
