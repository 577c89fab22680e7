// The wave view's capture: how much output a picture averages, reading it clear of the
// writer, aligning cut cycles, and the 44 pictures kept.
#include "plugin/ui/panels/waveview_fixture.h"

#include "ui/panels/WaveCapture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace waveview;
using zembrik2ui::captureWindow;

struct WindowCase {
    const char* name;
    double frequency, sampleRate;
    int block;
    double cycleLength;
    int cyclesAvailable, cycles, span, length;
};

class CaptureWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(CaptureWindows, CycleLengthCountAndSpan)
{
    const auto& c = GetParam();
    const auto w = captureWindow(c.frequency, c.sampleRate, c.block);
    EXPECT_NEAR(w.cycleLength, c.cycleLength, 0.01);
    EXPECT_EQ(w.cyclesAvailable, c.cyclesAvailable);
    EXPECT_EQ(w.cycles, c.cycles);
    EXPECT_EQ(w.span, c.span);
    EXPECT_EQ(w.length, c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, CaptureWindows,
    ::testing::Values(
        // A4 at 48 kHz: one cycle per 20 ms of pitch.
        WindowCase{"A4", 440.0, 48000.0, 0, 109.09, 74, 22, 2400, 2404},
        // C1: only five cycles fit, three are taken.
        WindowCase{"C1", midiHz(24), 48000.0, 0, 1467.75, 5, 3, 4404, 4408},
        // 10 kHz: the cycle length stops at 8 samples, the count at 48.
        WindowCase{"TenKilohertz", 10000.0, 48000.0, 0, 8.0, 1022, 48, 384, 388},
        // Below the lowest cycle length: one cycle of 4088 samples.
        WindowCase{"VeryLow", 5.0, 48000.0, 0, 4088.0, 2, 2, 8176, 8180},
        // A 4096-sample block leaves 4096 samples readable: the low note gets one cycle.
        WindowCase{"VeryLowLongBlock", 5.0, 48000.0, 4096, 4088.0, 0, 1, 4088, 4092},
        WindowCase{"C1LongBlock", midiHz(24), 48000.0, 4096, 1467.75, 2, 2, 2936, 2940}),
    [](const auto& test) { return std::string(test.param.name); });

// However long the host's blocks, the samples a picture reads never reach the ones the
// audio thread may be writing while the picture is cut: a block after the write index.
TEST(CaptureWindow, StaysOneBlockClearOfTheWriter)
{
    for (int block : {0, 32, 512, 2048, 4096, 6000, 8000, 8192, 20000})
        for (double hostRate : {44100.0, 48000.0, 96000.0, 192000.0})
            for (int note = 0; note < 128; ++note) {
                const auto w = captureWindow(midiHz(note), hostRate, block);
                EXPECT_LE(w.length + std::min(block, 8192 - 5), 8192) << block << " " << hostRate << " " << note;
                EXPECT_GE(w.length, 5);
                EXPECT_GE(w.cycles, 1);
            }
}

TEST(CaptureWindow, ReadsTheSamplesJustBeforeTheWriteIndexAcrossTheWrap)
{
    std::vector<std::atomic<float>> ring(8192);
    for (int i = 0; i < 8192; ++i)
        ring[static_cast<size_t>(i)] = static_cast<float>(i);
    std::vector<float> out;
    zembrik2ui::readScope(ring.data(), 3, 6, out);
    EXPECT_EQ(out, (std::vector<float>{8189, 8190, 8191, 0, 1, 2}));

    ring[8190] = std::numeric_limits<float>::quiet_NaN();
    ring[1] = std::numeric_limits<float>::infinity();
    zembrik2ui::readScope(ring.data(), 3, 6, out);
    EXPECT_EQ(out, (std::vector<float>{8189, 0, 8191, 0, 0, 2}));
}

// A voice that blew up draws a finite picture (the view never paints a non-finite point).
TEST_F(WaveView, NonFiniteScopeSamplesDrawAFinitePicture)
{
    zembrik2::test::setPlain(processor, "source", 1.0f);
    setVoice(57.0f);
    fillSine(220.0);
    for (int i = 0; i < 8192; i += 7)
        processor.readouts.voiceScope[static_cast<size_t>(i)] = std::numeric_limits<float>::quiet_NaN();
    produceEngineFrame(view);
    for (float v : newest().wave)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(newest().level, 0.0f);
}

// The picture of a hosted instrument is always cut from the output: a sine gives a sine,
// its phase aligned so that it starts at a zero crossing, whatever phase it was cut at.
TEST_F(WaveView, HostedSourceIsCapturedAndAligned)
{
    zembrik2::test::setPlain(processor, "source", 1.0f);
    setVoice(57.0f); // 220 Hz
    std::vector<std::complex<double>> fundamentals;
    for (double phase : {0.0, 0.3, 0.71}) {
        view.reset();
        fillSine(220.0, phase, 0.5f, 1234);
        produceEngineFrame(view);
        const auto& f = newest();
        EXPECT_FLOAT_EQ(f.level, 0.5f);
        EXPECT_EQ(view.cyclesShown, 1);
        EXPECT_EQ(view.lastNote, 57);
        EXPECT_NEAR(view.lastFrequency, 220.0f, 0.01f);
        EXPECT_NEAR(view.levelDb, 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.2);
        EXPECT_GT(amplitude(f.raw, 1), 0.95);
        EXPECT_LT(amplitude(f.raw, 2), 0.02);
        fundamentals.push_back(bin(f.raw, 1));
        for (size_t j = 0; j < 256; ++j)
            EXPECT_FLOAT_EQ(f.wave[j], f.raw[j] * 0.9f * 0.5f);
    }
    for (const auto& b : fundamentals)
        EXPECT_NEAR(std::arg(b), std::arg(fundamentals[0]), 0.05);
    EXPECT_GE(view.halfCycleChoice, 0);
}

// A sound the model cannot draw (a wavetable sound with every oscillator off) falls back
// to the capture, and a following picture is blended with the previous one.
TEST_F(WaveView, ModelWithNothingToDrawFallsBackToTheCapture)
{
    setSound("VOCAL PAD");
    for (const char* id : {"osc1On", "osc2On", "osc3On"})
        zembrik2::test::setPlain(processor, id, 0.0f);
    processor.readouts.uiMeters.subLevel = 0.0f;
    setVoice(57.0f);
    // A square wave: odd harmonics only.
    fillScope(220.0, 0.1, [](double t) { return t < 0.5 ? 0.4 : -0.4; });
    produceEngineFrame(view);
    produceEngineFrame(view);
    const auto& f = newest();
    EXPECT_GT(amplitude(f.raw, 3), 0.2 * amplitude(f.raw, 1));
    EXPECT_LT(amplitude(f.raw, 2), 0.05 * amplitude(f.raw, 1));
    EXPECT_EQ(view.cyclesShown, 1);
}

// Without a voice loud enough, or with a silent scope, the picture is silent and the
// alignment starts afresh.
TEST_F(WaveView, QuietVoicesGiveSilentPictures)
{
    struct Case { float level; float scope; };
    for (const Case c : {Case{0.002f, 0.5f}, Case{0.0035f, 0.5f}, Case{0.5f, 0.0f}}) {
        setVoice(57.0f, c.level);
        fillSine(220.0, 0.0, c.scope);
        view.halfCycleChoice = 1;
        produceEngineFrame(view);
        EXPECT_EQ(newest().level, 0.0f) << c.level << " " << c.scope;
        EXPECT_EQ(newest().raw, std::vector<float>(256, 0.0f));
        EXPECT_EQ(view.halfCycleChoice, -1);
        EXPECT_TRUE(view.silent);
    }
}

// The last sounding pitch is kept after the voices stop.
TEST_F(WaveView, LastPitchOutlivesTheVoice)
{
    setVoice(60.0f);
    fillSine(midiHz(60));
    produceEngineFrame(view);
    EXPECT_FALSE(view.silent);
    setVoice(60.0f, 0.0f);
    produceEngineFrame(view);
    EXPECT_EQ(view.lastNote, 60);
    EXPECT_NEAR(view.lastFrequency, midiHz(60), 0.01);
    EXPECT_EQ(newest().level, 0.0f);
}

// The lowest of the sounding voices is drawn; the loudest sets the level.
TEST_F(WaveView, LowestVoiceIsDrawnAtTheLoudestLevel)
{
    setVoice(64.0f, 0.3f, 2);
    processor.readouts.uiMeters.voicePitch[5] = 52.0f;
    processor.readouts.uiMeters.voiceLevel[5] = 0.2f;
    processor.readouts.uiMeters.voicePitch[6] = 40.0f;
    processor.readouts.uiMeters.voiceLevel[6] = 0.001f; // too quiet to count
    fillSine(midiHz(52));
    produceEngineFrame(view);
    EXPECT_EQ(view.lastNote, 52);
    EXPECT_FLOAT_EQ(newest().level, 0.3f);
}

TEST_F(WaveView, KeepsFortyFourPicturesDroppingTheOldest)
{
    EXPECT_EQ(view.frames.size(), 44u);
    setVoice(57.0f);
    fillSine(220.0);
    produceEngineFrame(view);
    const auto first = newest().raw;
    for (int i = 1; i < 44; ++i) {
        setVoice(57.0f, 0.0f);
        produceEngineFrame(view);
    }
    EXPECT_EQ(view.frames.size(), 44u);
    EXPECT_EQ(view.frames.front().raw, first);
    EXPECT_FALSE(view.silent);
    produceEngineFrame(view); // the 45th since the sounding one
    EXPECT_EQ(view.frames.size(), 44u);
    EXPECT_EQ(view.frames.front().level, 0.0f);
    EXPECT_TRUE(view.silent);

    view.reset();
    EXPECT_EQ(view.frames.size(), 44u);
    EXPECT_EQ(view.levelDb, -100.0f);
}

} // namespace
