// Renders a scripted chord sequence through the engine's flat interface into a 32-bit float
// WAV file, so that anyone can listen to what the engine makes of a preset.
//
//     render_chords [--preset NAME] [--script NAME | --script-file PATH]
//                   [--rate HZ] [--block N] [--oversampling N] OUTPUT.wav
//     render_chords --list
//     render_chords --help
#include "chord_script.h"
#include "zembrik_dsp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using namespace zembrik::tools;

// Parsed command line; a field not given on the command line keeps the default shown here, and
// list and help only choose what main does.
struct Options {
    std::string preset = "saw";
    std::string scriptName = "c-to-f";
    std::string scriptFile;
    int rate = 48000;    // host sample rate, Hz
    int block = 512;
    int oversampling = 0; // 0: the engine chooses (2x below 88 kHz)
    std::string output;
    bool list = false;
    bool help = false;
};

// Also appended to the error for an unknown option or a missing output file.
constexpr const char* kUsage =
    "usage: render_chords [options] OUTPUT.wav\n"
    "  --preset NAME        settings preset (default saw; see --list)\n"
    "  --script NAME        built-in script (default c-to-f; see --list)\n"
    "  --script-file PATH   a script file: lines '<seconds> on <note> [velocity]',\n"
    "                       '<seconds> off <note>', '<seconds> end'; '#' comments\n"
    "  --rate HZ            host sample rate, 8000..384000 (default 48000)\n"
    "  --block N            samples per engine_process call, 1..8192 (default 512)\n"
    "  --oversampling N     0 automatic (default), 1 or 2\n"
    "  --list               list the presets and built-in scripts\n"
    "  --help, -h           show this text\n";

// Prints one line to stderr and returns false, so the parsing and reading functions can end with
// `return fail(...)`; render ignores the result and returns 1 itself.
bool fail(const std::string& message)
{
    std::fprintf(stderr, "render_chords: %s\n", message.c_str());
    return false;
}

// The whole text must be one number in [low, high]; e.g. "48000x" fails because parsing stops
// before the end, and "-1" for --block fails the range; on failure out is left unchanged.
template <typename T>
bool parseNumber(std::string_view text, T low, T high, T& out)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || !(value >= low && value <= high))
        return false;
    out = value;
    return true;
}

// --help returns at once, so arguments after it are never checked; any other argument not starting
// with "--" is taken as the output file, and only one is accepted.
bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--list") {
            options.list = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        }
        if (arg.starts_with("--")) {
            if (i + 1 >= argc)
                return fail(std::string(arg) + " needs a value");
            // The next argument is always taken as the value, even if it starts with "--":
            // "--preset --list" asks for a preset named "--list".
            const std::string_view value = argv[++i];
            if (arg == "--preset")
                options.preset = value;
            else if (arg == "--script")
                options.scriptName = value;
            else if (arg == "--script-file")
                options.scriptFile = value;
            else if (arg == "--rate") {
                if (!parseNumber(value, 8000, 384000, options.rate))
                    return fail("--rate must be a whole number of hertz from 8000 to 384000");
            } else if (arg == "--block") {
                if (!parseNumber(value, 1, 8192, options.block))
                    return fail("--block must be a whole number from 1 to 8192");
            } else if (arg == "--oversampling") {
                if (!parseNumber(value, 0, 2, options.oversampling))
                    return fail("--oversampling must be 0, 1 or 2");
            } else {
                // An unknown option is noticed only after its value was consumed, so a trailing
                // "--foo" reports that it needs a value.
                return fail("unknown option " + std::string(arg) + "\n" + kUsage);
            }
            continue;
        }
        if (!options.output.empty())
            return fail("more than one output file given");
        options.output = arg;
    }
    // --list needs no output file; every other run does.
    if (!options.list && options.output.empty())
        return fail(std::string("no output file given\n") + kUsage);
    return true;
}

// %-8s pads each preset name to eight columns so the descriptions line up.
void listChoices()
{
    std::printf("presets:\n");
    for (const ChordPreset& preset : kChordPresets)
        std::printf("  %-8s %s\n", preset.name, preset.description);
    std::printf("scripts:\n");
    for (const NamedScript& script : kChordScripts)
        std::printf("  %s\n", script.name);
}

// A script file, when given, wins over --script; a built-in script is copied into text.
bool readScriptText(const Options& options, std::string& text)
{
    if (options.scriptFile.empty()) {
        const std::optional<std::string_view> builtIn = findChordScript(options.scriptName);
        if (!builtIn)
            return fail("unknown script '" + options.scriptName + "' (see --list)");
        text = *builtIn;
        return true;
    }
    std::ifstream file(options.scriptFile, std::ios::binary);
    if (!file)
        return fail("cannot open " + options.scriptFile);
    // One byte more than a script may hold, so that the parser sees an oversized file.
    text.assign(kMaxScriptBytes + 1, '\0');
    // Reading fewer bytes than asked sets eof and fail but not bad, so reaching the end of a short
    // file is not an error; gcount then gives the bytes actually read.
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad())
        return fail("cannot read " + options.scriptFile);
    text.resize(static_cast<size_t>(file.gcount()));
    return true;
}

// 32-bit float WAV: RIFF header, "fmt " (format 3, IEEE float), "fact" and "data".
class FloatWavWriter {
public:
    // All sizes are written up front from frames, so the caller must write exactly frames stereo
    // frames; e.g. 288000 frames give 2,304,000 data bytes and a RIFF size of 2,304,050, and 600 s
    // at 384 kHz still fits in 32 bits at 1,843,200,000 bytes.
    FloatWavWriter(const std::string& path, uint32_t rate, uint32_t frames) : file_(path, std::ios::binary)
    {
        const uint32_t dataBytes = frames * 2u * 4u;
        put("RIFF");
        put32(4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
        put("WAVE");
        put("fmt ");
        // An 18-byte fmt chunk ends with the extension size field, written below as 0.
        put32(18);
        put16(3);            // IEEE float
        put16(2);            // channels
        put32(rate);
        put32(rate * 2 * 4); // bytes per second
        put16(2 * 4);        // bytes per frame
        put16(32);           // bits per sample
        put16(0);            // no extension
        // The fact chunk carries the frame count per channel.
        put("fact");
        put32(4);
        put32(frames);
        put("data");
        put32(dataBytes);
    }

    // Interleaves the channels: left then right for each frame.
    void write(const float* left, const float* right, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            putFloat(left[i]);
            putFloat(right[i]);
        }
    }

    // The stream's fail state sticks, so this also reports a failed write from the header or any
    // earlier block.
    bool finish()
    {
        file_.flush();
        return static_cast<bool>(file_);
    }
    bool opened() const { return file_.is_open(); }

private:
    // Writes the four characters without the literal's terminating NUL.
    void put(const char (&tag)[5]) { file_.write(tag, 4); }
    // Little-endian, low byte first: 18 as put32 gives the bytes 0x12 0x00 0x00 0x00, and put16
    // keeps only the low two.
    void putBytes(uint32_t value, int count)
    {
        char bytes[4];
        for (int i = 0; i < count; ++i)
            bytes[i] = static_cast<char>((value >> (8 * i)) & 0xffu);
        file_.write(bytes, count);
    }
    void put16(uint32_t value) { putBytes(value, 2); }
    void put32(uint32_t value) { putBytes(value, 4); }
    // Copies the float's bit pattern so it is written little-endian whatever the host byte order.
    void putFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        put32(bits);
    }

    std::ofstream file_;
};

struct Summary {
    uint64_t frames = 0;
    uint64_t nonFinite = 0;
    double peak = 0.0;
    double sumSquares = 0.0;

    // Non-finite samples are only counted; they stay out of the peak and the sum of squares.
    void add(const float* x, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            if (!std::isfinite(x[i])) {
                ++nonFinite;
                continue;
            }
            peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
            sumSquares += static_cast<double>(x[i]) * x[i];
        }
    }
};

// Silence gives -inf, which printf shows as "-inf"; e.g. a peak of 0.5 gives about -6.0 dBFS.
double decibels(double amplitude)
{
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -INFINITY;
}

int render(const Options& options, const ChordScript& script, EngineParams params)
{
    const uint32_t rate = static_cast<uint32_t>(options.rate);
    // E.g. a 6.0 s script at 48000 Hz renders 288000 frames; events at or after that sample are
    // never played.
    const uint64_t frames = static_cast<uint64_t>(std::llround(script.endSeconds * rate));
    FloatWavWriter wav(options.output, rate, static_cast<uint32_t>(frames));
    if (!wav.opened()) {
        fail("cannot create " + options.output);
        return 1;
    }

    Engine* engine = engine_new();
    engine_prepare(engine, rate, options.block, options.oversampling);
    std::vector<float> left(static_cast<size_t>(options.block)), right(static_cast<size_t>(options.block));
    Summary summary;

    size_t next = 0; // first event not yet played
    for (uint64_t position = 0; position < frames;) {
        // Events are played at their own sample: a call ends where the next event falls.
        uint64_t until = std::min<uint64_t>(position + static_cast<uint64_t>(options.block), frames);
        // All events due at or before the current sample are sent before the call; the first later
        // event shortens the call. E.g. with block 512 at 48 kHz, an event at 2.0 s falls on
        // sample 96000, so the call starting at 95744 renders 256 samples and the next call starts
        // on the event.
        for (; next < script.events.size(); ++next) {
            const ChordEvent& event = script.events[next];
            const uint64_t at = static_cast<uint64_t>(std::llround(event.seconds * rate));
            if (at > position) {
                until = std::min(until, at);
                break;
            }
            if (event.on)
                engine_note_on(engine, event.note, event.velocity);
            else
                engine_note_off(engine, event.note);
        }
        // n is at least 1: the loop runs only while position < frames, and the only event that can
        // shorten a call lies after position.
        const size_t n = static_cast<size_t>(until - position);
        // Only the first n samples are cleared and handed to the engine and the writer.
        std::fill(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
        std::fill(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
        engine_process(engine, left.data(), right.data(), n, &params, 1.0f, nullptr, 0, nullptr);
        // Advancing by n times the increments keeps the beat clock continuous across shortened
        // calls; at 120 beats per minute, 48000 samples at 48 kHz move two beats.
        params.songPosition += static_cast<double>(n) * params.beatIncrement;
        params.arpPosition += static_cast<double>(n) * params.arpIncrement;
        summary.add(left.data(), n);
        summary.add(right.data(), n);
        wav.write(left.data(), right.data(), n);
        position = until;
    }
    // Read before the engine is freed; the latency is only reported, the output is not shifted by
    // it.
    const uint32_t latency = engine_latency_samples(engine);
    engine_free(engine);

    if (!wav.finish()) {
        fail("cannot write " + options.output);
        return 1;
    }
    // Both channels count, so the rms is over every written sample, non-finite ones included in
    // the divisor.
    const double samples = 2.0 * static_cast<double>(frames);
    std::printf("%s: preset %s, %llu frames at %u Hz (%.2f s), latency %u samples\n", options.output.c_str(),
                options.preset.c_str(), static_cast<unsigned long long>(frames), rate, script.endSeconds, latency);
    std::printf("peak %.1f dBFS, rms %.1f dBFS, %llu non-finite samples\n", decibels(summary.peak),
                decibels(samples > 0.0 ? std::sqrt(summary.sumSquares / samples) : 0.0),
                static_cast<unsigned long long>(summary.nonFinite));
    // Exit codes: 0 clean, 1 for any error, 2 when the file was written but holds non-finite
    // samples.
    return summary.nonFinite > 0 ? 2 : 0;
}

} // namespace

// Help wins over --list; the preset is checked before the script is read, and the script before
// anything is rendered.
int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return 1;
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.list) {
        listChoices();
        return 0;
    }
    const std::optional<EngineParams> params = chordPresetParams(options.preset, options.rate);
    if (!params) {
        fail("unknown preset '" + options.preset + "' (see --list)");
        return 1;
    }
    std::string text;
    if (!readScriptText(options, text))
        return 1;
    const ChordScriptResult parsed = parseChordScript(text);
    if (!parsed.script) {
        // The error names the script file, or the built-in script, before the parser's line
        // message.
        fail((options.scriptFile.empty() ? options.scriptName : options.scriptFile) + ", " + parsed.error);
        return 1;
    }
    return render(options, *parsed.script, *params);
}
