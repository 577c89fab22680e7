#include "processor/audio/EngineSettings.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zembrik2 {

namespace {

// "nvEnd" and "nlEnd" read "NEVER" from here up; the engine takes 8 s as never.
constexpr float neverSeconds = 8.0f;
constexpr float neverThreshold = 7.95f;

float endSeconds(float value) { return value >= neverThreshold ? neverSeconds : value; }

// The note volume pulse's period in beats, per "nlRate" choice.
double noteVolumePeriod(int nlRate)
{
    constexpr std::array<double, 7> beats{2.0, 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 6, 1.0 / 8};
    return beats[static_cast<size_t>(std::clamp(nlRate, 0, 6))];
}

// Writes a value into the field of a settings block that it feeds as it is, if any.
template <typename Settings>
void feed(Settings& settings, const Fields<Settings>& fields, const CachedValue& value)
{
    if (fields.number != nullptr)
        settings.*fields.number = value.get();
    else if (fields.whole != nullptr)
        settings.*fields.whole = value.whole();
    else if (fields.flag != nullptr)
        settings.*fields.flag = value.on() ? 1 : 0;
}

} // namespace

double arpStepBeats(int arpRate)
{
    constexpr std::array<double, 10> beats{1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 6, 1.0 / 8, 1.0 / 12, 1.0 / 16, 1.0 / 24, 1.0 / 32};
    return beats[static_cast<size_t>(std::clamp(arpRate, 0, 9))];
}

EngineParams engineSettings(const CachedParameters& p, const FactorySound& s)
{
    EngineParams e;
    std::memset(&e, 0, sizeof e); // padding travels as zero
    e.spare = 0.0f;
    e.velocityAmount = 1.0f;
    e.bendRange = 2.0f;
    e.filterType = 0;
    e.filterVibrato = 0.0f;

    for (int index = 0; index < parameterCount; ++index) {
        const ParameterEntry entry = parameterAt(index);
        const CachedValue& value = p.values[static_cast<size_t>(index)];
        if (entry.oscillator == 0)
            feed(e, entry.row.feed.engine, value);
        else
            feed(e.osc[static_cast<size_t>(entry.oscillator - 1)], entry.row.feed.oscillator, value);
    }

    // The fields that take a value converted, or more than one value.
    const float zembrik = p["zembrik"].get();
    e.moveTime = std::max(p["glide"].get(), zembrik < 0.05f ? 2.5f : zembrik);
    e.arpStep = p["arpSync"].on() ? arpStepBeats(p["arpRate"].whole()) : 1.0;
    e.nvDepth = p["nvDepth"].get() / 100.0f; // cents to semitones
    e.nvEnd = endSeconds(p["nvEnd"].get());
    e.nlPeriod = noteVolumePeriod(p["nlRate"].whole());
    e.nlEnd = endSeconds(p["nlEnd"].get());

    e.voiceMode = s.voiceMode;
    e.sawCount = s.sawCount;
    e.pulse = s.pulse;
    e.decay = s.decay;
    e.sustain = s.sustain;
    e.filterEnv = s.filterEnv;
    e.filterEnvDecay = s.filterEnvDecay;
    e.resonance = s.resonance;
    e.noise = s.noise;
    e.fmRatio = s.fmRatio;
    e.fmIndexStart = s.fmIndexStart;
    e.fmIndexEnd = s.fmIndexEnd;
    e.fmDecay = s.fmDecay;
    e.fm2Ratio = s.fm2Ratio;
    e.fm2Index = s.fm2Index;
    e.fm2Decay = s.fm2Decay;
    e.fm2Level = s.fm2Level;
    e.harmonic2 = s.harmonic2;
    e.harmonic3 = s.harmonic3;
    e.fmStack = s.fmStack;
    e.vowel = s.vowel;
    e.voiceLevel = s.voiceLevel;
    return e;
}

} // namespace zembrik2
