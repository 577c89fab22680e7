// Bounded random mutation of valid table files: whatever the bytes, both readers return a
// table of the promised shape or an error code, without crashing or hanging. A fixed seed
// keeps every run the same.
#include "wt/import/vital.h"
#include "wt/import/wav.h"

#include "wt/fft.h"
#include "support/mutator.h"
#include "support/table_fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace zembrik::dsp;
using namespace zembrik::test;

namespace {

// With four WAV seeds and two documents, this makes 2,400 mutated reads per run.
constexpr int kMutantsPerSeed = 400;

// Checks only the shape of a result: an error must carry no table, and a success must hold between
// minFrames and maxFrames frames, each of exactly kCycleLength samples.
void expectWellFormed(const TableLoad& result, std::size_t minFrames, std::size_t maxFrames)
{
    if (result.error != TableFileError::none) {
        EXPECT_EQ(result.table, nullptr);
        return;
    }
    // ASSERT ends the check here, so a null table is never dereferenced below.
    ASSERT_NE(result.table, nullptr);
    EXPECT_GE(result.table->frames.size(), minFrames);
    EXPECT_LE(result.table->frames.size(), maxFrames);
    for (const auto& frame : result.table->frames)
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(kCycleLength));
}

} // namespace

TEST(TableFileFuzz, WavReaderSurvivesMutatedFiles)
{
    std::vector<int> samples(4100);
    // (i·37) mod 65536 − 32768 stays within the signed 16-bit range and varies from sample to
    // sample.
    for (int i = 0; i < 4100; ++i)
        samples[static_cast<std::size_t>(i)] = (i * 37) % 65536 - 32768;
    // The seeds vary sample format, channel count, chunk order and data length, so mutations start
    // from several accepted layouts.
    const std::vector<Bytes> seeds = {
        mono16Wav(samples, "<!>512 0 0"),
        riffWave({extensibleFmtChunk(kWavFloat, 3, 32), dataChunk(float32(std::vector<float>(3000, 0.5f)))}),
        riffWave({dataChunk(Bytes(2048 * 6 + 3, 0x41)), fmtChunk(kWavPcm, 2, 24), clmChunk("<!>100")}),
        riffWave({clmChunk("<!>2048"), fmtChunk(kWavPcm, 1, 8), dataChunk(Bytes(5000, 0x90))}),
    };
    // Fragments the mutator may splice in: chunk identifiers, clm prefixes and raw byte runs.
    const std::vector<std::string> vocabulary = {
        "RIFF", "WAVE", "fmt ", "data", "clm ", "<!>", "<!>-", "<!>2147483648", "\xFF\xFF\xFF\xFF",
        "\xFE\xFF", std::string("\x01\x00", 2), std::string("\x03\x00", 2), std::string("\x00\x00\x00\x00", 4),
        "\x40\x00", "\x41\x00",
    };
    Mutator mutator(20240613);
    for (const Bytes& seed : seeds) {
        // Each seed must load cleanly itself, so any failure comes from the mutation and not from
        // the starting file.
        expectWellFormed(read_wav_table(seed, "seed"), 1, 256);
        EXPECT_EQ(read_wav_table(seed, "seed").error, TableFileError::none);
        for (int i = 0; i < kMutantsPerSeed; ++i) {
            const Bytes mutant = mutator.mutate(seed, vocabulary);
            expectWellFormed(read_wav_table(mutant, "mutant"), 1, 256);
            // The result is discarded; the call only has to return on any bytes.
            wav_cycle_length(mutant);
        }
    }
}

TEST(TableFileFuzz, VitalReaderSurvivesMutatedDocuments)
{
    // 64 floats is shorter than a cycle, and the audio blob is arbitrary bytes.
    const std::string wave = base64(float32(std::vector<float>(64, 0.5f)));
    const std::string audio = base64(Bytes(300, 0x35));
    // Between them the seeds use seven component types with odd values: a numeric type, a text
    // flag, a text position and a huge window size.
    const std::vector<std::string> seeds = {
        R"({"name": "All", "groups": [{"components": [
            {"type": "Wave Source", "keyframes": [{"position": 0, "wave_data": ")" + wave + R"("},
                                                  {"position": 256, "wave_data": "AAAA"}]},
            {"type": "Wave Folder", "keyframes": [{"position": 0, "fold_boost": 2}]},
            {"type": "Slew Limiter", "keyframes": [{"position": 64, "slew_up_run_rise": 0.3}]}]},
          {"components": [
            {"type": "Line Source", "keyframes": [{"position": 0, "points": [0, 1, 0.5, -1, 0.7, 0.2],
                                                   "powers": [1, -2, 0.5], "pull_power": 2}]},
            {"type": 5, "style": 1, "normalize": "yes", "keyframes": [{"position": 0, "cutoff": 3, "shape": 0.2}]},
            {"type": "Wave Window", "window_shape": 1, "keyframes": [{"position": 0, "left_position": 0.2}]}]}]})",
        R"({"groups": [{"components": [{"type": "Audio File Source", "audio_file": ")" + audio + R"(",
            "window_size": 64, "keyframes": [{"position": "10", "start_position": 3, "window_fade": 0.5},
                                             {"position": 200, "window_size": 1e9}]}]}]})",
    };
    // JSON punctuation, numbers past the double and 64-bit integer ranges, key names, and invalid
    // or multi-byte UTF-8 for the mutator to splice in.
    const std::vector<std::string> vocabulary = {
        "[", "]", "{", "}", "\"", ",", ":", "1e308", "-1e308", "18446744073709551615", "-9223372036854775809",
        "null", "true", "\"Line Source\"", "\"points\"", "\"type\"", "\"keyframes\"", "\"position\"", "1e999",
        "\\u0000", "\\ud800", "\xC3", "\xF0\x9F\x8E\xB9", " ",
    };
    Mutator mutator(7);
    for (const std::string& seed : seeds) {
        // An accepted document always renders exactly 33 frames, so the two bounds passed below
        // are equal.
        EXPECT_EQ(read_vital_table(bytesOf(seed), "seed").error, TableFileError::none);
        for (int i = 0; i < kMutantsPerSeed; ++i)
            expectWellFormed(read_vital_table(mutator.mutate(bytesOf(seed), vocabulary), "mutant"), 33, 33);
    }
}
