#include "wavetable_osc.h"

#include "math_constants.h"
#include "oscillator_math.h"
#include "tuning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace zembrik::dsp {

namespace {

constexpr float kMotionFloor = 5e-4f;          // less motion than this leaves the motion phase alone
constexpr float kCrossfadeStep = 1.0f / 256.0f; // a new cycle fades in over 256 samples

bool holdsFrames(const TableRef& table)
{
    return table.table != nullptr && !table.table->frames.empty();
}

// Frame position after motion; advances the motion phase over the call.
float movedFrame(const OscParams& osc, double& motionPhase, size_t samples, double rate)
{
    const double swing = 0.5 * osc.motion * std::sin(kTwoPi * motionPhase);
    const float frame = std::clamp(static_cast<float>(osc.frame + swing), 0.0f, 1.0f);
    if (osc.motion > kMotionFloor)
        motionPhase = wrapPhase(motionPhase + osc.speed * static_cast<double>(samples) / rate);
    return frame;
}

void setRamps(WavetableOscCall& call, const OscillatorCallValues& from, const OscillatorCallValues& to)
{
    call.count = to.count;
    call.ratioFrom = from.ratio;
    call.ratioChange = to.ratio - from.ratio;
    for (int j = 0; j < maxUnison; ++j) {
        const UnisonMember& a = from.members[j];
        const UnisonMember& b = to.members[j];
        call.centsFrom[j] = a.cents;
        call.centsChange[j] = b.cents - a.cents;
        call.position[j] = b.position;
        call.leftFrom[j] = a.left;
        call.leftChange[j] = b.left - a.left;
        call.rightFrom[j] = a.right;
        call.rightChange[j] = b.right - a.right;
    }
}

// A cycle's four samples around index n (n - 1 .. n + 2, wrapped): one load away from the
// cycle's ends, single reads at them.
Float4 neighbours(const float* cycle, int n)
{
    constexpr int mask = kCycleLength - 1;
    if (n >= 1 && n <= kCycleLength - 3)
        return load4(cycle + n - 1);
    return Float4{cycle[(n - 1) & mask], cycle[n & mask], cycle[(n + 1) & mask], cycle[(n + 2) & mask]};
}

// readCycle of four phases at once, with the same steps and rounding in every lane. A float
// phase times the cycle length is exact in float, so the index and the fraction are those
// readCycle finds in double.
Float4 readCycle4(const float* cycle, const float* phase)
{
    Float4 y[4];
    Float4 t;
    for (int m = 0; m < 4; ++m) {
        const float position = phase[m] * static_cast<float>(kCycleLength);
        const int index = static_cast<int>(position); // phase >= 0: truncation is floor
        t[m] = position - static_cast<float>(index);
        y[m] = neighbours(cycle, index);
    }
    transpose(y[0], y[1], y[2], y[3]);
    return catmullRom(y[0], y[1], y[2], y[3], t);
}

// The unison members of one oscillator in one sample, summed in stereo. Members run two
// (phases, in double) or four (reads, crossfade, pan) at a time; every lane takes the
// steps, with the rounding, of a lone member, and the sum adds them in member order.
StereoSample playMembers(VoiceOscState& state, const WavetableOscCall& osc, const WavetableVoiceInputs& in, double rate)
{
    const int count = osc.count;
    const int lanes = (count + 3) / 4 * 4;
    const float r = in.ramp;
    const double cyclesPerSample = (osc.ratioFrom + osc.ratioChange * r) * in.frequencyHz / rate;

    alignas(16) float readPhase[maxUnison];
    for (int j = 0; j < count; j += 2) {
        const int k = std::min(j + 1, count - 1); // an odd count: the last member twice
        const float centsJ = (osc.centsFrom[j] + osc.centsChange[j] * r) * in.bloom + osc.position[j] * in.extraSpreadCents;
        const float centsK = (osc.centsFrom[k] + osc.centsChange[k] * r) * in.bloom + osc.position[k] * in.extraSpreadCents;
        const Double2 moved = Double2{state.unisonPhase[j], state.unisonPhase[k]} +
                              centFactor(Double2{centsJ, centsK}) * cyclesPerSample;
        const Double2 phase = wrapPhase(moved);
        state.unisonPhase[j] = phase[0];
        state.unisonPhase[k] = phase[1];
    }
    for (int j = 0; j < lanes; ++j)
        readPhase[j] = j < count ? static_cast<float>(state.unisonPhase[j]) : 0.0f;
    withWarpMode(osc.warp.mode, [&]<WarpMode Mode>() {
        for (int j = 0; j < lanes; j += 4) {
            const Float4 warped = warpPhase4<Mode>(osc.warp.shape, load4(readPhase + j));
            std::memcpy(readPhase + j, &warped, sizeof warped);
        }
    });

    const bool fading = state.crossfade < 1.0f;
    alignas(16) float left[maxUnison];
    alignas(16) float right[maxUnison];
    for (int j = 0; j < lanes; j += 4) {
        Float4 value = readCycle4(state.cycle.data(), readPhase + j);
        if (fading) {
            const Float4 before = readCycle4(state.previousCycle.data(), readPhase + j);
            value = before + (value - before) * state.crossfade;
        }
        const Float4 l = value * (load4(osc.leftFrom + j) + load4(osc.leftChange + j) * r);
        const Float4 rr = value * (load4(osc.rightFrom + j) + load4(osc.rightChange + j) * r);
        std::memcpy(left + j, &l, sizeof l);
        std::memcpy(right + j, &rr, sizeof rr);
    }
    if (fading)
        state.crossfade = std::min(state.crossfade + kCrossfadeStep, 1.0f);

    StereoSample sum;
    for (int j = 0; j < count; ++j) {
        sum.left += left[j];
        sum.right += right[j];
    }
    return sum;
}

// Sets up one sounding oscillator for the call: the frame position after motion (reported in
// the meters), the ramps from the previous call's layout and ratio to this call's, the warp,
// the route and what its cycles are built from.
void startOscillatorCall(Engine& engine, int k, size_t samples, double rate, WavetableOscCall& call)
{
    const OscParams osc = finiteOscParams(engine.settings.osc[k]);
    const float frame = movedFrame(osc, engine.motionPhase[k], samples, rate);
    engine.meters.oscFrame[k] = frame;
    engine.meters.oscFrameValid[k] = 1;

    const OscillatorCallValues now = oscillatorCallValues(osc);
    if (!engine.oscPreviousValid[k])
        engine.oscPrevious[k] = now; // nothing to ramp from
    setRamps(call, engine.oscPrevious[k], now);
    engine.oscPrevious[k] = now; // the next call ramps from here
    engine.oscPreviousValid[k] = true;

    call.sounds = true;
    call.direct = osc.route == 1;
    call.warp = phaseWarpOf(osc.warp, osc.warpAmt);
    call.recipe = CycleRecipe{frame, osc.morph, osc.morphAmt, 1};
    call.ratio = now.ratio;
    call.detuneSemitones = osc.detune;
}

// Another voice whose oscillator k already holds the cycle `voice` needs, or null. Voices
// an octave apart or closer often share a harmonic limit, so after a table install or a
// chord change most of the cycles are copies rather than builds.
const VoiceOscState* twinHolding(const Engine& engine, const Voice& voice, int k, uint64_t generation,
                                 const CycleRecipe& recipe)
{
    for (const Voice& other : engine.voices)
        if (&other != &voice && holdsCycleOf(other.osc[k], generation, recipe))
            return &other.osc[k];
    return nullptr;
}

} // namespace

WavetableCallSetup prepareWavetableOscillators(Engine& engine, size_t samples)
{
    WavetableCallSetup setup;
    setup.rate = engine.internalRate;
    setup.harmonicCeilingHz = harmonicCeilingHz(engine.internalRate, engine.oversampling);
    std::fill(std::begin(engine.meters.oscFrameValid), std::end(engine.meters.oscFrameValid), uint8_t{0});

    for (int k = 0; k < voiceOscillatorCount; ++k) {
        const bool hasTable = holdsFrames(engine.currentTables[k]);
        if (!hasTable) {
            for (Voice& voice : engine.voices)
                if (voice.osc[k].builtGeneration != 0)
                    forgetCycle(voice.osc[k]);
        }
        if (engine.settings.engineIsSource != 0 && engine.settings.osc[k].on != 0 && hasTable) {
            startOscillatorCall(engine, k, samples, setup.rate, setup.osc[k]);
        } else {
            // The next call that plays this oscillator starts its ramps from its own values.
            engine.oscPreviousValid[k] = false;
        }
    }

    for (Voice& voice : engine.voices)
        if (voice.active)
            setUpVoiceOscillators(engine, voice, setup, samples);
    return setup;
}

void setUpVoiceOscillators(Engine& engine, Voice& voice, const WavetableCallSetup& setup, size_t samples)
{
    // The limit follows the note and the bend, not the drift or the note vibrato.
    const double frequency = pitchToHz(glideValue(voice.glide) + engine.pitchOffset);
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        VoiceOscState& state = voice.osc[k];
        // Silent oscillators count too: one switched back on rebuilds for its settings then.
        countSamplesSinceBuild(state, samples);
        const WavetableOscCall& osc = setup.osc[k];
        if (!osc.sounds)
            continue;
        CycleRecipe recipe = osc.recipe;
        recipe.limit = harmonicLimit(frequency, osc.ratio, osc.detuneSemitones, osc.warp, setup.harmonicCeilingHz);
        const TableRef& table = engine.currentTables[k];
        if (cycleNeedsRebuild(state, table.generation, recipe))
            rebuildCycle(state, engine.cycleBuilder, table, recipe, static_cast<uint32_t>(k + 1),
                         twinHolding(engine, voice, k, table.generation, recipe));
    }
}

WavetableBuses renderWavetableOscillators(VoiceOscState (&states)[voiceOscillatorCount],
                                          const WavetableCallSetup& setup,
                                          const WavetableVoiceInputs& in)
{
    WavetableBuses buses;
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        const WavetableOscCall& osc = setup.osc[k];
        VoiceOscState& state = states[k];
        if (!osc.sounds || state.builtGeneration == 0)
            continue;
        const StereoSample sum = playMembers(state, osc, in, setup.rate);
        StereoSample& bus = osc.direct ? buses.direct : buses.filtered;
        bus.left += sum.left;
        bus.right += sum.right;
    }
    return buses;
}

} // namespace zembrik::dsp
