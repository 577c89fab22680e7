#include "engine/arp/arp.h"

#include "common/one_pole.h"
#include "engine/math/oscillator_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zembrik::dsp {

namespace {

constexpr int64_t kOrderCycle = 100000; // steps after which every order starts again

// x, but never below floor; NaN gives floor, so a bad host value cannot reach the levels.
double atLeast(double floor, double x)
{
    return x > floor ? x : floor;
}

int64_t saturatingFloor(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 0x1p63)
        return std::numeric_limits<int64_t>::max();
    if (x < -0x1p63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::floor(x));
}

// The mathematical modulo: 0 <= result < m for any a, negative ones included.
int64_t floorMod(int64_t a, int64_t m)
{
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Every level one pole toward its target: rising with the rise pole, falling with the fall
// pole. A level at its target stays there exactly.
void moveLevels(Arpeggiator& arp, const ArpCallSetup& setup)
{
    for (int v = 0; v < voiceCount; ++v) {
        const float target = arp.target[v];
        const float level = arp.level[v];
        const float pole = target > level ? setup.rise : setup.fall;
        arp.level[v] = level + (1.0f - pole) * (target - level);
    }
}

// Off: every target is 1 and every level rises toward it (moveLevels with targets of 1, four
// voices at a time). Once all of them are there, the steps have nothing left to do.
void raiseLevelsToOne(Arpeggiator& arp, const ArpCallSetup& setup)
{
    if (arp.levelsAtOne)
        return;
    const Float4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    Int4 atOne = Int4{} - 1;
    for (int v = 0; v < voiceCount; v += 4) {
        std::memcpy(&arp.target[v], &one, sizeof one);
        const Float4 level = load4(&arp.level[v]);
        const Float4 pole = one > level ? Float4{} + setup.rise : Float4{} + setup.fall;
        const Float4 moved = level + (1.0f - pole) * (one - level);
        std::memcpy(&arp.level[v], &moved, sizeof moved);
        atOne &= moved == one;
    }
    arp.levelsAtOne = atOne[0] != 0 && atOne[1] != 0 && atOne[2] != 0 && atOne[3] != 0;
}

} // namespace

ArpGridPoint arpGridAt(double position, double stepLength, float gate)
{
    const double steps = position / stepLength;
    ArpGridPoint point;
    point.step = saturatingFloor(steps);
    point.on = steps - static_cast<double>(point.step) < gate;
    return point;
}

int arpOrderIndex(int32_t pattern, int64_t step, int count)
{
    if (count < 1)
        return 0;
    const int n = count;
    const int s = static_cast<int>(floorMod(step, kOrderCycle));
    int i;
    switch (pattern) {
    case arpDown:
        i = n - 1 - s % n;
        break;
    case arpUpDown: {
        const int period = n == 1 ? 1 : 2 * n - 2;
        const int w = s % period;
        i = w < n ? w : period - w;
        break;
    }
    case arpConverge: {
        const int c = s % n;
        i = c % 2 == 0 ? c / 2 : n - 1 - (c - 1) / 2;
        break;
    }
    default:
        i = s % n;
        break;
    }
    return std::clamp(i, 0, n - 1);
}

int arpRandomIndex(Rng& rng, const VoiceList& list, int32_t& lastRandom)
{
    int i = 0;
    if (list.count > 1) {
        do {
            i = static_cast<int>(uniformBelow(rng, static_cast<uint32_t>(list.count)));
        } while (list.index[i] == lastRandom);
    }
    if (list.count > 0)
        lastRandom = list.index[i];
    return i;
}

float arpCompensationFor(double stepLength, float gate, double positionsPerSecond, float attackSeconds)
{
    const double gateSeconds = stepLength * gate / atLeast(1e-12, positionsPerSecond);
    const double tau = atLeast(0.0007, attackSeconds / 3.0);
    const double compensation = 1.0 / (1.0 - std::exp(-atLeast(0.0001, gateSeconds) / tau));
    return static_cast<float>(std::clamp(compensation, 1.0, 8.0));
}

ArpCallSetup prepareArpeggiator(Arpeggiator& arp, const EngineParams& settings, double rate)
{
    ArpCallSetup setup;
    setup.on = settings.arpOn != 0;
    setup.pattern = settings.arpPattern;
    setup.rise = onePoleDecay(atLeast(0.002, settings.attack / 3.0), rate);
    setup.fall = onePoleDecay(atLeast(0.002, settings.release / 6.9), rate);
    setup.gateDecayMul = onePoleDecay(0.12, rate);
    arp.compensation =
        arpCompensationFor(settings.arpStep, settings.arpGate, rate * settings.arpIncrement, settings.attack);
    return setup;
}

void startArpStep(Arpeggiator& arp, Voices& voices, Rng& rng, int32_t pattern, int64_t step)
{
    arp.stepIndex = step;
    VoiceList held;
    for (int v = 0; v < voiceCount; ++v)
        if (voiceAt(voices, v).gate)
            held.add(v);
    sortByTargetPitch(held, voices);
    if (held.count == 0) {
        arp.voice = -1;
        return;
    }
    const int i = pattern == arpRandom ? arpRandomIndex(rng, held, arp.lastRandom)
                                       : arpOrderIndex(pattern, step, held.count);
    arp.voice = held.index[i];
    Voice& voice = voiceAt(voices, arp.voice);
    restartAttack(voice);
    restartNoteEnvelopes(voice, FmRestart::jump);
}

uint8_t runArpeggiatorLevels(Arpeggiator& arp, Voices& voices, Rng& rng, const ArpCallSetup& setup,
                             ArpGridPoint point)
{
    if (!setup.on) {
        raiseLevelsToOne(arp, setup);
        return allVoices;
    }
    arp.levelsAtOne = false;
    if (point.step != arp.stepIndex)
        startArpStep(arp, voices, rng, setup.pattern, point.step);
    uint8_t playing = 0;
    for (int v = 0; v < voiceCount; ++v) {
        const bool on = point.on && v == arp.voice;
        arp.target[v] = on ? 1.0f : 0.0f;
        playing |= on ? voiceBit(v) : 0;
    }
    moveLevels(arp, setup);
    return playing;
}

void updateDisplayGates(DisplayState& display, const uint8_t* sounding, size_t count, float gateDecayMul)
{
    if (count == 0)
        return;
    // The decays of voices 0..3 and 4..7 in lanes, kept in registers over the samples.
    constexpr Int4 bits[2] = {{1, 2, 4, 8}, {16, 32, 64, 128}};
    const Float4 one = Float4{} + 1.0f;
    Float4 decay[2] = {load4(display.gateDecay), load4(display.gateDecay + 4)};
    uint8_t struck = 0;
    uint8_t throughout = allVoices;
    for (size_t k = 0; k < count; ++k) {
        struck |= sounding[k];
        throughout &= sounding[k];
    }
    if (struck == throughout) {
        // The same voices sound in every sample (all of them, say, or none): theirs end at 1,
        // the others decay sample by sample, and a half whose voices all sound has nothing
        // to step.
        const Int4 set = Int4{} + struck;
        for (int half = 0; half < 2; ++half) {
            const Int4 sounds = (set & bits[half]) != 0;
            if ((sounds[0] & sounds[1] & sounds[2] & sounds[3]) != 0) {
                decay[half] = one;
                continue;
            }
            Float4 falling = decay[half];
            const Int4 fallen = falling == 0.0f; // gates that have decayed to nothing stay there
            if ((fallen[0] & fallen[1] & fallen[2] & fallen[3]) == 0)
                for (size_t k = 0; k < count; ++k)
                    falling *= gateDecayMul;
            decay[half] = sounds ? one : falling;
        }
    } else {
        for (size_t k = 0; k < count; ++k) {
            const Int4 set = Int4{} + sounding[k];
            for (int half = 0; half < 2; ++half)
                decay[half] = (set & bits[half]) != 0 ? one : decay[half] * gateDecayMul;
        }
    }
    std::memcpy(display.gateDecay, &decay[0], sizeof decay[0]);
    std::memcpy(display.gateDecay + 4, &decay[1], sizeof decay[1]);
    const uint8_t last = sounding[count - 1];
    for (int v = 0; v < voiceCount; ++v) {
        display.sounding[v] = (last & voiceBit(v)) != 0 ? 1 : 0;
        display.strike[v] = (struck & voiceBit(v)) != 0 ? 1.0f : display.strike[v];
    }
}

uint8_t keyedVoices(const Voices& voices)
{
    uint8_t keyed = 0;
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voices[static_cast<size_t>(v)];
        keyed |= voice.active && voice.gate ? voiceBit(v) : 0;
    }
    return keyed;
}

} // namespace zembrik::dsp
