// The editor timer's steps on the chord screen's state and the keyboard lights: draining the
// voice ring, note events, the pitch range, colour and sparks, the status line.
#include "ui/screen/ScreenFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace zembrik2ui;

// The ring holds this many records, and every test passes the same number to drainVoiceRing;
// `Ring::sound` indexes modulo it, so a range running past 8192 wraps back onto the first slots.
constexpr uint32_t capacity = 8192;

struct Ring {
    // make_unique of an array value-initialises every record, so any voice or range that `sound`
    // never touches reads as level 0 and gate 0, which is silent.
    std::unique_ptr<UiRingRecord[]> records = std::make_unique<UiRingRecord[]>(capacity);

    // Voice v sounds at the pitch (gated) in records [from, to).
    void sound(uint32_t from, uint32_t to, int v, float pitch, float level = 0.5f, float gate = 1.0f)
    {
        // The loop uses `!=` rather than `<` so a range that crosses the 32-bit wrap still ends;
        // `sound(0, capacity, ...)` writes every slot exactly once.
        for (uint32_t i = from; i != to; ++i) {
            auto& r = records[i % capacity];
            r.pitch[v] = pitch;
            r.level[v] = level;
            r.gate[v] = gate;
            // Detune and jumps are fixed at 0.25 and 3 so the tests can find them again in
            // valueHistory and stateHistory.
            r.detune[v] = 0.25f;
            r.jumps[v] = 3;
        }
    }
};

TEST(ScreenFeed, DrainsRecordsIntoColumnsAtSixtyASecond)
{
    ScreenState screen;
    Ring ring;
    ring.sound(0, 1000, 2, 64.0f);
    // The write position 1000 is passed as the fourth argument; the drain returns true because
    // columns changed and moves the read position up to the writer.
    EXPECT_TRUE(drainVoiceRing(screen, ring.records.get(), capacity, 1000, false));
    EXPECT_EQ(screen.ringReadPosition, 1000u);
    // One second of audio: 60 columns (the first column boundary lies 1/60 s after record 0).
    EXPECT_EQ(screen.columnCount, 59u);
    // `now` is the time of the last record drained: record 999 at 1 ms a record gives 0.999 s.
    EXPECT_DOUBLE_EQ(screen.now, 0.999);
    const auto newest = static_cast<size_t>(screen.newestColumn);
    // newestColumn is the slot the latest column went into; voice 2's pitch, level, detune, jumps
    // and gate all land there.
    EXPECT_FLOAT_EQ(screen.pitchHistory[2][newest], 64.0f);
    EXPECT_FLOAT_EQ(screen.levelHistory[2][newest], 0.5f);
    EXPECT_FLOAT_EQ(screen.valueHistory[2][newest], 0.25f);
    EXPECT_EQ(screen.stateHistory[2][newest], 3);
    EXPECT_FLOAT_EQ(screen.gateHistory[2][newest], 1.0f);

    // Nothing new: nothing to do.
    EXPECT_FALSE(drainVoiceRing(screen, ring.records.get(), capacity, 1000, false));
    EXPECT_EQ(screen.columnCount, 59u);
}

TEST(ScreenFeed, AReaderFarBehindTakesOnlyTheNewestRecords)
{
    ScreenState screen;
    Ring ring;
    ring.sound(0, capacity, 0, 60.0f);
    drainVoiceRing(screen, ring.records.get(), capacity, 10000, false);
    // The reader still ends at the writer even though 10000 records exceed the ring's 8192.
    EXPECT_EQ(screen.ringReadPosition, 10000u);
    // Records 1872..9999: the first at 1.872 s.
    EXPECT_NEAR(screen.nextColumnTime, 9.999 + 1.0 / 60.0, 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(screen.now, 9.999);

    // The counter wraps around 32 bits without losing the reader.
    ScreenState wrapped;
    // From 0xFFFFFF00 to 0x100 the unsigned difference is 0x200 (512 records), so the drain reads
    // a normal step across the wrap rather than a huge gap.
    wrapped.ringReadPosition = 0xFFFFFF00u;
    drainVoiceRing(wrapped, ring.records.get(), capacity, 0x100u, false);
    EXPECT_EQ(wrapped.ringReadPosition, 0x100u);
}

TEST(ScreenFeed, NoteModeRecordsTheArpeggiatorsNotes)
{
    ScreenState screen;
    Ring ring;
    ring.sound(0, 100, 1, 60.0f);                 // gated
    ring.sound(100, 200, 1, 60.0f, 0.3f, 0.0f);   // released
    ring.sound(200, 250, 1, 67.0f);               // the next note
    ring.sound(230, 250, 1, 67.5f);               // its pitch moves while it sounds
    drainVoiceRing(screen, ring.records.get(), capacity, 250, true);
    EXPECT_TRUE(screen.noteMode);
    // Two events: the gate dropping at record 100 closes the first, and the gate rising again at
    // record 200 opens the second.
    EXPECT_EQ(screen.eventWriteIndex, 2);
    EXPECT_DOUBLE_EQ(screen.noteEvents[0].start, 0.0);
    // The first event ends at 0.1 s, the time of record 100, the first ungated record; the
    // released level of 0.3 does not keep it open.
    EXPECT_DOUBLE_EQ(screen.noteEvents[0].end, 0.1);
    EXPECT_EQ(screen.noteEvents[0].voice, 1);
    EXPECT_DOUBLE_EQ(screen.noteEvents[1].start, 0.2);
    // A negative end marks an event that is still open.
    EXPECT_LT(screen.noteEvents[1].end, 0.0) << "still sounding";
    // The open event's pitch follows the voice while it sounds, taking the 67.5 of records
    // 230..249 rather than the 67 it started with.
    EXPECT_FLOAT_EQ(screen.noteEvents[1].pitch, 67.5f);
    // openEvent[v] is the index of voice v's open event in noteEvents, or -1 when none is open.
    EXPECT_EQ(screen.openEvent[1], 1);

    // Leaving note mode closes what is open.
    ring.sound(250, 260, 1, 67.0f);
    // Draining with note mode off closes event 1 at 0.25 s, the first record of this drain, and
    // adds no event even though voice 1 is still gated.
    drainVoiceRing(screen, ring.records.get(), capacity, 260, false);
    EXPECT_DOUBLE_EQ(screen.noteEvents[1].end, 0.25);
    EXPECT_EQ(screen.openEvent[1], -1);
    EXPECT_EQ(screen.eventWriteIndex, 2);
}

TEST(ScreenFeed, PitchRangeWidensAtOnceAndNarrowsSlowly)
{
    ScreenState screen;
    Ring ring;
    ring.sound(0, 500, 0, 40.0f);
    ring.sound(0, 500, 1, 90.0f);
    drainVoiceRing(screen, ring.records.get(), capacity, 500, false);
    // Centre 65, half (50 + 10) / 2 = 30.
    EXPECT_FLOAT_EQ(screen.pitchLow, 35.0f);
    EXPECT_FLOAT_EQ(screen.pitchHigh, 95.0f);
    // anythingVisible is set because the voices have level.
    EXPECT_TRUE(screen.anythingVisible);

    // Only a narrow chord from now on: the range creeps 4 % a drain towards 24 semitones.
    ScreenState narrow;
    narrow.pitchLow = 35.0f;
    narrow.pitchHigh = 95.0f;
    Ring close;
    close.sound(0, 100, 0, 60.0f);
    close.sound(0, 100, 1, 64.0f);
    drainVoiceRing(narrow, close.records.get(), capacity, 100, false);
    EXPECT_FLOAT_EQ(narrow.pitchLow, 35.0f + 0.04f * (50.0f - 35.0f));
    EXPECT_FLOAT_EQ(narrow.pitchHigh, 95.0f + 0.04f * (74.0f - 95.0f));
}

TEST(ScreenFeed, SilenceRepaintsOnceThenRests)
{
    ScreenState screen;
    Ring ring; // all zero: silent
    // The first silent drain still returns true, repainting once to clear the fresh state; after
    // that anythingVisible is false and the next silent drain returns false.
    EXPECT_TRUE(drainVoiceRing(screen, ring.records.get(), capacity, 100, false)) << "clears what showed";
    EXPECT_FALSE(screen.anythingVisible);
    EXPECT_FALSE(drainVoiceRing(screen, ring.records.get(), capacity, 200, false));
}

TEST(ScreenFeed, OpeningTheFilterThrowsSparksThatFallAndVanish)
{
    ScreenState screen;
    screen.colourAmount = 0.0f;
    const auto newest = static_cast<size_t>(screen.newestColumn);
    for (size_t v = 0; v < 3; ++v) {   // three audible voices
        screen.levelHistory[v][newest] = 0.5f;
        screen.pitchHistory[v][newest] = 68.0f;
    }
    // Voice 3's level of 0.01 throws no sparks, so only voices 0..2 count towards the 30.
    screen.levelHistory[3][newest] = 0.01f;  // one too quiet

    EXPECT_TRUE(stepColourAndSparks(screen, 16000.0f));
    EXPECT_NEAR(screen.colourAmount, 0.18f, 1e-6f);
    ASSERT_EQ(screen.sparks.size(), 30u) << "ten a voice";
    // Born at the plot's right edge at the voice's height, then moved once.
    const float bornY = 281.0f - 237.0f * (68.0f - screen.pitchLow) / (screen.pitchHigh - screen.pitchLow);
    for (const auto& s : screen.sparks) {
        // Sparks are born at x 498; one tick at 250 units a second moves them at most about 4.17
        // units, inside the 4.5 tolerance.
        EXPECT_LT(std::abs(s.x - 498.0f), 4.5f); // at most 250 units a second, one 60th of it
        EXPECT_LT(std::abs(s.y - bornY), 4.5f);
        // Life starts at 1 and loses 1/54 each tick, which is why a still spark lasts 54 ticks
        // below.
        EXPECT_NEAR(s.life, 1.0f - 1.0f / 54.0f, 1e-6f);
    }
    EXPECT_EQ(screen.sparks[0].colour, 0xFFFF6FA8u);
    EXPECT_EQ(screen.sparks[1].colour, 0xFF6FB4FFu);
    // Spark 10 is voice 1's first, yet it has spark 1's colour: each voice's colour cycle starts
    // one step further on.
    EXPECT_EQ(screen.sparks[10].colour, 0xFF6FB4FFu) << "voice 1 starts one colour on";

    // Opening keeps throwing, never beyond 220.
    for (int tick = 0; tick < 12; ++tick)
        stepColourAndSparks(screen, 16000.0f);
    // Twelve more ticks of opening would exceed maxSparks (220 per the comment above) if sparks
    // were never capped.
    EXPECT_LE(screen.sparks.size(), maxSparks);

    // With the filter still, the sparks are gone within 54 ticks.
    ScreenState still;
    still.colourAmount = 1.0f;
    still.sparks.push_back({200.0f, 100.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0});
    // This spark starts at x 42 with velocity -120, and it is gone after a single tick, leaving
    // one spark.
    still.sparks.push_back({42.0f, 100.0f, -120.0f, 0.0f, 1.0f, 2.0f, 0}); // leaves the left edge
    EXPECT_TRUE(stepColourAndSparks(still, 16000.0f));
    EXPECT_EQ(still.sparks.size(), 1u);
    // ticks starts at 1 to count the step already taken above; the remaining spark's life runs out
    // after 54 steps in all.
    int ticks = 1;
    while (! still.sparks.empty() && ticks < 100) {
        stepColourAndSparks(still, 16000.0f);
        ++ticks;
    }
    EXPECT_EQ(ticks, 54);
    // With no sparks left and the colour already at its target, the step has nothing to repaint
    // and returns false.
    EXPECT_FALSE(stepColourAndSparks(still, 16000.0f)) << "nothing left to repaint";
}

TEST(ScreenFeed, ColourFollowsTheToneWithoutSparksWhenClosing)
{
    // colourTarget maps a cutoff in Hz onto 0..1: 250 Hz and below give 0, 2000 Hz about 0.5, and
    // 20000 Hz gives 1.
    EXPECT_FLOAT_EQ(colourTarget(250.0f), 0.0f);
    EXPECT_FLOAT_EQ(colourTarget(10.0f), 0.0f);
    EXPECT_NEAR(colourTarget(2000.0f), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(colourTarget(20000.0f), 1.0f);

    ScreenState screen;
    screen.colourAmount = 1.0f;
    screen.levelHistory[0][static_cast<size_t>(screen.newestColumn)] = 1.0f;
    stepColourAndSparks(screen, 250.0f);
    // One tick from 1.0 towards target 0 lands on 0.82, and a loud voice throws no sparks while
    // the colour falls.
    EXPECT_NEAR(screen.colourAmount, 0.82f, 1e-6f);
    EXPECT_TRUE(screen.sparks.empty());
    for (int i = 0; i < 60; ++i)
        stepColourAndSparks(screen, 250.0f);
    // Sixty more ticks bring the amount to exactly 0 rather than an endless approach.
    EXPECT_EQ(screen.colourAmount, 0.0f) << "snaps when close";
}

TEST(ScreenFeed, StatusLinePerSampleRate)
{
    struct Case {
        double rate;
        int block;
        int latency;
        const char* text;
    };
    // Latency is samples over rate (66 / 44100 ≈ 1.5 ms; 96 / 96000.5 ≈ 1.0 ms); the rate shows a
    // decimal only when it is not whole, so 96000.5 Hz prints as 96; CPU 3.24 prints as 3.2, peak
    // 7.6 as 8; a rate of 0 gives an empty line.
    const Case cases[]{
        {44100.0, 512, 66, "CPU 3.2 %  PEAK 8 %   44.1 KHZ / 512   LAT 1.5 MS"},
        {48000.0, 128, 0, "CPU 3.2 %  PEAK 8 %   48 KHZ / 128   LAT 0.0 MS"},
        {96000.5, 64, 96, "CPU 3.2 %  PEAK 8 %   96 KHZ / 64   LAT 1.0 MS"},
        {88200.0, 256, 0, "CPU 3.2 %  PEAK 8 %   88.2 KHZ / 256   LAT 0.0 MS"},
        {0.0, 512, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusLine(c.rate, c.block, c.latency, 3.24f, 7.6f), juce::String(c.text)) << c.rate;
}

TEST(ScreenFeed, StatusLineIsRebuiltEveryFifteenTicks)
{
    ScreenState screen;
    // On the first tick the text is built at once; the block size changes to 256 on tick 1 but
    // shows only at the rebuild on tick 15.
    EXPECT_TRUE(stepStatus(screen, 48000.0, 128, 0, 1.0f, 2.0f)) << "at once on the first tick";
    for (int tick = 1; tick < 15; ++tick)
        EXPECT_FALSE(stepStatus(screen, 48000.0, 256, 0, 1.0f, 2.0f));
    EXPECT_TRUE(stepStatus(screen, 48000.0, 256, 0, 1.0f, 2.0f));
    EXPECT_TRUE(screen.statusText.contains("/ 256"));
    // The next rebuild, 15 ticks later, yields the same text and so returns false as well.
    for (int tick = 0; tick < 15; ++tick)
        EXPECT_FALSE(stepStatus(screen, 48000.0, 256, 0, 1.0f, 2.0f)) << "unchanged text repaints nothing";
}

TEST(KeyboardLights, LitKeysGlowAtOnceAndFadeByAThirdATick)
{
    std::array<float, 128> lights{};
    NoteSet lit;
    lit.set(60);
    lit.set(64);
    // Lit keys jump to 1 at once and report a change; a second step with the same set changes
    // nothing and returns false.
    EXPECT_TRUE(stepLights(lights, lit));
    EXPECT_EQ(lights[60], 1.0f);
    EXPECT_EQ(lights[64], 1.0f);
    EXPECT_FALSE(stepLights(lights, lit)) << "nothing changed";

    lit.reset(64);
    int ticks = 0;
    float expected = 1.0f;
    while (lights[64] > 0.0f && ticks < 100) {
        EXPECT_TRUE(stepLights(lights, lit));
        // Each tick an unlit key is multiplied by 0.65, or set to 0 if its level before the tick
        // was below 0.002: 0.65^14 ≈ 0.0024 still decays, giving 0.65^15 ≈ 0.0016, which snaps on
        // tick 16.
        expected = expected < 0.002f ? 0.0f : expected * 0.65f;
        EXPECT_NEAR(lights[64], expected, 1e-6f);
        ++ticks;
    }
    EXPECT_EQ(ticks, 16) << "0.65^15 is the last level above the snap";
    // Key 60 is still in the set, so it stays at 1 throughout.
    EXPECT_EQ(lights[60], 1.0f);
}

TEST(KeyboardLights, NoteModeLightsTheGatedVoicesNotes)
{
    ScreenState screen;
    const auto newest = static_cast<size_t>(screen.newestColumn);
    screen.gateHistory[0][newest] = 1.0f;
    screen.gateHistory[1][newest] = 0.04f;  // not gated
    screen.gateHistory[2][newest] = 0.9f;
    const std::array<float, 8> notes{61.6f, 70.0f, 200.0f, 0, 0, 0, 0, 0};
    // In note mode the two masks are ignored (all bits set, yet only two keys light): voices 0 and
    // 2 pass the gate test and 0.04 does not; 61.6 lights 62, and 200 is clamped to 127.
    const auto lit = litNotes(screen, true, notes, ~0ull, ~0ull);
    EXPECT_EQ(lit.count(), 2u);
    EXPECT_TRUE(lit.test(62));
    EXPECT_TRUE(lit.test(127)) << "clamped";

    // Outside note mode the masks decide: bit 60 of the first mask lights note 60, and bit 3 of
    // the second lights 64 + 3 = 67, so the second mask covers notes from 64 up.
    const auto held = litNotes(screen, false, notes, 1ull << 60, 1ull << 3);
    EXPECT_EQ(held.count(), 2u);
    EXPECT_TRUE(held.test(60));
    EXPECT_TRUE(held.test(67));
}

} // namespace
