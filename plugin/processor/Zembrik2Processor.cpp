/*
 * Builds, prepares and tears down the instrument. The constructor fills the catalogues, makes the
 * engine, and gives every rack slot its removal callback before it caches the parameters and
 * installs the starting tables. prepareToPlay readies the engine, effects and rack for a rate and
 * a block size, and updateLatency sums the rack's, engine's and dynamics' latencies for the host.
 * The destructor stops callbacks and marks the processor dead before it unloads the slots, so late
 * work finds nothing half destroyed.
 */
#include "processor/Zembrik2Processor.h"
#include "ui/editor/Zembrik2Editor.h"

#include "processor/AsMessageThread.h"
#include "processor/audio/EngineLayout.h"
#include "processor/chords/Progressions.h"
#include "processor/rack/PitchProbe.h"
#include "processor/rack/RackEntry.h"

#include <algorithm>

namespace zembrik2 {

Zembrik2Processor::Zembrik2Processor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "Zembrik2", layout())
{
    // The catalogues are built here, on the message thread, before any block can read them.
    buildFactorySounds();
    buildProgressions();

    // The library reports its structure sizes; engineLayoutOk decides whether the audio thread
    // renders the engine at all.
    engine = engine_new();
    uint32_t reportedLayout[4] = {};
    engine_layout_info(reportedLayout);
    engineLayoutOk = engineLayoutMatches(reportedLayout);

    if (driveDiagnosticsWanted())
        driveLog = std::make_unique<DriveLog>();
    for (int i = 0; i < instrumentSlotCount; ++i) {
        auto& slot = rack.instrumentSlots[static_cast<size_t>(i)];
        slot = std::make_unique<InstrumentSlot>();
        slot->driveLog = driveLog.get();
        // Instrument slots report instrumentSlotKeyBase + i and effect slots their bare index, so
        // the editor can tell them apart: instrument slot 1 reports base + 1, effect slot 1
        // reports 1.
        slot->onRemove = [this, i] {
            if (onPluginRemoved)
                onPluginRemoved(instrumentSlotKeyBase + i);
        };
        rack.layerOn[static_cast<size_t>(i)] = true;
        rack.layerGain[static_cast<size_t>(i)] = 1.0f;
    }
    for (int j = 0; j < fxSlotCount; ++j) {
        auto& slot = rack.fxSlots[static_cast<size_t>(j)];
        slot = std::make_unique<FxSlot>();
        slot->onRemove = [this, j] {
            if (onPluginRemoved)
                onPluginRemoved(j);
        };
        rack.fxOn[static_cast<size_t>(j)] = true;
    }
    for (auto& on : rack.builtinOn)
        on = true;
    // The audio thread's copy of the effect order starts equal to the rack's.
    rackPlayback.copyOrder(rack);

    cached = cacheParameters(parameters);

    installStartingTables();
    // Registered last, once the engine and tables exist, since a change of "sound" applies
    // oscillators through them.
    parameters.addParameterListener("sound", this);
}

Zembrik2Processor::~Zembrik2Processor()
{
    parameters.removeParameterListener("sound", this);
    // A queued update is dropped, and alive goes false, so work already posted to the message
    // thread sees the processor is gone.
    cancelPendingUpdate();
    alive->store(false);
    onPluginRemoved = nullptr;

    // No removal is reported to an editor that no longer exists.
    for (auto& slot : rack.instrumentSlots) {
        // Callbacks are cleared before unloading, since the removal callbacks would reach
        // onPluginRemoved.
        slot->onRemove = nullptr;
        slot->unload();
    }
    for (auto& slot : rack.fxSlots) {
        slot->onRemove = nullptr;
        slot->unload();
    }
    for (auto slot = rack.fxSlots.rbegin(); slot != rack.fxSlots.rend(); ++slot)
        slot->reset();
    for (auto slot = rack.instrumentSlots.rbegin(); slot != rack.instrumentSlots.rend(); ++slot)
        slot->reset();

    engine_free(engine);
}

void Zembrik2Processor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A block size below 1 becomes 1 and a non-positive rate becomes 44100, so the engine and
    // buffers never get zero sizes.
    const int n = std::max(1, maximumExpectedSamplesPerBlock);
    currentRate = sampleRate > 0.0 ? sampleRate : 44100.0;

    engine_prepare(engine, currentRate, n, 0);
    for (size_t v = 0; v < 8; ++v) {
        readouts.uiMeters.voicePitch[v] = 60.0f;
        readouts.uiMeters.voiceLevel[v] = 0.0f;
    }

    effects.reverbBuffer.setSize(2, n);

    chords.restart();

    // The reverb mix starts at the current "space" value instead of ramping from an old one.
    effects.reverbAmount = cached["space"].get();

    effects.setSampleRate(currentRate);
    rackPlayback.prepare(n);
    // Reserved here so a busy block's messages fit in the room set aside for them.
    blockMidi.ensureSize(reservedMidiBytes);
    keyboardState.reset();

    // The rack belongs to the message thread. A host's thread leaves an empty rack alone and
    // waits for nothing. Hosted plug-ins are prepared as the message thread would, waiting for
    // it: JUCE's VST3 hosting prepares them under its lock anyway, and the host plays them at
    // the new rate as soon as this returns.
    if (!runsAsMessageThread() && !holdsPlugins(rack)) {
        // The latency is still recomputed on the early return, since the engine and lookahead may
        // have changed with the rate.
        updateLatency();
        return;
    }
    const AsMessageThread asMessageThread;
    for (auto& slot : rack.instrumentSlots)
        slot->prepare(currentRate, maximumExpectedSamplesPerBlock);
    for (auto& slot : rack.fxSlots)
        slot->prepareToPlay(currentRate, std::max(16, maximumExpectedSamplesPerBlock));
    updateLatency();
}

void Zembrik2Processor::updateLatency()
{
    // The slots are read where they may be used; elsewhere the rack's latency is the one the
    // message thread read last.
    if (runsAsMessageThread())
        rack.hostedLatency = rackLatencySamples(rack.instrumentSlots, rack.layerOn, rack.fxSlots, rack.fxOn);
    // Example: hosted latency 128, engine 0 and lookahead 72 give 200 samples; the host is told
    // only when the sum changes.
    const int total = rack.hostedLatency + static_cast<int>(engine_latency_samples(engine)) + effects.lookaheadSamples;
    if (total != getLatencySamples())
        setLatencySamples(total);
}

void Zembrik2Processor::addSynthPlugin(juce::String& error, const PluginRef& ref)
{
    // Uses the host's current rate and block size; on error the layer switch and source stay
    // untouched.
    addSynthToSlot(*rack.instrumentSlots[0], error, ref, getSampleRate(), getBlockSize());
    if (error.isNotEmpty())
        return;
    rack.layerOn[0] = true;
    // Sets "source" to 1 through the host, so automation and the host see the switch.
    if (auto* source = parameters.getParameter("source"))
        source->setValueNotifyingHost(source->convertTo0to1(1.0f));
    updateLatency();
}

void Zembrik2Processor::probePitchBend(juce::String& message, int key)
{
    message = {};
    // Keys from instrumentSlotKeyBase map to slots 0, 1, 2; any other key, or an empty slot,
    // returns with message empty.
    const int index = key - instrumentSlotKeyBase;
    if (!juce::isPositiveAndBelow(index, static_cast<int>(rack.instrumentSlots.size())))
        return;
    auto& slot = *rack.instrumentSlots[static_cast<size_t>(index)];
    if (!slot.hasInstances())
        return;
    zembrik2::probePitchBend(slot, message);
    // A new probe may change the slot's latency, so the sum is redone.
    updateLatency();
}

void Zembrik2Processor::rackEffects(std::vector<RackEntry>& out)
{
    zembrik2::rackEffects(out, rack.rackLock, rack.rackOrder, rack.fxSlots, rack.fxOn, rack.builtinOn);
}

bool Zembrik2Processor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // Only a stereo main output is accepted.
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

const FactorySound& Zembrik2Processor::currentSound() const
{
    const auto& sounds = buildFactorySounds();
    return sounds[static_cast<size_t>(cached["sound"].whole())];
}

juce::AudioProcessorEditor* Zembrik2Processor::createEditor()
{
    return new zembrik2ui::Zembrik2Editor(*this);
}

} // namespace zembrik2

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host or wrapper takes ownership of the returned processor.
    return new zembrik2::Zembrik2Processor();
}
