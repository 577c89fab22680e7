/*
 * Brings a factory sound's settings into the parameter tree. applySoundOscillators is the shared
 * step: it sets oscillators 1 and 2 from the catalogue record, switches oscillator 3 off, and uses
 * the atomic appliedSound to skip a sound it has already applied. loadFactorySound is the full
 * load. It turns the "source" parameter off if it was on, writes "sound" and clears the preset
 * name. It then resets appliedSound so that the oscillator step runs, and finally writes the 15
 * main values.
 */
#include "processor/sounds/FactorySoundApply.h"

#include "processor/OscWaves.h"
#include "processor/parameters/ParameterValues.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <utility>

namespace zembrik2 {

namespace {

// o is the 0-based oscillator. Settings the sound does not carry (Fine, Pan, Blend, Stereo, Phase,
// Random, Morph, MorphAmt, Route) get fixed values, so nothing from the previous sound lingers on
// an oscillator the sound uses.
void applyOscillator(ParameterTree& parameters, Engine* engine, OscTables& tables, int o, const FactoryOsc& osc)
{
    setOscParam(parameters, o, "On", osc.wave != nullptr ? 1.0f : 0.0f);
    if (osc.wave == nullptr)
        return;  // an unused oscillator keeps its other settings and its table
    installOscWave(tables, engine, parameters, o, osc.wave);
    const std::pair<const char*, float> settings[] = {
        {"Frame", osc.frame},   {"Level", osc.level},    {"Semi", osc.semi},
        {"Fine", 0.0f},         {"Pan", 0.0f},           {"Unison", static_cast<float>(osc.unison)},
        {"Detune", osc.detune}, {"Blend", 0.7f},         {"Stereo", 0.6f},
        {"Phase", 0.0f},        {"Random", 1.0f},        {"Motion", osc.motion},
        {"Speed", osc.speed},   {"Warp", static_cast<float>(osc.warp)}, {"WarpAmt", osc.warpAmt},
        {"Morph", 0.0f},        {"MorphAmt", 0.0f},      {"Route", 0.0f},
    };
    for (const auto& [suffix, value] : settings)
        setOscParam(parameters, o, suffix, value);
}

} // namespace

void setOscParam(juce::AudioProcessorValueTreeState& parameters, int oscillator, const juce::String& suffix, float value)
{
    // The id is built 1-based, so oscillator 1 with suffix "Level" writes "osc2Level".
    setPlainValue(parameters, "osc" + juce::String(oscillator + 1) + suffix, value);
}

void applySoundOscillators(ParameterTree& parameters, Engine* engine, OscTables& tables, SoundLoad& soundLoad,
                           int index)
{
    const std::vector<FactorySound>& sounds = buildFactorySounds();
    // An out-of-range index is pulled to the nearest end: with 24 sounds, 30 becomes 23 and -5
    // becomes 0.
    const int i = std::clamp(index, 0, static_cast<int>(sounds.size()) - 1);
    // exchange stores i and returns the previous value in one step, so only a change of sound does
    // the work below.
    if (soundLoad.appliedSound.exchange(i) == i)
        return;
    const FactorySound& sound = sounds[static_cast<size_t>(i)];
    applyOscillator(parameters, engine, tables, 0, sound.osc[0]);
    applyOscillator(parameters, engine, tables, 1, sound.osc[1]);
    // Only "On" is written for oscillator 3; its other settings stay as they were.
    setOscParam(parameters, 2, "On", 0.0f);
}

void loadFactorySound(Zembrik2Processor& processor, int index)
{
    const std::vector<FactorySound>& sounds = buildFactorySounds();
    const int count = static_cast<int>(sounds.size());
    // Wraps in both directions, unlike the clamp in applySoundOscillators: with 24 sounds, -1
    // gives 23 and 25 gives 1.
    const int j = ((index % count) + count) % count;

    // If "source" is on, rack layer 0 is switched off and "source" set to 0, then the latency is
    // recalculated for the changed source.
    if (processor.parameterValues()["source"].on()) {
        processor.rack.layerOn[0] = false;
        setPlainValue(processor.parameters, "source", 0.0f);
        processor.updateLatency();
    }
    setPlainValue(processor.parameters, "sound", static_cast<float>(j));
    processor.soundLoad.presetName = {};
    processor.soundLoad.appliedSound = -1;  // apply the oscillators even when j was applied last
    applySoundOscillators(processor.parameters, processor.engine, processor.oscTables, processor.soundLoad, j);

    const FactorySound& sound = sounds[static_cast<size_t>(j)];
    struct MainValue {
        ParameterId parameter;
        float value;
    };
    // Written after the oscillators. Each entry pairs a parameter id with the FactorySound field
    // of the same name.
    const MainValue mainValues[] = {
        {"detune", sound.detune},   {"wash", sound.wash},       {"sub", sound.sub},
        {"width", sound.width},     {"tone", sound.tone},       {"attack", sound.attack},
        {"release", sound.release}, {"vibrato", sound.vibrato}, {"vibRate", sound.vibRate},
        {"chorus", sound.chorus},   {"chorusDepth", sound.chorusDepth}, {"chorusRate", sound.chorusRate},
        {"space", sound.space},     {"spaceSize", sound.spaceSize},     {"delayMix", sound.delayMix},
    };
    for (const auto& [parameter, value] : mainValues)
        setPlainValue(processor.parameters, parameter.text, value);
}

} // namespace zembrik2
