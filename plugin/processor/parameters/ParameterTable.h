// The instrument's parameters, each declared once, in the order the host sees them: id, name,
// kind, range, default, text and the engine field it feeds. The parameter layout, the audio
// thread's references, the engine's settings and the face's knobs are all made from these
// rows. Stored states, presets, factory content and host automation refer to the ids, so ids,
// kinds, ranges and order never change: a new parameter is one more row, after the last.
#pragma once

#include "zembrik_dsp.h"
#include "processor/parameters/ParameterText.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zembrik2 {

enum class ParameterKind {
    number,       // a float over its travel
    whole,        // an int from start to end
    toggle,       // a bool
    choice,       // an index into the row's choices
    factorySound, // an index into the factory sounds, named in catalogue order
};

// A float parameter's range: linear, skewed, or skewed so that `centre` sits at the middle of
// the travel. Other kinds use start and end only: an int's bounds, a choice's first and last
// index, 0 and 1 for a bool.
struct Travel {
    float start = 0.0f;
    float end = 1.0f;
    float skew = 1.0f;
    float centre = 0.0f;
    bool centred = false;
};

// A float parameter's text: one of the text functions, or fixedText(suffix, decimals).
struct ValueText {
    juce::String (*function)(float, int) = nullptr;
    const char* suffix = nullptr;
    int decimals = 0;
};

// Fields of one settings block that a value goes to as it is: a float copied, an int
// truncated within the parameter's range, or a flag that is 1 above 0.5.
template <typename Settings>
struct Fields {
    float Settings::*number = nullptr;
    std::int32_t Settings::*whole = nullptr;
    std::uint8_t Settings::*flag = nullptr;
};

// The engine field a parameter feeds as it is, if any: a field of EngineParams for the
// instrument's own parameters, a field of OscParams for an oscillator's.
struct Feed {
    constexpr Feed() = default;
    constexpr Feed(float EngineParams::*field) { engine.number = field; }
    constexpr Feed(std::int32_t EngineParams::*field) { engine.whole = field; }
    constexpr Feed(std::uint8_t EngineParams::*field) { engine.flag = field; }
    constexpr Feed(float OscParams::*field) { oscillator.number = field; }
    constexpr Feed(std::int32_t OscParams::*field) { oscillator.whole = field; }
    constexpr Feed(std::uint8_t OscParams::*field) { oscillator.flag = field; }

    Fields<EngineParams> engine;
    Fields<OscParams> oscillator;
};

struct ParameterRow {
    const char* id;   // an oscillator's row: the suffix after "osc" and its number
    const char* name; // an oscillator's row: the word after "OSC ", its number and a space
    ParameterKind kind;
    Travel travel;
    float defaultValue; // plain: a value, an integer, 0 or 1, or a choice index
    ValueText text;
    std::span<const char* const> choices;
    Feed feed;
};

// The helpers that write the rows below, kept to their own namespace.
namespace parameterTable {

constexpr Travel linear(float start, float end) { return {start, end}; }
constexpr Travel skewed(float start, float end, float skew) { return {start, end, skew}; }
constexpr Travel centred(float start, float end, float centre) { return {start, end, 1.0f, centre, true}; }

constexpr ValueText fixed(const char* suffix, int decimals) { return {nullptr, suffix, decimals}; }

constexpr ParameterRow number(const char* id, const char* name, Travel travel, float defaultValue, ValueText text,
                              Feed feed = {})
{
    return {id, name, ParameterKind::number, travel, defaultValue, text, {}, feed};
}

constexpr ParameterRow whole(const char* id, const char* name, int start, int end, int defaultValue, Feed feed = {})
{
    return {id, name, ParameterKind::whole, linear(static_cast<float>(start), static_cast<float>(end)),
            static_cast<float>(defaultValue), {}, {}, feed};
}

constexpr ParameterRow toggle(const char* id, const char* name, bool defaultValue, Feed feed = {})
{
    return {id, name, ParameterKind::toggle, linear(0.0f, 1.0f), defaultValue ? 1.0f : 0.0f, {}, {}, feed};
}

constexpr ParameterRow choice(const char* id, const char* name, std::span<const char* const> texts, int defaultIndex,
                              Feed feed = {})
{
    return {id, name, ParameterKind::choice, linear(0.0f, static_cast<float>(texts.size() - 1)),
            static_cast<float>(defaultIndex), {}, texts, feed};
}

constexpr ParameterRow factorySoundChoice(const char* id, const char* name)
{
    return {id, name, ParameterKind::factorySound, {}, 0.0f, {}, {}, {}};
}

// The choice texts, in index order.
namespace choices {
inline constexpr const char* key[] = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
inline constexpr const char* move[] = {"Normal", "Eclipse", "Sky", "Riser", "Fold"};
inline constexpr const char* arpPattern[] = {"Up", "Down", "Up-Down", "Converge", "Random"};
inline constexpr const char* arpRate[] = {"1/4",  "1/8",   "1/8T", "1/16",  "1/16T",
                                          "1/32", "1/32T", "1/64", "1/64T", "1/128"};
inline constexpr const char* delayTime[] = {"1/32", "1/16", "1/16D", "1/8T", "1/8",
                                            "1/8D", "1/4T", "1/4",   "1/4D", "1/2"};
inline constexpr const char* source[] = {"Zembrik", "Plugin"};
inline constexpr const char* warp[] = {"Off", "Bend", "Sync", "Formant", "Pulse Width", "Squeeze", "Quantize"};
inline constexpr const char* morph[] = {"Off",     "Low Pass", "High Pass",   "Form Scale",
                                        "Stretch", "Smear",    "Random Amps", "Disperse"};
inline constexpr const char* route[] = {"Filter", "Direct"};
inline constexpr const char* chordNote[] = {"ALL", "LOW", "2ND", "3RD", "4TH", "TOP"};
inline constexpr const char* noteVolumeRate[] = {"1/2", "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"};
} // namespace choices

// The instrument-wide parameters, first in the host's order.
inline constexpr std::array instrumentRows{
    choice("key", "Key", choices::key, 0),
    toggle("minor", "Minor", false),
    whole("octave", "Octave", -2, 2, 0),
    number("glide", "Glide", centred(0.0f, 10.0f, 1.2f), 0.0f, {timeText}, &EngineParams::glide),
    number("zembrik", "Move Time", centred(0.0f, 8.0f, 2.5f), 2.5f, {timeText}),
    number("wash", "Wash", linear(0.0f, 100.0f), 0.0f, {centsText}, &EngineParams::wash),
    number("detune", "Detune", linear(0.0f, 80.0f), 24.0f, {centsText}, &EngineParams::detune),
    number("space", "Space", linear(0.0f, 1.0f), 0.0f, {percentText}),
    number("tone", "Low-Pass", centred(60.0f, 20000.0f, 1500.0f), 20000.0f, {frequencyText}, &EngineParams::tone),
    number("width", "Width", linear(0.0f, 2.0f), 1.0f, {percentText}, &EngineParams::width),
    number("release", "Release", centred(0.05f, 6.0f, 1.0f), 1.0f, {timeText}, &EngineParams::release),
    choice("move", "Move", choices::move, 0, &EngineParams::move),
    toggle("oneFinger", "One Finger", false),
    toggle("arpOn", "Arp", false, &EngineParams::arpOn),
    choice("arpPattern", "Arp Order", choices::arpPattern, 0, &EngineParams::arpPattern),
    choice("arpRate", "Arp Rate", choices::arpRate, 3),
    toggle("arpSync", "Arp Sync", true),
    number("arpSpeed", "Arp Speed", centred(0.9f, 50.0f, 5.0f), 8.0f, {stepsPerSecondText}),
    number("arpGate", "Arp Gate", linear(0.1f, 1.0f), 0.6f, {percentText}, &EngineParams::arpGate),
    number("sub", "Sub", linear(0.0f, 1.0f), 0.0f, {percentText}, &EngineParams::sub),
    number("attack", "Attack", centred(0.001f, 5.0f, 0.4f), 0.001f, {timeText}, &EngineParams::attack),
    number("vibrato", "Vibrato", linear(0.0f, 1.0f), 0.0f, fixed(" st", 2), &EngineParams::vibrato),
    number("vibRate", "Vibrato Rate", centred(0.5f, 12.0f, 5.5f), 5.5f, fixed(" Hz", 1), &EngineParams::vibRate),
    number("chorus", "Chorus", linear(0.0f, 1.0f), 0.0f, {percentText}),
    number("chorusDepth", "Chorus Depth", linear(0.0f, 1.0f), 0.5f, {percentText}),
    number("chorusRate", "Chorus Rate", centred(0.05f, 5.0f, 0.6f), 0.5f, fixed(" Hz", 2)),
    number("delayMix", "Delay", linear(0.0f, 1.0f), 0.0f, {percentText}),
    choice("delayTime", "Delay Time", choices::delayTime, 5),
    number("delayFeedback", "Feedback", linear(0.0f, 0.9f), 0.35f, {percentText}),
    number("delayPingPong", "Ping-Pong", linear(0.0f, 1.0f), 1.0f, {percentText}),
    number("delayTone", "Delay Tone", centred(500.0f, 18000.0f, 4000.0f), 5000.0f, {frequencyText}),
    number("spaceSize", "Size", linear(0.0f, 1.0f), 0.5f, {percentText}),
    number("preDelay", "Pre-Delay", linear(0.0f, 0.25f), 0.02f, {millisecondsText}),
    factorySoundChoice("sound", "Sound"),
    number("glideCurve", "Glide Curve", linear(0.0f, 1.0f), 0.5f, {glideCurveText}, &EngineParams::glideCurve),
    number("glideCascade", "Glide Cascade", linear(0.0f, 1.0f), 0.0f, {percentText}, &EngineParams::glideCascade),
    choice("source", "Source", choices::source, 0),
};

// The parameters of one wavetable oscillator, made for oscillators 1, 2 and 3 in turn.
inline constexpr std::array oscillatorRows{
    toggle("On", "On", false, &OscParams::on),
    number("Motion", "Motion", linear(0.0f, 1.0f), 0.0f, {percentText}, &OscParams::motion),
    number("Speed", "Speed", skewed(0.02f, 8.0f, 0.4f), 0.4f, fixed(" Hz", 2), &OscParams::speed),
    number("Frame", "Frame", linear(0.0f, 1.0f), 0.0f, {percentText}, &OscParams::frame),
    number("Level", "Level", linear(0.0f, 1.0f), 0.8f, {percentText}, &OscParams::level),
    number("Pan", "Pan", linear(-1.0f, 1.0f), 0.0f, {panText}, &OscParams::pan),
    whole("Semi", "Pitch", -48, 48, 0, &OscParams::semi),
    number("Fine", "Fine", linear(-100.0f, 100.0f), 0.0f, {centsText}, &OscParams::fine),
    whole("Unison", "Unison", 1, 16, 1, &OscParams::unison),
    number("Detune", "Detune", linear(0.0f, 1.0f), 0.2f, {percentText}, &OscParams::detune),
    number("Blend", "Blend", linear(0.0f, 1.0f), 0.7f, {percentText}, &OscParams::blend),
    number("Stereo", "Stereo", linear(0.0f, 1.0f), 0.5f, {percentText}, &OscParams::stereo),
    number("Phase", "Phase", linear(0.0f, 1.0f), 0.0f, {degreesText}, &OscParams::phase),
    number("Random", "Random Phase", linear(0.0f, 1.0f), 1.0f, {percentText}, &OscParams::random),
    choice("Warp", "Warp", choices::warp, 0, &OscParams::warp),
    number("WarpAmt", "Warp Amount", linear(0.0f, 1.0f), 0.0f, {percentText}, &OscParams::warpAmt),
    choice("Morph", "Morph", choices::morph, 0, &OscParams::morph),
    number("MorphAmt", "Morph Amount", linear(0.0f, 1.0f), 0.0f, {percentText}, &OscParams::morphAmt),
    choice("Route", "Route", choices::route, 0, &OscParams::route),
};

// The closing parameters: the output level and the two note effects.
inline constexpr std::array closingRows{
    number("output", "Output", skewed(-60.0f, 0.0f, 2.2f), 0.0f, {decibelText}),
    choice("nvNote", "Note Vibrato Note", choices::chordNote, 5, &EngineParams::nvNote),
    number("nvDepth", "Note Vibrato Depth", skewed(0.0f, 100.0f, 0.6f), 0.0f, {depthCentsText}),
    number("nvRate", "Note Vibrato Rate", skewed(0.5f, 12.0f, 0.6f), 5.5f, fixed(" Hz", 1), &EngineParams::nvRate),
    number("nvStart", "Note Vibrato Start", skewed(0.0f, 6.0f, 0.6f), 0.5f, fixed(" s", 1), &EngineParams::nvStart),
    number("nvEnd", "Note Vibrato End", skewed(0.1f, 8.0f, 0.6f), 8.0f, {endTimeText}),
    choice("nlNote", "Note Volume Note", choices::chordNote, 3, &EngineParams::nlNote),
    number("nlDepth", "Note Volume Depth", linear(0.0f, 1.0f), 0.0f, {depthPercentText}, &EngineParams::nlDepth),
    choice("nlRate", "Note Volume Rate", choices::noteVolumeRate, 4),
    number("nlStart", "Note Volume Start", skewed(0.0f, 6.0f, 0.6f), 0.0f, fixed(" s", 1), &EngineParams::nlStart),
    number("nlEnd", "Note Volume End", skewed(0.1f, 8.0f, 0.6f), 8.0f, {endTimeText}),
};

} // namespace parameterTable

using parameterTable::closingRows;
using parameterTable::instrumentRows;
using parameterTable::oscillatorRows;

inline constexpr int oscillatorCount = 3;
inline constexpr int firstOscillatorParameter = static_cast<int>(instrumentRows.size());
inline constexpr int firstClosingParameter =
    firstOscillatorParameter + oscillatorCount * static_cast<int>(oscillatorRows.size());
inline constexpr int parameterCount = firstClosingParameter + static_cast<int>(closingRows.size());

// The parameter at a place in the host's order: its row, and for an oscillator's parameter
// the oscillator's number 1..3 (else 0).
struct ParameterEntry {
    const ParameterRow& row;
    int oscillator;
};

constexpr ParameterEntry parameterAt(int index)
{
    if (index < firstOscillatorParameter)
        return {instrumentRows[static_cast<size_t>(index)], 0};
    if (index < firstClosingParameter) {
        const int n = index - firstOscillatorParameter;
        const int perOscillator = static_cast<int>(oscillatorRows.size());
        return {oscillatorRows[static_cast<size_t>(n % perOscillator)], 1 + n / perOscillator};
    }
    return {closingRows[static_cast<size_t>(index - firstClosingParameter)], 0};
}

// True when id is the entry's: the row's id, or for an oscillator's parameter "osc", the
// oscillator's number and the row's id.
constexpr bool entryHasId(const ParameterEntry& entry, std::string_view id)
{
    const std::string_view rowId = entry.row.id;
    if (entry.oscillator == 0)
        return id == rowId;
    const char number = static_cast<char>('0' + entry.oscillator);
    return id.size() == 4 + rowId.size() && id.starts_with("osc") && id[3] == number && id.ends_with(rowId);
}

// The place of an id in the host's order, or -1 when no parameter has it.
constexpr int parameterIndex(std::string_view id)
{
    for (int i = 0; i < parameterCount; ++i)
        if (entryHasId(parameterAt(i), id))
            return i;
    return -1;
}

// A parameter named in code by its id, which the build checks against the table, with its
// place in the host's order: `cached["glide"]` reads a value without any search by name.
struct ParameterId {
    consteval ParameterId(const char* id) : text(id), index(parameterIndex(id))
    {
        if (index < 0)
            throw "no parameter has this id"; // stops the build
    }

    const char* text;
    int index;
};

// The id and the display name of the parameter at a place in the host's order.
juce::String parameterIdAt(int index);
juce::String parameterNameAt(int index);

} // namespace zembrik2
