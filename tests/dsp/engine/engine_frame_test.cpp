// The engine object: preparation, note events and the chord window, the output stage and
// the block loop.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "support/alloc_counter.h"
#include "engine/engine_handle.h"
#include "engine/planner/planner.h"
#include "engine/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Lets std::unique_ptr release an engine through engine_free, so each test's engine is freed when
// the test's EnginePtr goes out of scope.
struct EngineDeleter {
    void operator()(Engine* e) const { engine_free(e); }
};
using EnginePtr = std::unique_ptr<Engine, EngineDeleter>;

// Creates an engine and prepares it at once; an oversampling of 0 leaves the factor to the engine,
// which picks 2 below 96 kHz and 1 from 96 kHz up, as the rate table below expects.
EnginePtr preparedEngine(double rate, int block = 512, int oversampling = 0)
{
    EnginePtr engine(engine_new());
    engine_prepare(engine.get(), rate, block, oversampling);
    return engine;
}

// Exposes the engine's internal state behind the flat handle, so tests can read and step its
// fields directly.
zembrik::dsp::Engine& state(const EnginePtr& e) { return *e; }

// Steps the chord window over internal samples and returns the sample clocks at which a
// chord was planned.
std::vector<uint64_t> planTimes(const EnginePtr& engine, size_t internalSamples)
{
    zembrik::dsp::Engine& e = state(engine);
    std::vector<uint64_t> times;
    for (size_t i = 0; i < internalSamples; ++i) {
        // A plan is detected as the countdown going from non-negative to negative during one step;
        // an idle window holds -1 and is never counted.
        const int32_t before = e.chord.countdown;
        // The clock is read before the step, so the recorded time is the internal sample in which
        // the chord was planned.
        const uint64_t clock = e.sampleClock;
        zembrik::dsp::stepChordWindow(zembrik::dsp::plannerPieces(e));
        if (before >= 0 && e.chord.countdown < 0)
            times.push_back(clock);
    }
    return times;
}

TEST(EnginePrepare, RatesGiveFactorWindowAndLatency)
{
    struct RateCase {
        double rate;
        uint32_t factor;
        int32_t chordWindow;
        uint32_t latency;
        uint32_t uiInterval;
    };
    // The chord window is 4 ms of internal samples (352 at 88200 Hz, 768 at 192000 Hz), and the UI
    // interval is about 1 ms of internal samples (88200 / 1000 rounds down to 88); latency is 32
    // host samples only when oversampling by 2.
    const RateCase cases[] = {
        {44100.0, 2, 352, 32, 88},
        {48000.0, 2, 384, 32, 96},
        {96000.0, 1, 384, 0, 96},
        {192000.0, 1, 768, 0, 192},
    };
    for (const RateCase& c : cases) {
        EnginePtr engine = preparedEngine(c.rate);
        const zembrik::dsp::Engine& e = state(engine);
        EXPECT_EQ(e.oversampling, c.factor) << c.rate;
        EXPECT_DOUBLE_EQ(e.internalRate, c.rate * c.factor) << c.rate;
        EXPECT_EQ(e.chord.windowLength, c.chordWindow) << c.rate;
        EXPECT_EQ(engine_latency_samples(engine.get()), c.latency) << c.rate;
        EXPECT_EQ(e.display.uiInterval, c.uiInterval) << c.rate;
        // Scratch holds one prepared block at the internal rate: 512 × factor samples.
        EXPECT_EQ(e.output.scratchLeft.size(), 512u * c.factor) << c.rate;
    }
    // An explicit factor overrides the automatic choice.
    EXPECT_EQ(engine_latency_samples(preparedEngine(44100.0, 512, 1).get()), 0u);
}

TEST(EnginePrepare, WindowsAndVoiceCoefficientsFollowTheInternalRate)
{
    EnginePtr engine = preparedEngine(44100.0);
    const zembrik::dsp::Engine& e = state(engine);
    // At 88200 Hz internal these are 50, 60 and 80 ms.
    EXPECT_EQ(e.chord.burstWindow, 4410);
    EXPECT_EQ(e.chord.mergeWindow, 5292);
    EXPECT_EQ(e.chord.recruitWindow, 7056);
    EXPECT_EQ(e.controlInterval, 118u); // round(64 x 88200 / 48000)
    // A one-pole DC blocker at the host rate with its corner near 5 Hz: 1 − 2π·5/44100.
    EXPECT_NEAR(e.output.dc[0].coefficient, 1.0 - 10.0 * M_PI / 44100.0, 1e-7);
    // Every voice's envelope runs at the internal rate: the attack step reaches 1 in 20 ms,
    // release falls by a factor of 1000 (ln 1000 ≈ 6.907755) in 0.9 s, and a kill does so in 5 ms.
    for (const zembrik::dsp::Voice& v : e.voices) {
        EXPECT_DOUBLE_EQ(v.envRate, 88200.0);
        EXPECT_FLOAT_EQ(v.envStep, static_cast<float>(1.0 / (0.02 * 88200.0)));
        EXPECT_FLOAT_EQ(v.decayCoef, 0.001f);
        EXPECT_FLOAT_EQ(v.releaseCoef, static_cast<float>(std::exp(-6.907755 / (0.9 * 88200.0))));
        EXPECT_FLOAT_EQ(v.killCoef, static_cast<float>(std::exp(-6.907755 / (0.005 * 88200.0))));
    }
    // Notes that were never pressed start with a velocity of 100/127.
    EXPECT_FLOAT_EQ(e.chord.noteVelocity[0], 100.0f / 127.0f);
    EXPECT_FLOAT_EQ(e.display.meters.pitch[3], 60.0f);
}

// A chord rendered in 64-sample blocks, both channels one after the other per block.
std::vector<float> renderChord(Engine* engine, int blocks)
{
    // Renders without a UI ring (null pointer, zero capacity, null counter), so only audio is
    // produced.
    const EngineParams params = zembrik::dsp::defaultEngineParams();
    for (int note : {60, 64, 67})
        engine_note_on(engine, note, 0.8f);
    std::vector<float> out;
    for (int block = 0; block < blocks; ++block) {
        float left[64] = {}, right[64] = {};
        engine_process(engine, left, right, 64, &params, 1.0f, nullptr, 0, nullptr);
        out.insert(out.end(), std::begin(left), std::end(left));
        out.insert(out.end(), std::begin(right), std::end(right));
    }
    return out;
}

// A rate no engine can run at is refused: the engine renders silence, and the next usable
// rate brings it back exactly as if the bad one had never come.
TEST(EnginePrepare, RefusesUnusableRatesAndRecoversFully)
{
    // The reference comes from an engine that only ever saw the good rate.
    const std::vector<float> reference = renderChord(preparedEngine(48000.0, 64).get(), 40);
    ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 0.01f);

    const double unusable[] = {0.0, -44100.0, std::nan(""), INFINITY, -INFINITY, 1e300};
    for (const double rate : unusable) {
        EnginePtr engine = preparedEngine(rate, 64);
        const std::vector<float> refused = renderChord(engine.get(), 40);
        EXPECT_TRUE(std::all_of(refused.begin(), refused.end(), [](float x) { return x == 0.0f; })) << rate;

        // Re-preparing with a usable rate must give sample-for-sample the reference output, so
        // nothing from the refused preparation can linger.
        engine_prepare(engine.get(), 48000.0, 64, 0);
        EXPECT_EQ(renderChord(engine.get(), 40), reference) << rate;
    }

    // A refused rate after a good one silences the engine too.
    EnginePtr engine = preparedEngine(48000.0, 64);
    renderChord(engine.get(), 40);
    // NaN is one of the refused rates; the engine prepared at 48 kHz just before must now render
    // only zeros.
    engine_prepare(engine.get(), std::nan(""), 64, 0);
    const std::vector<float> refused = renderChord(engine.get(), 4);
    EXPECT_TRUE(std::all_of(refused.begin(), refused.end(), [](float x) { return x == 0.0f; }));
}

TEST(EngineChordWindow, NotesWithinTheWindowMakeOneChordOthersTwo)
{
    // 44.1 kHz, factor 2: the window is 352 internal samples (4 ms).
    // The chord is planned in the (window + 1)-th internal sample after the last note.
    struct WindowCase {
        const char* name;
        size_t gap; // internal samples between the two note-ons
        std::vector<uint64_t> plans;
    };
    const WindowCase cases[] = {
        {"3 ms apart: one chord", 264, {264 + 352}},
        {"5 ms apart: two chords", 440, {352, 440 + 352}},
    };
    for (const WindowCase& c : cases) {
        EnginePtr engine = preparedEngine(44100.0);
        engine_note_on(engine.get(), 60, 0.8f);
        std::vector<uint64_t> plans = planTimes(engine, c.gap);
        engine_note_on(engine.get(), 64, 0.8f);
        // A restarted window keeps its start; a window opened from idle starts now.
        EXPECT_EQ(state(engine).chord.windowStart, plans.empty() ? 0u : c.gap) << c.name;
        // 1000 steps outlast any remaining countdown of at most 352.
        const std::vector<uint64_t> more = planTimes(engine, 1000);
        plans.insert(plans.end(), more.begin(), more.end());
        EXPECT_EQ(plans, c.plans) << c.name;
    }
}

TEST(EngineChordWindow, FlushPlansAtTheNextInternalSample)
{
    EnginePtr engine = preparedEngine(44100.0);
    engine_note_on(engine.get(), 60, 0.8f);
    planTimes(engine, 5);
    engine_flush_chord(engine.get());
    // After five steps the flush plans in the very next step, at clock 5, instead of at 352.
    EXPECT_EQ(planTimes(engine, 10), std::vector<uint64_t>{5});
    engine_flush_chord(engine.get()); // idle window: nothing to flush
    // 400 steps exceed the 352-sample window, so any pending plan would show up here.
    EXPECT_TRUE(planTimes(engine, 400).empty());
}

TEST(EngineChordWindow, AllNotesOffStopsACountingWindow)
{
    EnginePtr engine = preparedEngine(48000.0);
    engine_note_on(engine.get(), 60, 0.8f);
    engine_note_on(engine.get(), 67, 0.8f);
    engine_all_notes_off(engine.get());
    EXPECT_TRUE(planTimes(engine, 1000).empty());
    // Both masks start non-zero so the test proves engine_held_notes overwrites them.
    uint64_t low = 1, high = 1;
    engine_held_notes(engine.get(), &low, &high);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 0u);
}

TEST(EngineNotes, HeldNotesFollowKeysAndTheSustainPedal)
{
    EnginePtr engine = preparedEngine(48000.0);
    auto held = [&] {
        uint64_t low = 0, high = 0;
        engine_held_notes(engine.get(), &low, &high);
        return std::pair{low, high};
    };
    engine_note_on(engine.get(), 3, 0.5f);
    engine_note_on(engine.get(), 64, 0.5f);
    engine_note_on(engine.get(), 200, 0.5f); // clamped to 127
    // Held notes come as two 64-bit masks: low for notes 0–63, high for 64–127, so note 64 is high
    // bit 0 and the clamped 127 is high bit 63.
    EXPECT_EQ(held(), (std::pair{uint64_t{1} << 3, (uint64_t{1} << 0) | (uint64_t{1} << 63)}));

    engine_set_sustain(engine.get(), true);
    engine_note_off(engine.get(), 3);
    EXPECT_EQ(held().first, uint64_t{1} << 3) << "sustained notes stay in the set";
    EXPECT_TRUE(state(engine).chord.sustainedMask.has(3));

    // The countdown is kept only to print if the next check fails.
    const int32_t countdown = state(engine).chord.countdown;
    // Ten steps move the countdown below the full window, so the check after releasing the pedal
    // can see it restart.
    planTimes(engine, 10);
    engine_set_sustain(engine.get(), true); // unchanged value: nothing happens
    // Releasing the pedal drops sustained notes from the held set and restarts the chord window at
    // its full length.
    engine_set_sustain(engine.get(), false);
    EXPECT_EQ(held().first, 0u) << "releasing the pedal drops the sustained note";
    EXPECT_EQ(state(engine).chord.countdown, state(engine).chord.windowLength) << countdown;

    // Releasing the pedal with nothing sustained leaves the window alone.
    planTimes(engine, 1000);
    engine_set_sustain(engine.get(), true);
    engine_set_sustain(engine.get(), false);
    EXPECT_EQ(state(engine).chord.countdown, -1);

    // A key pressed again while sustained is held, not sustained.
    engine_set_sustain(engine.get(), true);
    // Released under the pedal, note 64 becomes sustained; pressing it again must clear that flag,
    // mark it held and take the new velocity.
    engine_note_off(engine.get(), 64);
    engine_note_on(engine.get(), 64, 0.25f);
    EXPECT_FALSE(state(engine).chord.sustainedMask.has(64));
    EXPECT_TRUE(state(engine).chord.heldMask.has(64));
    EXPECT_FLOAT_EQ(state(engine).chord.noteVelocity[64], 0.25f);
    // Note -5 is clamped to 0 and velocity 7 to 1.
    engine_note_on(engine.get(), -5, 7.0f); // clamped note 0, velocity 1
    EXPECT_FLOAT_EQ(state(engine).chord.noteVelocity[0], 1.0f);
}

TEST(EngineOutput, DcBlockerSettlesAndDecimatorDelaysBy63InternalSamples)
{
    // A 22050-sample block gives 44100 internal scratch samples, half a second of host audio in
    // one call.
    EnginePtr engine = preparedEngine(44100.0, 22050);
    zembrik::dsp::Engine& e = state(engine);

    // A constant input settles to zero (corner near 5 Hz: half a second is plenty).
    std::fill(e.output.scratchLeft.begin(), e.output.scratchLeft.end(), 0.5f);
    std::fill(e.output.scratchRight.begin(), e.output.scratchRight.end(), 0.5f);
    std::vector<float> left(22050, 0.0f), right(22050, 0.0f);
    // The output stage decimates scratch by the oversampling factor, removes DC and adds the
    // result into the host buffers.
    zembrik::dsp::addOutputStage(e.output, e.oversampling, left.data(), right.data(), left.size());
    EXPECT_GT(left[100], 0.4f);
    EXPECT_LT(std::fabs(left.back()), 0.01f);

    // An impulse at internal sample 2j comes out at host sample j + 31: 63 internal samples late.
    engine_reset(engine.get());
    std::fill(e.output.scratchLeft.begin(), e.output.scratchLeft.end(), 0.0f);
    // Internal sample 20 = 2 × 10 should arrive at host sample 10 + 31 = 41.
    e.output.scratchLeft[20] = 1.0f;
    std::vector<float> out(128, 0.0f), unused(128, 0.0f);
    zembrik::dsp::addOutputStage(e.output, e.oversampling, out.data(), unused.data(), out.size());
    size_t peak = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i]) > std::fabs(out[peak]))
            peak = i;
    EXPECT_EQ(peak, 10u + 31u);
    // The peak is about 0.5, the halfband's centre tap, as the stop-band sum below also starts
    // from 0.5.
    EXPECT_NEAR(out[peak], 0.5f, 1e-3f);
}

TEST(EngineOutput, ProcessAddsIntoTheCallersBuffers)
{
    EnginePtr engine = preparedEngine(96000.0, 64);
    const EngineParams params = zembrik::dsp::defaultEngineParams();
    std::vector<float> left(64, 0.25f), right(64, -0.25f);
    // At 96 kHz the factor is 1; with no notes the engine adds nothing, so the caller's values
    // come back unchanged.
    engine_process(engine.get(), left.data(), right.data(), 64, &params, 1.0f, nullptr, 0, nullptr);
    EXPECT_EQ(left[10], 0.25f);
    EXPECT_EQ(right[10], -0.25f);
}

TEST(EngineBlocks, LongerBlockGrowsScratchOnceAndNormalBlocksNeverAllocate)
{
    EnginePtr engine = preparedEngine(44100.0, 512);
    const EngineParams params = zembrik::dsp::defaultEngineParams();
    std::vector<UiRingRecord> ring(8192);
    uint32_t counter = 0;
    std::vector<float> left(600), right(600);

    engine_note_on(engine.get(), 60, 0.8f);
    engine_note_on(engine.get(), 64, 0.8f);
    {
        zembrik::test::AllocationScope scope;
        // Fifty blocks plus a note-off, all within the prepared block size, must not touch the
        // heap.
        for (int block = 0; block < 50; ++block)
            engine_process(engine.get(), left.data(), right.data(), 512, &params, 1.0f, ring.data(), 8192, &counter);
        engine_note_off(engine.get(), 60);
        engine_process(engine.get(), left.data(), right.data(), 512, &params, 1.0f, ring.data(), 8192, &counter);
        EXPECT_EQ(scope.count(), 0u);
    }
    // A block of 600, longer than the prepared 512, grows scratch once to 600 × 2 = 1200.
    engine_process(engine.get(), left.data(), right.data(), 600, &params, 1.0f, ring.data(), 8192, &counter);
    EXPECT_EQ(state(engine).output.scratchLeft.size(), 1200u);
    {
        zembrik::test::AllocationScope scope;
        // Once grown, repeating the longer block must not allocate again.
        engine_process(engine.get(), left.data(), right.data(), 600, &params, 1.0f, ring.data(), 8192, &counter);
        EXPECT_EQ(scope.count(), 0u);
    }
}

TEST(EngineRing, WriterWrapsAtCapacityAndSkipsMissingPieces)
{
    std::vector<UiRingRecord> ring(8192);
    uint32_t counter = 0;
    const zembrik::dsp::UiRingWriter writer{ring.data(), 8192, &counter};
    for (uint32_t k = 0; k <= 8192; ++k) {
        UiRingRecord record{};
        record.jumps[0] = k;
        // Records go to slot counter mod capacity, so the 8193rd write (k = 8192) overwrites slot
        // 0, and slot 1 still holds k = 1.
        writer.write(record);
    }
    EXPECT_EQ(counter, 8193u);
    EXPECT_EQ(ring[0].jumps[0], 8192u);
    EXPECT_EQ(ring[1].jumps[0], 1u);

    const UiRingRecord record{};
    // A missing ring, zero capacity or missing counter each skip the write and leave the counter
    // at 8193.
    zembrik::dsp::UiRingWriter{nullptr, 8192, &counter}.write(record);
    zembrik::dsp::UiRingWriter{ring.data(), 0, &counter}.write(record);
    zembrik::dsp::UiRingWriter{ring.data(), 8192, nullptr}.write(record);
    EXPECT_EQ(counter, 8193u);
}

TEST(EngineRing, OneRecordPerMillisecondOfAudio)
{
    // 441 host samples at 44.1 kHz are 10 ms: 882 internal samples, ten UI intervals of 88.
    EnginePtr engine = preparedEngine(44100.0, 441);
    const EngineParams params = zembrik::dsp::defaultEngineParams();
    std::vector<UiRingRecord> ring(64);
    uint32_t counter = 0;
    std::vector<float> left(441), right(441);
    engine_process(engine.get(), left.data(), right.data(), 441, &params, 1.0f, ring.data(), 64, &counter);
    EXPECT_EQ(counter, 10u);
}

} // namespace

namespace {

TEST(EngineReset, SilencesVoicesAndClearsTheirFilterAndOscillatorState)
{
    EnginePtr engine = preparedEngine(48000.0, 256);
    EngineParams params = zembrik::dsp::defaultEngineParams();
    std::vector<float> left(256), right(256);
    for (int note : {60, 64, 67})
        engine_note_on(engine.get(), note, 0.8f);
    // Twenty 256-sample blocks (about 107 ms) pass the 4 ms chord window, so the voices are
    // sounding.
    for (int block = 0; block < 20; ++block)
        engine_process(engine.get(), left.data(), right.data(), 256, &params, 1.0f, nullptr, 0, nullptr);
    ASSERT_FALSE(engine_is_silent(engine.get()));

    engine_reset(engine.get());
    EXPECT_TRUE(engine_is_silent(engine.get()));
    // Reset must idle every voice and zero its filter history and saw phase.
    for (const zembrik::dsp::Voice& voice : state(engine).voices) {
        EXPECT_EQ(voice.envStage, zembrik::dsp::envIdle);
        for (float s : voice.filterState)
            EXPECT_EQ(s, 0.0f);
        EXPECT_EQ(voice.builtin.sawPhase[0], 0.0);
    }
    // Held notes survive a reset; the keys are still down.
    uint64_t low = 0, high = 0;
    engine_held_notes(engine.get(), &low, &high);
    EXPECT_EQ(low, uint64_t{1} << 60);
    EXPECT_EQ(high, (uint64_t{1} << 0) | (uint64_t{1} << 3));
}

} // namespace
