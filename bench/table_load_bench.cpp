// Loading table files: a large WAV table and a worst-case ".vitaltable" (every component a
// Line Source with the largest number of points), both read from memory.
#include "wt/import/vital.h"
#include "wt/import/vital_describe.h"
#include "wt/import/wav.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace zembrik::dsp;

void appendLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A stereo 32-bit float WAV of 256 cycles of 2048 samples (4 MiB of audio).
std::vector<uint8_t> largeWav()
{
    const uint32_t frames = 256 * 2048;
    const uint32_t dataBytes = frames * 2 * 4;
    std::vector<uint8_t> wav;
    for (char c : std::string("RIFF"))
        wav.push_back(static_cast<uint8_t>(c));
    appendLittleEndian(wav, 4 + 8 + 16 + 8 + dataBytes, 4);
    for (char c : std::string("WAVEfmt "))
        wav.push_back(static_cast<uint8_t>(c));
    appendLittleEndian(wav, 16, 4);
    appendLittleEndian(wav, 3, 2);         // IEEE float
    appendLittleEndian(wav, 2, 2);         // channels
    appendLittleEndian(wav, 48000, 4);
    appendLittleEndian(wav, 48000 * 8, 4);
    appendLittleEndian(wav, 8, 2);
    appendLittleEndian(wav, 32, 2);
    for (char c : std::string("data"))
        wav.push_back(static_cast<uint8_t>(c));
    appendLittleEndian(wav, dataBytes, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const float sample = static_cast<float>(std::sin(2.0 * M_PI * i / 2048.0));
        uint32_t bits;
        static_assert(sizeof bits == sizeof sample);
        std::memcpy(&bits, &sample, sizeof bits);
        appendLittleEndian(wav, bits, 4);
        appendLittleEndian(wav, bits, 4);
    }
    return wav;
}

// The largest document the reader accepts in its costliest shape: every component a Line
// Source whose points fill the whole allowed array.
std::vector<uint8_t> worstCaseVitalTable()
{
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (size_t i = 0; i < kMaxVitalPointValues / 2; ++i) {
        points.push_back(static_cast<double>(i) / (kMaxVitalPointValues / 2));
        points.push_back(std::sin(static_cast<double>(i)));
    }
    nlohmann::ordered_json components = nlohmann::ordered_json::array();
    for (size_t c = 0; c < kMaxVitalComponents; ++c)
        components.push_back({{"type", "Line Source"},
                              {"keyframes", {{{"position", 0}, {"points", points}, {"pull_power", 2.0}}}}});
    const nlohmann::ordered_json document = {{"groups", {{{"components", components}}}}};
    const std::string text = document.dump();
    return std::vector<uint8_t>(text.begin(), text.end());
}

void BM_LoadLargeWav(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = largeWav();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_wav_table(bytes, "large"));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadLargeWav)->Unit(benchmark::kMillisecond);

void BM_LoadWorstCaseVitalTable(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = worstCaseVitalTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_vital_table(bytes, "worst"));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadWorstCaseVitalTable)->Unit(benchmark::kMillisecond);

} // namespace
