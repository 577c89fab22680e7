/*
 * Reads RIFF WAVE bytes into a wavetable. walkChunks steps through the chunk headers.
 * read_wav_table takes its format from the last "fmt " chunk and its samples from the first "data"
 * body, averages the channels of each frame to mono, and cuts the result into cycles. The cycle
 * length comes from wav_cycle_length, which hands a "clm " text to parseCycleLength. A cycle of
 * any other length than kCycleLength is brought to it by resample_cycle. The little-endian helpers
 * read raw offsets, so every caller must check them against the span size first.
 */
#include "wt/import/wav.h"

#include "wt/fft.h"
#include "wt/utf8_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace zembrik::dsp {
namespace {

// WAVE format tags for integer PCM, IEEE float and the extensible header, whose real tag sits at
// the start of its sub-format.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// No more than this many bytes of a "clm " body reach parseCycleLength, however large the chunk
// says it is.
constexpr std::size_t kClmTextBytes = 256;

using Bytes = std::span<const std::uint8_t>;

// Little-endian, and unchecked: the caller must make sure at + 1 (at + 3 for readU32) lies inside
// the span.
std::uint32_t readU16(Bytes bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

std::uint32_t readU32(Bytes bytes, std::size_t at)
{
    return readU16(bytes, at) | readU16(bytes, at + 2) << 16;
}

// The size is checked first, so a tag near the end of the file is compared only when all four of
// its bytes exist.
bool hasTag(Bytes bytes, std::size_t at, const char* tag)
{
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// Offsets count from the start of the file, and bodyStart is always headerStart + 8.
struct Chunk {
    std::size_t headerStart;
    std::size_t bodyStart;
    std::uint32_t size;  // as declared; the body may run past the end of the file
};

// Visits every chunk whose 8-byte header lies inside the file, from offset 12, until visit
// returns false. Chunk bodies are padded to an even size.
template <typename Visit>
void walkChunks(Bytes bytes, Visit visit)
{
    std::uint64_t offset = 12;  // 64 bits: offset + 8 + a declared size never overflows
    while (offset + 8 <= bytes.size()) {
        const auto start = static_cast<std::size_t>(offset);
        const Chunk chunk{start, start + 8, readU32(bytes, start + 4)};
        if (!visit(chunk))
            return;
        // This adds the pad byte: a 5-byte chunk at offset 12 has its body at 20 to 24, so the
        // next header is at 26, not 25. A declared size too large moves the offset past the file
        // and ends the walk.
        offset = static_cast<std::uint64_t>(chunk.bodyStart) + chunk.size + (chunk.size & 1u);
    }
}

// The 16-bit format tag (replaced by the sub-format tag for extensible files), the channel count
// and the bits per sample, all from the "fmt " body.
struct WavFormat {
    std::uint32_t tag;
    std::uint32_t channels;
    std::uint32_t bits;
};

// Where the first "data" body starts, and the size it declares, which may exceed what the file
// holds.
struct DataChunk {
    std::size_t start;
    std::uint32_t size;
};

// One channel sample at `at`, converted to -1..1 the way its encoding defines full scale.
float decodeSample(Bytes bytes, std::size_t at, const WavFormat& format)
{
    // Float data is taken bit for bit, so values beyond ±1, infinities and NaN pass through
    // unchanged.
    if (format.tag == kFormatFloat) {
        const std::uint32_t raw = readU32(bytes, at);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    switch (format.bits) {
    case 8:
        // Eight-bit PCM is unsigned, with 128 as silence: 0 gives -1.0 and 255 gives 0.9921875.
        return static_cast<float>((static_cast<double>(bytes[at]) - 128.0) / 128.0);
    case 16:
        return static_cast<float>(static_cast<std::int16_t>(readU16(bytes, at)) / 32768.0);
    case 24: {
        std::uint32_t raw = readU16(bytes, at) | static_cast<std::uint32_t>(bytes[at + 2]) << 16;
        // Example: 0xFFFFFF becomes -1, and 0x800000 becomes -8388608, which is -1.0.
        const std::int32_t value = static_cast<std::int32_t>(raw << 8) >> 8;  // sign-extend
        return static_cast<float>(value / 8388608.0);
    }
    default:
        // Only 32-bit integer PCM reaches this case, since isSupported admits no other size.
        return static_cast<float>(static_cast<std::int32_t>(readU32(bytes, at)) / 2147483648.0);
    }
}

bool isSupported(const WavFormat& format)
{
    if (format.channels < 1 || format.channels > 64)
        return false;
    if (format.tag == kFormatFloat)
        return format.bits == 32;
    return format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32;
}

// The number after "<!>" in a "clm " text: white space, an optional sign, decimal digits.
int parseCycleLength(std::string_view text)
{
    // Only a text that starts exactly with "<!>" carries a length. Whatever follows the digits is
    // ignored, so "<!>2048 10000000" gives 2048.
    if (text.size() < 3 || text.substr(0, 3) != "<!>")
        return 0;
    std::size_t at = skipWhiteSpace(text, 3);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::int64_t value = 0;
    bool anyDigit = false;
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        anyDigit = true;
        const int digit = text[at] - '0';
        // Saturates instead of overflowing: once the next step would pass the int64 maximum, the
        // value stays there, and the cap below turns it into 2147483647.
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }
    if (!anyDigit)
        return 0;
    const int limited = static_cast<int>(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
    // Negating cannot overflow, because limited is at most INT_MAX; "<!>-5" gives -5.
    return negative ? -limited : limited;
}

} // namespace

// Needs only "RIFF", not "WAVE". The walk ends at the first "data" or "clm " chunk, whichever
// comes first, so a later "clm " is never read.
int wav_cycle_length(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 12 || !hasTag(bytes, 0, "RIFF"))
        return 0;
    int length = 0;
    walkChunks(bytes, [&](const Chunk& chunk) {
        if (hasTag(bytes, chunk.headerStart, "data"))
            return false;
        if (!hasTag(bytes, chunk.headerStart, "clm "))
            return true;
        // walkChunks visits only headers that end inside the file, so bodyStart is at most
        // bytes.size() and this subtraction cannot wrap.
        const std::size_t available = bytes.size() - chunk.bodyStart;
        const std::size_t count = std::min({static_cast<std::size_t>(chunk.size), kClmTextBytes, available});
        length = parseCycleLength(
            std::string_view(reinterpret_cast<const char*>(bytes.data() + chunk.bodyStart), count));
        // A "clm " chunk without a number still ends the search, and the result is 0.
        return false;
    });
    return length;
}

// Output sample i reads the input at i·n/2048. Example: 1024 inputs give pos = i/2, so out[3] is
// the midpoint of samples[1] and samples[2]. A single input gives a constant frame.
std::vector<float> resample_cycle(std::span<const float> samples)
{
    std::vector<float> out(kCycleLength, 0.0f);
    const std::size_t n = samples.size();
    if (n == 0)
        return out;
    for (std::size_t i = 0; i < kCycleLength; ++i) {
        const double pos = static_cast<double>(i) * static_cast<double>(n) / kCycleLength;
        // The min keeps i0 in range whatever the rounding. i1 is clamped at the last sample, so
        // the end holds that sample instead of wrapping to samples[0].
        const std::size_t i0 = std::min(static_cast<std::size_t>(pos), n - 1);
        const std::size_t i1 = std::min(i0 + 1, n - 1);
        const float step = samples[i1] - samples[i0];
        out[i] = static_cast<float>(samples[i0] + step * (pos - static_cast<double>(i0)));
    }
    return out;
}

TableLoad read_wav_table(std::span<const std::uint8_t> bytes, std::string name)
{
    // Needs the whole 12-byte RIFF header with the "WAVE" form type. The RIFF size field is never
    // used, and chunks are walked to the real end of the bytes.
    if (bytes.size() < 12 || !hasTag(bytes, 0, "RIFF") || !hasTag(bytes, 8, "WAVE"))
        return tableLoadFailure(TableFileError::malformed);

    std::optional<WavFormat> format;
    std::optional<DataChunk> data;
    TableFileError chunkError = TableFileError::none;
    walkChunks(bytes, [&](const Chunk& chunk) {
        if (hasTag(bytes, chunk.headerStart, "data")) {
            // Only the first "data" chunk counts. The walk goes on, so a "fmt " chunk placed after
            // it is still found.
            if (!data)
                data = DataChunk{chunk.bodyStart, chunk.size};
            return true;
        }
        if (!hasTag(bytes, chunk.headerStart, "fmt "))
            return true;
        const std::size_t body = chunk.bodyStart;
        // The basic "fmt " fields need 16 body bytes. The check uses the bytes the file holds, not
        // the size the chunk declares.
        if (bytes.size() - body < 16) {
            chunkError = TableFileError::malformed;
            return false;
        }
        WavFormat read{readU16(bytes, body), readU16(bytes, body + 2), readU16(bytes, body + 14)};
        if (read.tag == kFormatExtensible) {
            if (bytes.size() - body < 26) {
                chunkError = TableFileError::malformed;
                return false;
            }
            // The extensible header's sub-format starts at body offset 24, and its first 16 bits
            // are a plain format tag, which the check below then accepts or refuses.
            read.tag = readU16(bytes, body + 24);  // the first two bytes of the sub-format
        }
        if (read.tag != kFormatPcm && read.tag != kFormatFloat) {
            chunkError = TableFileError::unsupportedEncoding;
            return false;
        }
        // A later "fmt " chunk replaces an earlier one.
        format = read;
        return true;
    });
    if (chunkError != TableFileError::none)
        return tableLoadFailure(chunkError);
    if (!format || !data)
        return tableLoadFailure(TableFileError::malformed);
    if (!isSupported(*format))
        return tableLoadFailure(TableFileError::unsupportedEncoding);

    // bits is 8, 16, 24 or 32 here, so the division is exact.
    const std::size_t bytesPerSample = format->bits / 8;
    const std::size_t sampleFrameBytes = bytesPerSample * format->channels;
    // A data chunk that declares less than one frame is malformed, not an empty table.
    if (data->size < sampleFrameBytes)
        return tableLoadFailure(TableFileError::malformed);

    // The declared size may promise more than the file holds: what is missing stays silent.
    const std::size_t total = std::min<std::size_t>(data->size / sampleFrameBytes, kMaxWavSampleFrames);
    // Counts the whole frames present from data->start on, and gives 0 when that start is at or
    // past the end of the file. Example: 16-bit stereo frames of 4 bytes with 10 bytes left give
    // 2.
    const std::size_t readable =
        data->start < bytes.size() ? (bytes.size() - data->start) / sampleFrameBytes : 0;
    std::vector<float> mono(total, 0.0f);
    const auto channels = static_cast<float>(format->channels);
    for (std::size_t frame = 0; frame < std::min(total, readable); ++frame) {
        const std::size_t start = data->start + frame * sampleFrameBytes;
        float sum = 0.0f;
        for (std::size_t c = 0; c < format->channels; ++c)
            sum += decodeSample(bytes, start + c * bytesPerSample, *format);
        // Example: a full-scale left channel with a silent right one gives 0.5.
        mono[frame] = sum / channels;
    }

    // A zero or negative marker counts as none, and kCycleLength is used.
    const int marked = wav_cycle_length(bytes);
    const std::size_t cycle = marked > 0 ? static_cast<std::size_t>(marked) : kCycleLength;
    auto table = std::make_unique<RawWavetable>();
    table->name = std::move(name);
    // Fewer samples than one cycle become a single frame resampled from all of them, including any
    // silent tail.
    if (total < cycle) {
        table->frames.push_back(resample_cycle(mono));
    } else {
        // Samples short of a full cycle at the end are dropped, and at most kMaxWavTableFrames
        // frames are kept. Example: 5000 samples with a 1000-sample marker give 5 frames, each
        // resampled to 2048.
        const std::size_t count = std::min(total / cycle, kMaxWavTableFrames);
        for (std::size_t i = 0; i < count; ++i) {
            const std::span<const float> samples(mono.data() + i * cycle, cycle);
            // A cycle that already has kCycleLength samples is copied as it is, without
            // interpolation.
            if (cycle == kCycleLength)
                table->frames.emplace_back(samples.begin(), samples.end());
            else
                table->frames.push_back(resample_cycle(samples));
        }
    }
    return {std::move(table), TableFileError::none};
}

} // namespace zembrik::dsp
