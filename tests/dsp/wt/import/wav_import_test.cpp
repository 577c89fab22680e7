/*
 * Checks the WAV wavetable importer on byte images built by the shared fixtures (riffWave,
 * fmtChunk, dataChunk, mono16Wav), fed through read_wav_table, by inspecting the returned
 * TableLoad's error and the frames of its table. The cases cover decoding each sample format to
 * floats, averaging channels to mono, the two refusal errors, chunk order, declared against actual
 * data size, and the cycle-length marker read by wav_cycle_length. They also cover frame counts
 * and resample_cycle's interpolation onto 2048-sample frames. Each test stands alone; only the
 * helpers in the anonymous namespace are shared.
 */
#include "wt/import/wav.h"

#include "wt/fft.h"

#include "support/table_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

using namespace zembrik::dsp;
using namespace zembrik::test;

namespace {

// Every load passes the same name, and DecodesEachSampleFormatToFullScale checks that the table
// comes back carrying it.
TableLoad load(const Bytes& bytes) { return read_wav_table(bytes, "table"); }

// 2048 sample frames whose first samples are `head` (raw sample bytes), the rest silence
// (zero bytes, or 0x80 for unsigned 8-bit).
Bytes oneCycleOf(const Bytes& head, std::size_t sampleFrameBytes, std::uint8_t silence = 0)
{
    // The head must fit in one cycle, or resize would cut it short instead of padding it.
    Bytes data = head;
    // For mono 16-bit this is 2048 × 2 = 4096 bytes, exactly one frame's worth, so each such file
    // decodes to a single frame.
    data.resize(kCycleLength * sampleFrameBytes, silence);
    return data;
}

// For example, ramp(4) gives 0, 1, 2, 3. Stored as 16-bit samples, sample i decodes to i / 32768,
// which the chunk-order and data-size tests compare against.
std::vector<int> ramp(int count)
{
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    return values;
}

} // namespace

// The expectations fix the scale of each format: 8-bit is unsigned around 0x80 and divided by 128,
// and signed PCM is divided by 2^(bits−1). For example, the little-endian 24-bit bytes 00 00 40
// give 0x400000 = 4194304, and 4194304 / 8388608 = 0.5. Float samples pass through unchanged, even
// outside ±1 (−3.5) or tiny (1e-20).
TEST(WavImport, DecodesEachSampleFormatToFullScale)
{
    const struct {
        const char* label;
        RiffChunk format;
        Bytes head;  // three samples
        float expected[3];
    } cases[] = {
        {"pcm 8", fmtChunk(kWavPcm, 1, 8), {0x80, 0xFF, 0x00}, {0.0f, 127.0f / 128.0f, -1.0f}},
        {"pcm 16", fmtChunk(kWavPcm, 1, 16), pcm16({16384, -32768, 1}), {0.5f, -1.0f, 1.0f / 32768.0f}},
        {"pcm 24", fmtChunk(kWavPcm, 1, 24), {0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF},
         {0.5f, -1.0f, -1.0f / 8388608.0f}},
        {"pcm 32", fmtChunk(kWavPcm, 1, 32), {0, 0, 0, 0x40, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F},
         {0.5f, -1.0f, static_cast<float>(2147483647.0 / 2147483648.0)}},
        {"float 32", fmtChunk(kWavFloat, 1, 32), float32({0.25f, -3.5f, 1e-20f}), {0.25f, -3.5f, 1e-20f}},
        {"extensible float", extensibleFmtChunk(kWavFloat, 1, 32), float32({0.25f, -3.5f, 2.0f}),
         {0.25f, -3.5f, 2.0f}},
        {"extensible pcm 16", extensibleFmtChunk(kWavPcm, 1, 16), pcm16({16384, -32768, 8192}),
         {0.5f, -1.0f, 0.25f}},
    };
    for (const auto& c : cases) {
        // Each head holds three mono samples, so its size over three is the bytes per sample
        // frame, e.g. 9 / 3 = 3 for 24-bit.
        const std::size_t bytesPerSample = c.head.size() / 3;
        // Unsigned 8-bit has its zero at 0x80, so padding with zero bytes would decode to −1
        // instead of silence.
        const std::uint8_t silence = bytesPerSample == 1 ? 0x80 : 0;
        const TableLoad result =
            load(riffWave({c.format, dataChunk(oneCycleOf(c.head, bytesPerSample, silence))}));
        ASSERT_EQ(result.error, TableFileError::none) << c.label;
        ASSERT_EQ(result.table->frames.size(), 1u) << c.label;
        const std::vector<float>& frame = result.table->frames[0];
        ASSERT_EQ(frame.size(), 2048u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(frame[i], c.expected[i]) << c.label << " sample " << i;
        // Sample 3 is the first padding sample, so this checks that the padding decodes to exactly
        // zero.
        EXPECT_EQ(frame[3], 0.0f) << c.label;
        EXPECT_EQ(result.table->name, "table");
    }
}

TEST(WavImport, MixesAnyChannelCountToMono)
{
    // Stereo +16384 / −16384 cancels.
    const TableLoad stereo =
        load(riffWave({fmtChunk(kWavPcm, 2, 16), dataChunk(oneCycleOf(pcm16({16384, -16384, 16384, 0}), 4))}));
    ASSERT_EQ(stereo.error, TableFileError::none);
    EXPECT_EQ(stereo.table->frames[0][0], 0.0f);
    // The second stereo frame holds 16384 and 0. Their mean, 8192, is 0.25 of full scale, which
    // shows the channels are averaged, not summed.
    EXPECT_EQ(stereo.table->frames[0][1], 0.25f);

    // 64 channels: channel c holds c / 64 in float, so the mean is (63 / 2) / 64.
    std::vector<float> head;
    for (int c = 0; c < 64; ++c)
        head.push_back(c / 64.0f);
    // Sixty-four 4-byte float channels make 256 bytes per sample frame, so the head fills exactly
    // the first frame.
    const TableLoad wide = load(riffWave({fmtChunk(kWavFloat, 64, 32), dataChunk(oneCycleOf(float32(head), 256))}));
    ASSERT_EQ(wide.error, TableFileError::none);
    EXPECT_FLOAT_EQ(wide.table->frames[0][0], 31.5f / 64.0f);
    // Frame 1 is padding, so the mean there is zero.
    EXPECT_EQ(wide.table->frames[0][1], 0.0f);
}

// Sixty-four channels pass in MixesAnyChannelCountToMono, while 0 and 65 fail here. PCM depths
// other than 8, 16, 24 and 32 bits fail, and so does float at any width but 32.
TEST(WavImport, RefusesUnsupportedEncodingsWithCode4)
{
    // 4096 zero bytes would be a valid frame for 16-bit mono, so the format chunk is all that
    // differs between the cases.
    const Bytes samples(4096, 0);
    const struct {
        const char* label;
        RiffChunk format;
    } cases[] = {
        {"65 channels", fmtChunk(kWavPcm, 65, 16)},
        {"no channels", fmtChunk(kWavPcm, 0, 16)},
        {"20-bit pcm", fmtChunk(kWavPcm, 1, 20)},
        {"12-bit pcm", fmtChunk(kWavPcm, 1, 12)},
        {"64-bit float", fmtChunk(kWavFloat, 1, 64)},
        {"16-bit float", fmtChunk(kWavFloat, 1, 16)},
        {"adpcm", fmtChunk(2, 1, 4)},
        {"extensible a-law", extensibleFmtChunk(6, 1, 8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(riffWave({c.format, dataChunk(samples)})).error, TableFileError::unsupportedEncoding)
            << c.label;
}

TEST(WavImport, RefusesMalformedFilesWithCode3)
{
    const Bytes samples = pcm16(ramp(2048));
    RiffChunk shortFmt = fmtChunk(kWavPcm, 1, 16);
    shortFmt.body.resize(14);  // last in the file: its 16 bytes are not all there
    RiffChunk shortExtensible = extensibleFmtChunk(kWavFloat, 1, 32);
    // This chunk is also placed last in the file, so the file ends before the cut body's full
    // length.
    shortExtensible.body.resize(24);
    Bytes notWave = riffWave({fmtChunk(kWavPcm, 1, 16), dataChunk(samples)});
    // Byte 8 starts the form type after "RIFF" and the 4-byte size, so this leaves a RIFF file of
    // another form.
    notWave[8] = 'A';
    Bytes header = riffWave({});
    // The empty riffWave is the 12-byte header; dropping one byte leaves the 11 bytes the case
    // label names.
    header.pop_back();
    const struct {
        const char* label;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"11 bytes", header},
        {"no RIFF", bytesOf("RIFX\0\0\0\0WAVE")},
        {"no WAVE", notWave},
        {"no data", riffWave({fmtChunk(kWavPcm, 1, 16)})},
        {"no fmt", riffWave({dataChunk(samples)})},
        {"fmt cut by the end of the file", riffWave({dataChunk(samples), shortFmt})},
        {"extensible fmt cut by the end of the file", riffWave({dataChunk(samples), shortExtensible})},
        {"3 bytes of 16-bit stereo", riffWave({fmtChunk(kWavPcm, 2, 16), dataChunk({1, 2, 3})})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.file).error, TableFileError::malformed) << c.label;
}

TEST(WavImport, WalksChunksInAnyOrder)
{
    const Bytes samples = pcm16(ramp(2048));
    // A RIFF chunk with an odd-sized body is followed by one pad byte, so the reader must skip 4
    // bytes here, not 3, to find "fmt ".
    RiffChunk odd{"LIST", {1, 2, 3}, {}};  // odd body: a pad byte follows
    const struct {
        const char* label;
        Bytes file;
    } cases[] = {
        {"fmt after data", riffWave({dataChunk(samples), fmtChunk(kWavPcm, 1, 16)})},
        {"odd chunk before fmt", riffWave({odd, fmtChunk(kWavPcm, 1, 16), dataChunk(samples)})},
        {"second data ignored", riffWave({fmtChunk(kWavPcm, 1, 16), dataChunk(samples), dataChunk(Bytes(4096, 0x7F))})},
        {"later fmt replaces", riffWave({fmtChunk(kWavFloat, 1, 32), dataChunk(samples), fmtChunk(kWavPcm, 1, 16)})},
    };
    for (const auto& c : cases) {
        const TableLoad result = load(c.file);
        ASSERT_EQ(result.error, TableFileError::none) << c.label;
        ASSERT_EQ(result.table->frames.size(), 1u) << c.label;
        // These values only come out if the ramp was decoded as 16-bit PCM. That shows the first
        // data chunk won over the 0x7F one, and the last "fmt " won over the float one.
        EXPECT_EQ(result.table->frames[0][100], 100.0f / 32768.0f) << c.label;
        EXPECT_EQ(result.table->frames[0][2047], 2047.0f / 32768.0f) << c.label;
    }
    // An unsupported format is refused at once, even when a later "fmt " would do.
    EXPECT_EQ(load(riffWave({fmtChunk(2, 1, 16), fmtChunk(kWavPcm, 1, 16), dataChunk(samples)})).error,
              TableFileError::unsupportedEncoding);
}

TEST(WavImport, DeclaredDataSizeRulesOverTheFileLength)
{
    // Declares 4096 samples but holds 2048 and a half: the rest is silence.
    RiffChunk longer = dataChunk(pcm16(ramp(2048)));
    // With this extra byte the body holds 2048 samples and half of another.
    longer.body.push_back(0x55);
    // This declares 8192 bytes, twice what the body holds.
    longer.declaredSize = 4096 * 2;
    Bytes file = riffWave({fmtChunk(kWavPcm, 1, 16), longer});
    file.pop_back();  // no pad byte: the file ends inside the data
    const TableLoad padded = load(file);
    ASSERT_EQ(padded.error, TableFileError::none);
    ASSERT_EQ(padded.table->frames.size(), 2u);
    EXPECT_EQ(padded.table->frames[0][2047], 2047.0f / 32768.0f);
    // Neither the stray half sample nor the missing bytes leak a value: the whole second frame is
    // silence.
    EXPECT_EQ(padded.table->frames[1], std::vector<float>(2048, 0.0f));

    // Declares fewer samples than it holds: the rest is not read.
    RiffChunk shorter = dataChunk(pcm16(std::vector<int>(5000, 1000)));
    // Only 2000 of the 10000 bytes are read, so 1000 samples.
    shorter.declaredSize = 1000 * 2;
    const TableLoad cut = load(riffWave({fmtChunk(kWavPcm, 1, 16), shorter}));
    ASSERT_EQ(cut.error, TableFileError::none);
    EXPECT_EQ(cut.table->frames.size(), 1u);  // 1000 samples resampled into one frame

    // A chunk header cut off by the end of the file is not a chunk.
    Bytes trailing = riffWave({fmtChunk(kWavPcm, 1, 16), dataChunk(pcm16(ramp(2048)))});
    // These are five bytes, a four-letter id and one size byte, too few for an 8-byte chunk
    // header. The load still succeeds.
    appendText(trailing, "clm \x05");
    EXPECT_EQ(load(trailing).error, TableFileError::none);
}

// The cases fix how the text after "<!>" is read. Leading white space, Unicode spaces included, is
// skipped, then an optional sign, then digits up to the first non-digit. Overflow saturates to
// +2147483647 or −2147483647, and anything else, including bad UTF-8 or a missing marker, gives 0.
TEST(WavImport, CutsCyclesOfTheMarkedLength)
{
    const struct {
        const char* label;
        std::string clm;
        int expectedLength;
    } cases[] = {
        {"2048 and more digits", "<!>2048 4096 0 0", 2048},
        {"256", "<!>256", 256},
        {"space, plus and a letter", "<!> +512x", 512},
        {"unicode space", "<!>\u00A0\u2003" "1024", 1024},
        {"negative", "<!>-5", -5},
        {"letters", "<!>abc", 0},
        {"nothing", "<!>", 0},
        {"sign alone", "<!>+", 0},
        {"no marker", "2048", 0},
        {"huge", "<!>99999999999999999999999", 2147483647},
        {"huge negative", "<!>-99999999999", -2147483647},
        {"invalid utf-8", "<!>\xC3" "512", 0},
    };
    // Each file holds two samples and a marker chunk carrying the case's text.
    for (const auto& c : cases)
        EXPECT_EQ(wav_cycle_length(mono16Wav({0, 0}, c.clm)), c.expectedLength) << c.label;

    // Only the first 256 bytes of the text count.
    EXPECT_EQ(wav_cycle_length(mono16Wav({0}, "<!>" + std::string(252, '0') + "123")), 1);
    // After "data" the marker is not seen; the WAVE tag is not needed to find it.
    EXPECT_EQ(wav_cycle_length(riffWave({fmtChunk(kWavPcm, 1, 16), dataChunk({0, 0}), clmChunk("<!>256")})), 0);
    Bytes notWave = mono16Wav({0}, "<!>256");
    notWave[8] = 'X';
    // Byte 8 is overwritten as in the malformed-file test, yet the marker is still found.
    EXPECT_EQ(wav_cycle_length(notWave), 256);

    // 256-sample cycles are each stretched to 2048 samples.
    std::vector<int> cycles;
    // Cycle c runs from c·1000 to c·1000 + 255, so every cycle starts at a different, known value.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            cycles.push_back(c * 1000 + i);
    const TableLoad marked = load(mono16Wav(cycles, "<!>256 10 0"));
    ASSERT_EQ(marked.error, TableFileError::none);
    ASSERT_EQ(marked.table->frames.size(), 3u);
    EXPECT_EQ(marked.table->frames[1][0], 1000.0f / 32768.0f);
    // Stretching 256 samples to 2048 is a factor of 8, so output 4 sits at source position 0.5,
    // halfway between 1000 and 1001.
    EXPECT_FLOAT_EQ(marked.table->frames[1][4], (1000.0f + 0.5f) / 32768.0f);
    // Output 2047 maps to source 255.875, past the cycle's last sample, so that sample, 2255, is
    // held.
    EXPECT_EQ(marked.table->frames[2][2047], 2255.0f / 32768.0f);
    // A negative marker means none: 2048-sample frames.
    EXPECT_EQ(load(mono16Wav(ramp(4096), "<!>-5")).table->frames.size(), 2u);
}

// From the cases: 5000 samples give 2 frames, any count up to 2048 gives 1, and 300 cycles' worth
// are held to 256 frames. Every frame has 2048 samples.
TEST(WavImport, FrameCountFollowsTheSampleCount)
{
    const struct {
        int samples;
        std::size_t frames;
    } cases[] = {{5000, 2}, {2048, 1}, {1000, 1}, {1, 1}, {2048 * 300, 256}};
    for (const auto& c : cases) {
        const TableLoad result = load(mono16Wav(std::vector<int>(static_cast<std::size_t>(c.samples), 3)));
        ASSERT_EQ(result.error, TableFileError::none) << c.samples;
        EXPECT_EQ(result.table->frames.size(), c.frames) << c.samples;
        for (const auto& frame : result.table->frames)
            EXPECT_EQ(frame.size(), 2048u);
    }
    // 1000 samples: one frame through all of them; its last samples lean on the last input.
    const TableLoad short1000 = load(mono16Wav(ramp(1000)));
    // Output 1024 maps to source 1024 · 1000 / 2048 = 500.
    EXPECT_FLOAT_EQ(short1000.table->frames[0][1024], 500.0f / 32768.0f);
    // Output 2047 maps to 999.5, past the last input, so 999 is held.
    EXPECT_EQ(short1000.table->frames[0][2047], 999.0f / 32768.0f);
}

TEST(WavImport, ResampleCycleInterpolatesWithoutWrapping)
{
    // An empty input still yields a full frame of zeros.
    EXPECT_EQ(resample_cycle({}), std::vector<float>(2048, 0.0f));

    const std::vector<float> two{1.0f, 3.0f};
    const std::vector<float> out = resample_cycle(two);
    EXPECT_EQ(out[0], 1.0f);
    // The step is 2 / 2048, so output 512 sits at source 0.5, halfway between 1 and 3.
    EXPECT_EQ(out[512], 2.0f);  // pos 0.5
    EXPECT_EQ(out[1024], 3.0f);
    EXPECT_EQ(out[2047], 3.0f);  // past the last sample: held, not wrapped to the first

    std::vector<float> rising(4096);
    std::iota(rising.begin(), rising.end(), 0.0f);
    // 4096 inputs give a step of 2, so each output takes every other input exactly, with no
    // averaging.
    const std::vector<float> down = resample_cycle(rising);
    EXPECT_EQ(down[1], 2.0f);
    EXPECT_EQ(down[2047], 4094.0f);
}
