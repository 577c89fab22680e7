// Scripted chord sequences and named settings presets for listening to the engine, shared by
// the render_chords tool, the tests and the benchmarks. Header-only, on the flat interface.
//
// A script is plain text, one event per line; '#' starts a comment, blank lines are skipped:
//     <seconds> on <note> [velocity]     key down; velocity 0..1, 0.8 when left out
//     <seconds> off <note>               key up
//     <seconds> end                      length of the render (else the last event + 2 s)
// Times are seconds from the start, never decreasing; notes are MIDI numbers 0..127.
#pragma once

#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zembrik::tools {

struct ChordEvent {
    double seconds = 0.0;
    bool on = true;        // key down (true) or key up
    int note = 60;
    float velocity = 0.8f; // 0..1, key down only
};

struct ChordScript {
    std::vector<ChordEvent> events; // in time order
    double endSeconds = 0.0;        // length of the render
};

// The script or, for text that is not one, a message naming the line at fault.
struct ChordScriptResult {
    std::optional<ChordScript> script;
    std::string error;
};

inline constexpr double kMaxScriptSeconds = 600.0;     // keeps a render of any script bounded
inline constexpr size_t kMaxScriptBytes = 1u << 20;
inline constexpr double kDefaultTailSeconds = 2.0;      // after the last event: the release rings out
inline constexpr float kDefaultVelocity = 0.8f;         // the velocity the chord pads play with

// C major, then F major: the three voices glide from one chord to the next.
inline constexpr std::string_view kCMajorToFMajorScript = R"(# C major, then F major
0.0 on 60
0.0 on 64
0.0 on 67
2.0 off 60
2.0 off 64
2.0 off 67
2.0 on 65
2.0 on 69
2.0 on 72
4.0 off 65
4.0 off 69
4.0 off 72
6.0 end
)";

// Eight notes held for ten seconds: every voice sounds.
inline constexpr std::string_view kEightVoiceScript = R"(# eight voices held
0.0 on 48
0.0 on 55
0.0 on 60
0.0 on 64
0.0 on 67
0.0 on 71
0.0 on 74
0.0 on 79
10.0 end
)";

struct NamedScript {
    const char* name;
    std::string_view text;
};

inline constexpr NamedScript kChordScripts[] = {
    {"c-to-f", kCMajorToFMajorScript},
    {"eight", kEightVoiceScript},
};

namespace detail {

// A token quoted in an error message: at most 24 bytes, anything unprintable as '?'.
inline std::string quoted(std::string_view token)
{
    std::string out = "'";
    for (size_t i = 0; i < token.size() && i < 24; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (token.size() > 24)
        out += "...";
    return out + "'";
}

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline std::vector<std::string_view> tokens(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !isSpace(line[i]))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole token as a number, or nothing.
template <typename T>
std::optional<T> number(std::string_view token)
{
    T value{};
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

} // namespace detail

inline ChordScriptResult parseChordScript(std::string_view text)
{
    using detail::quoted;
    ChordScriptResult result;
    if (text.size() > kMaxScriptBytes) {
        result.error = "script larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return result;
    }
    ChordScript script;
    std::optional<double> end;
    double lastTime = 0.0;
    int lineNumber = 0;
    auto fail = [&](const std::string& message) {
        result.error = "line " + std::to_string(lineNumber) + ": " + message;
        return result;
    };

    while (!text.empty()) {
        ++lineNumber;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        line = line.substr(0, line.find('#'));
        const std::vector<std::string_view> words = detail::tokens(line);
        if (words.empty())
            continue;
        if (end)
            return fail("nothing may follow 'end'");

        const std::optional<double> time = detail::number<double>(words[0]);
        if (!time || !std::isfinite(*time))
            return fail("expected a time in seconds, got " + quoted(words[0]));
        if (*time < 0.0 || *time > kMaxScriptSeconds)
            return fail("time " + quoted(words[0]) + " is outside 0.." + std::to_string(int(kMaxScriptSeconds)) + " s");
        if (*time < lastTime)
            return fail("time " + quoted(words[0]) + " is earlier than the line before");
        lastTime = *time;

        if (words.size() < 2)
            return fail("expected 'on', 'off' or 'end' after the time");
        const std::string_view verb = words[1];
        if (verb == "end") {
            if (words.size() != 2)
                return fail("'end' takes nothing more");
            end = *time;
            continue;
        }
        if (verb != "on" && verb != "off")
            return fail("expected 'on', 'off' or 'end', got " + quoted(verb));

        ChordEvent event;
        event.seconds = *time;
        event.on = verb == "on";
        const size_t most = event.on ? 4 : 3;
        if (words.size() < 3 || words.size() > most)
            return fail(event.on ? "expected '<seconds> on <note> [velocity]'" : "expected '<seconds> off <note>'");
        const std::optional<int> note = detail::number<int>(words[2]);
        if (!note || *note < 0 || *note > 127)
            return fail("expected a note 0..127, got " + quoted(words[2]));
        event.note = *note;
        if (words.size() == 4) {
            const std::optional<float> velocity = detail::number<float>(words[3]);
            if (!velocity || !(*velocity >= 0.0f && *velocity <= 1.0f))
                return fail("expected a velocity 0..1, got " + quoted(words[3]));
            event.velocity = *velocity;
        }
        script.events.push_back(event);
    }

    if (script.events.empty()) {
        result.error = "the script plays no notes";
        return result;
    }
    script.endSeconds = end ? *end : std::min(lastTime + kDefaultTailSeconds, kMaxScriptSeconds);
    result.script = std::move(script);
    return result;
}

// ---- Presets --------------------------------------------------------------------------

// The settings the engine starts with: a slow pad of nine saws through the low-pass, no
// wavetable oscillators, no arpeggiator, no note effects. The beat increments are those of
// 120 beats per minute at the given host rate.
inline EngineParams basePreset(double hostRate)
{
    EngineParams p = zembrik::dsp::defaultEngineParams();
    p.arpIncrement = 2.0 / hostRate;
    p.beatIncrement = 2.0 / hostRate;
    return p;
}

// Each preset's output level keeps the eight-voice script below full scale.
struct ChordPreset {
    const char* name;
    const char* description;
    void (*apply)(EngineParams&); // changes the base preset
};

inline constexpr ChordPreset kChordPresets[] = {
    {"saw", "nine saws with pulse, sub and noise",
     [](EngineParams& p) {
         p.voiceMode = 0;
         p.sawCount = 9;
         p.pulse = 0.35f;
         p.sub = 0.4f;
         p.noise = 0.05f;
         p.filterEnv = 0.25f;
         p.voiceLevel = 0.5f;
     }},
    {"fm", "FM stack of three detuned copies with a second pair",
     [](EngineParams& p) {
         p.voiceMode = 1;
         p.fmStack = 3;
         p.detune = 12.0f;
         p.fmRatio = 2.0f;
         p.fmIndexStart = 4.0f;
         p.fmIndexEnd = 1.2f;
         p.fmDecay = 0.6f;
         p.fm2Ratio = 14.0f;
         p.fm2Index = 1.5f;
         p.fm2Decay = 0.05f;
         p.fm2Level = 0.2f;
         p.harmonic2 = 0.1f;
         p.sub = 0.2f;
         p.tone = 9000.0f;
         p.voiceLevel = 0.6f;
     }},
    {"vowel", "seven saws through the vowel filter",
     [](EngineParams& p) {
         p.voiceMode = 2;
         p.sawCount = 7;
         p.detune = 18.0f;
         p.vowel = 0.3f;
         p.sub = 0.2f;
         p.noise = 0.02f;
         p.tone = 9000.0f;
         p.voiceLevel = 0.5f;
     }},
    {"sub", "the sub oscillator alone",
     [](EngineParams& p) {
         p.voiceMode = 3;
         p.sub = 1.0f;
         p.tone = 2000.0f;
         p.voiceLevel = 0.8f;
     }},
};

inline const ChordPreset* findChordPreset(std::string_view name)
{
    for (const ChordPreset& preset : kChordPresets)
        if (name == preset.name)
            return &preset;
    return nullptr;
}

inline std::optional<std::string_view> findChordScript(std::string_view name)
{
    for (const NamedScript& script : kChordScripts)
        if (name == script.name)
            return script.text;
    return std::nullopt;
}

// The preset's settings at a host rate; for an unknown name, nothing.
inline std::optional<EngineParams> chordPresetParams(std::string_view name, double hostRate)
{
    const ChordPreset* preset = findChordPreset(name);
    if (!preset)
        return std::nullopt;
    EngineParams params = basePreset(hostRate);
    preset->apply(params);
    return params;
}

} // namespace zembrik::tools
