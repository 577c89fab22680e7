// Table files made by the tests themselves: a per-test temporary folder, a small RIFF WAVE
// writer and a base-64 encoder for ".vitaltable" documents.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zembrik::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        // The serial and the process ID keep folder names apart between TempDirs of one process
        // and between processes; create_directories throws if the folder cannot be made.
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path()
            / ("zembrik-tables-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        // The error-code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted because each copy would remove the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Only joins the name to the folder's path; no file is created.
    std::string file(std::string_view name) const { return (path_ / name).string(); }

    // Writes bytes to a file of the folder and returns its path.
    std::string write(std::string_view name, const Bytes& bytes) const
    {
        const std::string path = file(name);
        // An existing file is truncated, and the stream closes when out goes out of scope at the
        // return.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::filesystem::path path_;
};

// Writes the lowest byte first: 0x1234 with byteCount 2 gives 0x34, 0x12, and any bytes above
// byteCount are dropped.
inline void appendLittleEndian(Bytes& out, std::uint64_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Appends the characters as raw bytes, with no terminator.
inline void appendText(Bytes& out, std::string_view text)
{
    for (char c : text)
        out.push_back(static_cast<std::uint8_t>(c));
}

struct RiffChunk {
    std::string id;  // four characters
    Bytes body;
    // When set, this is written as the size field while the whole body is still written, so the
    // declared and real lengths can disagree.
    std::optional<std::uint32_t> declaredSize;  // when it differs from the body's
};

// "RIFF", a size, "WAVE" and the chunks, each body padded to an even length.
inline Bytes riffWave(const std::vector<RiffChunk>& chunks)
{
    Bytes out;
    appendText(out, "RIFF");
    // A placeholder, patched once all the chunks are in.
    appendLittleEndian(out, 0, 4);
    appendText(out, "WAVE");
    for (const RiffChunk& chunk : chunks) {
        appendText(out, chunk.id);
        appendLittleEndian(out, chunk.declaredSize.value_or(static_cast<std::uint32_t>(chunk.body.size())), 4);
        out.insert(out.end(), chunk.body.begin(), chunk.body.end());
        // Padding follows the real body length, not declaredSize, and is not counted in the
        // chunk's size field.
        if (chunk.body.size() % 2 == 1)
            out.push_back(0);
    }
    // The RIFF size counts everything after the size field, "WAVE" plus every chunk: a single
    // "data" chunk with a 3-byte body makes 24 bytes in all and a size of 16.
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riffSize, 4);
    return out;
}

inline constexpr std::uint16_t kWavPcm = 1;
inline constexpr std::uint16_t kWavFloat = 3;

inline RiffChunk fmtChunk(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits)
{
    Bytes body;
    appendLittleEndian(body, tag, 2);
    appendLittleEndian(body, channels, 2);
    // The rate is fixed at 48000 Hz, and byte rate and block align follow from channels and bits:
    // mono 16-bit gives 96000 and 2, stereo 24-bit gives 288000 and 6.
    appendLittleEndian(body, 48000, 4);
    appendLittleEndian(body, 48000u * channels * bits / 8, 4);
    appendLittleEndian(body, static_cast<std::uint64_t>(channels * bits / 8), 2);
    appendLittleEndian(body, bits, 2);
    return {"fmt ", body, {}};
}

// WAVE_FORMAT_EXTENSIBLE, whose sub-format GUID starts with the real format tag.
inline RiffChunk extensibleFmtChunk(std::uint16_t subFormat, std::uint16_t channels, std::uint16_t bits)
{
    // Starts from the 16-byte plain body with tag 0xFFFE and appends the 22-byte extension, for 40
    // bytes in all.
    RiffChunk chunk = fmtChunk(0xFFFE, channels, bits);
    appendLittleEndian(chunk.body, 22, 2);       // extension size
    appendLittleEndian(chunk.body, bits, 2);     // valid bits
    appendLittleEndian(chunk.body, 0, 4);        // channel mask
    appendLittleEndian(chunk.body, subFormat, 2);
    // These 14 bytes complete the 16-byte GUID that follows the two-byte subFormat.
    const std::uint8_t guidRest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                       0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    chunk.body.insert(chunk.body.end(), std::begin(guidRest), std::end(guidRest));
    return chunk;
}

inline RiffChunk dataChunk(Bytes samples) { return {"data", std::move(samples), {}}; }

inline RiffChunk clmChunk(std::string_view text)
{
    RiffChunk chunk{"clm ", {}, {}};
    appendText(chunk.body, text);
    return chunk;
}

// Sample encodings, little-endian.
inline Bytes pcm16(const std::vector<int>& values)
{
    Bytes out;
    // The cast to uint16 keeps the low 16 bits, so negative samples come out in two's complement:
    // -1 becomes 0xFF, 0xFF.
    for (int v : values)
        appendLittleEndian(out, static_cast<std::uint16_t>(v), 2);
    return out;
}

inline Bytes float32(const std::vector<float>& values)
{
    Bytes out;
    for (float v : values) {
        std::uint32_t raw;
        // memcpy copies the float's bit pattern, which is then written lowest byte first.
        std::memcpy(&raw, &v, 4);
        appendLittleEndian(out, raw, 4);
    }
    return out;
}

// A mono 16-bit file of the given samples, with an optional "clm " text before "data".
inline Bytes mono16Wav(const std::vector<int>& samples, std::optional<std::string_view> clm = {})
{
    // Chunks go fmt, then clm when given, then data.
    std::vector<RiffChunk> chunks{fmtChunk(kWavPcm, 1, 16)};
    if (clm)
        chunks.push_back(clmChunk(*clm));
    chunks.push_back(dataChunk(pcm16(samples)));
    return riffWave(chunks);
}

inline std::string base64(const Bytes& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Each whole group of three bytes becomes four characters of six bits each, highest bits
    // first.
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = static_cast<std::uint32_t>(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
        for (int shift : {18, 12, 6, 0})
            out += alphabet[(v >> shift) & 63];
    }
    // One or two leftover bytes give two or three characters plus '=' padding, so 5 bytes encode
    // to 8 characters ending in '='.
    if (bytes.size() - i == 1) {
        const std::uint32_t v = static_cast<std::uint32_t>(bytes[i] << 16);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (bytes.size() - i == 2) {
        const std::uint32_t v = static_cast<std::uint32_t>(bytes[i] << 16 | bytes[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Takes the characters of text as bytes, with no terminator added.
inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

} // namespace zembrik::test
