// The audio callback, one block in order: requests and MIDI become chords and notes for the
// engine, the engine renders up to every MIDI event, the effect chain and the dynamics stage
// run, and the output, meters and flags are published.
#include "processor/ChordLogic.h"
#include "processor/EngineSettings.h"
#include "processor/NanScan.h"
#include "processor/ParameterValues.h"
#include "processor/Progressions.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <cmath>

namespace zembrik2 {

namespace {

// The velocity used when held notes are re-sounded at a new octave.
constexpr float chordVelocity = 0.8f;
// Once the processor is idle and silent this long, blocks return early with a cleared buffer.
constexpr double idleSleepSeconds = 8.0;
constexpr float silentPeak = 0.00001f;
// The output parameter's floor is -60, so any value this close to it becomes a gain of 0.
constexpr float silenceDecibels = -59.95f;

int clampNote(int note) { return std::clamp(note, 0, 127); }

// Sends a note-off for each listed note, then empties the list, so calling it twice sends nothing
// the second time.
void releaseAll(Engine* engine, NoteList& notes)
{
    for (const int note : notes)
        engine_note_off(engine, note);
    notes.clear();
}

// Moves `smoothed` toward `target` by 0.002 of the difference per sample, landing on it once
// closer than 0.0001, and scales the samples by it; nothing to do while both are 1.
void applySmoothedGain(float* left, float* right, int numSamples, float target, float& smoothed)
{
    if (target == 1.0f && smoothed == 1.0f)
        return;
    for (int i = 0; i < numSamples; ++i) {
        // From smoothed 1 toward target 0.5, the first sample gives 1 - 0.5 * 0.002 = 0.999.
        smoothed += (target - smoothed) * 0.002f;
        if (std::abs(target - smoothed) < 0.0001f)
            smoothed = target;
        left[i] *= smoothed;
        right[i] *= smoothed;
    }
}

void storeIfLarger(std::atomic<float>& peak, float value)
{
    float stored = peak.load();
    // compare_exchange_weak reloads stored on failure. The loop ends once the stored peak is at
    // least value or the swap succeeds, so the peak only rises here.
    while (value > stored && !peak.compare_exchange_weak(stored, value)) {
    }
}

// A slot being changed right now counts as holding a plug-in.
template <typename Slot, typename HasPlugin>
bool holdsPlugin(Slot& slot, HasPlugin hasPlugin)
{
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
    // Clearing first means every early return below still outputs silence.
    buffer.clear();
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || n <= 0) {
        updateCpuMeter(start, n);
        return;
    }
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);

    // These steps run in order: a key change re-voices what already sounds, a start or stop
    // request acts before the progression player advances, and the pad request follows. A new pad
    // therefore stops a progression started in the same block.
    revoiceOnKeyChange();
    takeStartAndStopRequests();
    runProgressionPlayer(n);
    takePadRequest();
    // The on-screen keyboard's events are merged into `midi` here, before the idle check, so they
    // count as MIDI.
    keyboardState.processNextMidiBuffer(midi, 0, n, true);
    // The arp and beat clocks advance even in blocks that end early below.
    fillBlockSettings(n);

    const bool candidate = isIdleCandidate(midi);
    // While sleeping, publishOutput is skipped, so silentSeconds stays past the limit. Sleep lasts
    // until the processor stops being an idle candidate.
    if (candidate && silentSeconds >= idleSleepSeconds) {
        updateCpuMeter(start, n);
        return;
    }
    idleCandidate = candidate;

    blockLength = n;
    lockLayers(n);
    // fillBlockSettings replaces blockSettings wholesale, so these two fields must be set after
    // it, and after lockLayers for the bend limit.
    blockSettings.engineIsSource = readSwitch(parameters.getRawParameterValue("source")) ? 0 : 1;
    blockSettings.hostedBendLimit = hostedBendLimit();

    renderPosition = 0;
    // Events are applied at their sample positions: the engine renders up to each event's
    // position, clamped into the block, before that event is handled.
    for (const auto event : midi) {
        renderUpTo(left, right, std::clamp(event.samplePosition, 0, n));
        handleMidiEvent(event.getMessage());
    }
    renderUpTo(left, right, n);

    // The engine's gain is applied before the layers are added, so it never scales the hosted
    // plug-ins.
    applyEngineGain(left, right, n);
    mixLayers(left, right, n);
    // The voice scope and held notes are taken before the effects, from the engine and the layers
    // only.
    publishVoices(left, right, n);
    runEffects(left, right, n);
    // This runs before the output gain and the meters, so neither sees a non-finite sample.
    guardAgainstNonFiniteOutput(left, right, n);
    applyOutputGain(left, right, n);
    publishOutput(left, right, n);
    updateCpuMeter(start, n);
}

void Zembrik2Processor::revoiceOnKeyChange()
{
    const int key = readKey(parameters);
    const int octave = readOctave(parameters);
    const bool minor = readMinor(parameters);
    if (key == lastKey && octave == lastOctave && minor == lastMinor)
        return;

    // The first block only records key, octave and mode, because nothing is sounding yet.
    const bool firstBlock = lastKey == -1;
    lastKey = key;
    lastOctave = octave;
    lastMinor = minor;
    if (firstBlock)
        return;

    if (lastPad >= 0)
        playPadChord(*this, lastPad, padChordNotes);
    // nextStep - 1 is the step last started, which is replayed in the new key.
    if (playingProgression >= 0 && nextStep >= 1)
        playProgressionStep(*this, nextStep - 1);
    for (int i = 0; i < 128; ++i) {
        if (!heldNotes.test(static_cast<size_t>(i)))
            continue;
        const int sounding = noteMap[static_cast<size_t>(i)];
        // Held notes move only with the octave. For example, note 60 at octave -1 sounds 48. A key
        // or mode change alone leaves them as they are.
        const int moved = clampNote(i + 12 * octave);
        if (moved == sounding)
            continue;
        engine_note_off(engine, sounding);
        noteMap[static_cast<size_t>(i)] = moved;
        engine_note_on(engine, moved, chordVelocity);
    }
    if (oneFingerNote >= 0)
        playOneFingerChord(*this, oneFingerNote);
}

void Zembrik2Processor::stopProgression()
{
    releaseAll(engine, progressionNotes);
    playingProgression = -1;
    progressionPlaying = false;
    progressionStep = -1;
}

void Zembrik2Processor::takeStartAndStopRequests()
{
    // exchange(false) takes each request once. Stop is checked after start, so if both arrive in
    // one block the progression ends.
    if (startRequest.exchange(false)) {
        stopProgression();
        releaseAll(engine, padChordNotes);
        padRequest = -1;
        lastPad = -1;
        activePad = -1;

        const int selected = selectedProgression.load();
        // An index outside the progression list leaves playingProgression at -1, so nothing plays.
        playingProgression = selected >= 0 && selected < static_cast<int>(buildProgressions().size()) ? selected : -1;
        nextStep = 0;
        progressionTime = 0.0;
        progressionPlaying = playingProgression >= 0;
    }
    if (stopRequest.exchange(false))
        stopProgression();
}

void Zembrik2Processor::runProgressionPlayer(int numSamples)
{
    if (playingProgression < 0)
        return;
    const Progression& p = buildProgressions()[static_cast<size_t>(playingProgression)];
    const int stepCount = static_cast<int>(p.steps.size());
    // Every step whose start time has been reached fires now, so a long block can start several
    // steps. Time advances only after these checks, so a step at 0 fires in the first block.
    while (nextStep < stepCount && progressionTime >= p.steps[static_cast<size_t>(nextStep)].start) {
        playProgressionStep(*this, nextStep);
        stepProgression = playingProgression;
        progressionStep = nextStep;
        ++nextStep;
    }
    // The end is noticed one check after the time passes the length.
    if (progressionTime >= p.length)
        stopProgression();
    progressionTime += numSamples / currentRate;
}

void Zembrik2Processor::takePadRequest()
{
    const int request = padRequest.load();
    // A request equal to lastPad has already been handled, so a held pad is not replayed each
    // block.
    if (request == lastPad)
        return;
    if (request >= 0) {
        stopProgression();
        lastPad = request;
        playPadChord(*this, request, padChordNotes);
    } else {
        lastPad = -1;
        releaseAll(engine, padChordNotes);
        activePad = -1;
    }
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
            // The member tempo keeps its last value when the host gives no position. This block
            // then uses 120.
            tempo = bpm && std::isfinite(*bpm) && *bpm > 0.0 ? *bpm : 120.0;
            blockTempo = tempo;
            const auto quarters = position->getPpqPosition();
            if (position->getIsPlaying() && quarters && std::isfinite(*quarters))
                ppq = *quarters;
        }
    }

    // Beats per sample: 120 bpm at 48000 Hz gives 2 / 48000, about 0.0000417.
    const double beatIncrement = blockTempo / 60.0 / currentRate;
    const bool synced = cached.arpSync.on();
    // The synced and free arp clocks are kept apart, so switching sync resumes each clock where it
    // stopped.
    double& arpClock = synced ? arpSyncPosition : arpFreePosition;
    const double arpIncrement =
        synced ? beatIncrement : std::max(static_cast<double>(cached.arpSpeed.get()), 0.05) / currentRate;
    // Only while the host plays do the beat clock and the synced arp clock snap to its position.
    // Otherwise they run on from their own values.
    if (ppq >= 0.0) {
        if (synced)
            arpSyncPosition = ppq;
        beatPosition = ppq;
    }

    blockSettings.arpBlockPosition = arpClock;
    blockSettings.arpPosition = arpClock;
    blockSettings.arpIncrement = arpIncrement;
    blockSettings.songPosition = beatPosition;
    blockSettings.beatIncrement = beatIncrement;
    blockSettings.progressionPlaying = playingProgression >= 0 ? 1 : 0;
    blockSongPosition = beatPosition;

    // The settings above carry the block-start positions; the clocks move on only afterwards.
    arpClock += numSamples * arpIncrement;
    beatPosition += numSamples * beatIncrement;
}

bool Zembrik2Processor::isIdleCandidate(const juce::MidiBuffer& midi)
{
    if (!(midi.isEmpty() && playingProgression < 0 && lastPad == -1 && padRequest.load() == -1
          && oneFingerNote == -1 && heldNotes.none()))
        return false;
    for (auto& slot : instrumentSlots)
        if (holdsPlugin(*slot, [](InstrumentSlot& s) { return s.hasInstances(); }))
            return false;
    for (auto& slot : fxSlots)
        if (holdsPlugin(*slot, [](FxSlot& s) { return s.hasInstance(); }))
            return false;
    return engine_is_silent(engine);
}

void Zembrik2Processor::lockLayers(int numSamples)
{
    anyLayerOn = false;
    for (size_t i = 0; i < instrumentSlots.size(); ++i) {
        InstrumentSlot& slot = *instrumentSlots[i];
        layerLocked[i] = slot.lock.try_lock();
        layerActive[i] = false;
        if (!layerLocked[i])
            continue;
        // A slot without a plug-in is never held through the block.
        if (!slot.hasInstances()) {
            slot.lock.unlock();
            layerLocked[i] = false;
            continue;
        }
        layerActive[i] = layerOn[i].load();
        if (!layerActive[i] && layerWasOn[i]) {
            // The layer was switched off: its plug-in still has to hear the note-offs.
            slot.releaseVoices();
            if (flushBuffer.getNumSamples() < numSamples)
                flushBuffer.setSize(2, numSamples, false, false, true);
            flushBuffer.clear();
            slot.render(flushBuffer.getWritePointer(0), flushBuffer.getWritePointer(1), numSamples, getPlayHead());
        }
        layerWasOn[i] = layerActive[i];
        anyLayerOn = anyLayerOn || layerActive[i];
    }
}

float Zembrik2Processor::hostedBendLimit() const
{
    float limit = 0.0f;
    for (size_t i = 0; i < instrumentSlots.size(); ++i) {
        if (!layerActive[i])
            continue;
        const InstrumentSlot& slot = *instrumentSlots[i];
        const float layerLimit = slot.bends ? std::max(slot.range, 0.5f) : 0.5f;
        // Keeps the smallest layer limit, with 0 standing for "none yet".
        if (!(limit > 0.0f && limit <= layerLimit))
            limit = layerLimit;
    }
    return limit;
}

void Zembrik2Processor::mixLayers(float* left, float* right, int numSamples)
{
    for (size_t i = 0; i < instrumentSlots.size(); ++i) {
        if (layerActive[i]) {
            if (layerBuffer.getNumSamples() < numSamples)
                layerBuffer.setSize(2, numSamples, false, false, true);
            layerBuffer.clear();
            float* layerLeft = layerBuffer.getWritePointer(0);
            float* layerRight = layerBuffer.getWritePointer(1);
            instrumentSlots[i]->render(layerLeft, layerRight, numSamples, getPlayHead());
            applySmoothedGain(layerLeft, layerRight, numSamples, finiteOr(layerGain[i].load(), 1.0f),
                              layerGainSmoothed[i]);
            juce::FloatVectorOperations::add(left, layerLeft, numSamples);
            juce::FloatVectorOperations::add(right, layerRight, numSamples);
        }
        // Locked slots are released whether they rendered or not.
        if (layerLocked[i]) {
            instrumentSlots[i]->lock.unlock();
            layerLocked[i] = false;
        }
    }
}

void Zembrik2Processor::applyEngineGain(float* left, float* right, int numSamples)
{
    applySmoothedGain(left, right, numSamples, finiteOr(engineGain.load(), 1.0f), engineGainSmoothed);
}

void Zembrik2Processor::publishVoices(const float* left, const float* right, int numSamples)
{
    uint64_t low = 0, high = 0;
    engine_held_notes(engine, &low, &high);
    heldNoteMask[0] = low;
    heldNoteMask[1] = high;

    scanForNonFinite("the voices", left, right, numSamples);

    // The scope is a ring of mono samples, (left + right) / 2. The write index wraps at
    // voiceScopeSize and is stored only after the samples.
    int write = voiceScopeWrite.load(std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i) {
        voiceScope[static_cast<size_t>(write)].store((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
        write = (write + 1) % voiceScopeSize;
    }
    voiceScopeWrite.store(write);
}

void Zembrik2Processor::guardAgainstNonFiniteOutput(float* left, float* right, int numSamples)
{
    bool finite = true;
    // The scan stops at the first non-finite sample. One such sample is enough to discard the
    // whole block.
    for (int i = 0; i < numSamples && finite; ++i)
        finite = std::isfinite(left[i]) && std::isfinite(right[i]);
    if (finite)
        return;

    std::fill(left, left + numSamples, 0.0f);
    std::fill(right, right + numSamples, 0.0f);
    // The engine and the effects are reset so the bad value does not feed into later blocks.
    engine_reset(engine);
    resetEffects();
    if (!std::isfinite(reverbAmount))
        reverbAmount = cached.space.get();
}

void Zembrik2Processor::applyOutputGain(float* left, float* right, int numSamples)
{
    const float decibels = cached.output.get();
    // For example, -6 dB gives 10^(-0.3), about 0.501.
    const float target = decibels <= silenceDecibels ? 0.0f : std::pow(10.0f, decibels / 20.0f);
    if (target == 1.0f && outputGain == 1.0f)
        return;
    // The gain ramps linearly from the last block's gain to the target across this block, reaching
    // it at the last sample.
    const float step = (target - outputGain) / static_cast<float>(std::max(1, numSamples));
    float gain = outputGain;
    for (int i = 0; i < numSamples; ++i) {
        gain += step;
        left[i] *= gain;
        right[i] *= gain;
    }
    outputGain = target;
}

void Zembrik2Processor::publishOutput(const float* left, const float* right, int numSamples)
{
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (int i = 0; i < numSamples; ++i) {
        peakLeft = std::max(peakLeft, std::abs(left[i]));
        peakRight = std::max(peakRight, std::abs(right[i]));
    }
    // Silence only counts while the processor is an idle candidate and both peaks are under
    // silentPeak. The rate floor of 1 keeps the division finite.
    if (idleCandidate && peakLeft < silentPeak && peakRight < silentPeak)
        silentSeconds += numSamples / std::max(currentRate, 1.0);
    else
        silentSeconds = 0.0;
    // Peaks are merged with what is stored, so a reader sees the largest value since the stored
    // peak was last lowered.
    storeIfLarger(outputPeak[0], peakLeft);
    storeIfLarger(outputPeak[1], peakRight);
}

} // namespace zembrik2
