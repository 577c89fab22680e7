// The arpeggiator's step grid: where a position falls, and an engine driven like the
// processor drives it (a position per call) stepping on the host's beats, before and after
// the song start, or running free, with and without oversampling.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "engine/arp/arp.h"
#include "engine/engine_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace zembrik::dsp;

namespace {

TEST(ArpGrid, PositionsFallOnStepsAndGates)
{
    struct GridCase {
        double position;
        double stepLength;
        float gate;
        int64_t step;
        std::optional<bool> on; // none: a position too far out to have a place in its step
    };
    constexpr int64_t highest = std::numeric_limits<int64_t>::max();
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    const GridCase cases[] = {
        {0.0, 0.25, 0.5f, 0, true},
        {0.1249, 0.25, 0.5f, 0, true},
        {0.125, 0.25, 0.5f, 0, false}, // half-way through the step: the gate has closed
        {0.25, 0.25, 0.5f, 1, true},
        {-0.01, 0.25, 0.5f, -1, false}, // just before the song start: late in step -1
        {-0.2, 0.25, 0.5f, -1, true},
        {-0.25, 0.25, 0.5f, -1, true},
        {-0.26, 0.25, 0.5f, -2, false},
        {3.5, 1.0, 0.6f, 3, true}, // free-running: one position unit per step
        {3.7, 1.0, 0.6f, 3, false},
        {0.2499, 0.25, 1.0f, 0, true},
        {1e300, 0.25, 0.5f, highest, {}},
        {-1e300, 0.25, 0.5f, lowest, {}},
        {NAN, 0.25, 0.5f, 0, false},
        {0.1, 0.0, 0.5f, highest, {}},
        {0.1, 0.25, NAN, 0, false},
    };
    for (const GridCase& c : cases) {
        const ArpGridPoint point = arpGridAt(c.position, c.stepLength, c.gate);
        EXPECT_EQ(point.step, c.step) << c.position << " / " << c.stepLength;
        if (c.on) {
            EXPECT_EQ(point.on, *c.on) << c.position << " / " << c.stepLength;
        }
    }
}

struct EngineDeleter {
    void operator()(::Engine* e) const { engine_free(e); }
};

// An engine at 48 kHz holding C major seventh (four voices, Up order), processed in blocks
// with the arpeggiator position of each block's first sample, as the processor sends it.
class ArpRun {
public:
    static constexpr double hostRate = 48000.0;
    static constexpr int block = 100;

    ArpRun(int oversampling, double stepLength, double increment, float gate)
        : engine_(engine_new()), left_(block), right_(block)
    {
        engine_prepare(engine_.get(), hostRate, block, oversampling);
        params = defaultEngineParams();
        params.arpOn = 1;
        params.arpPattern = arpUp;
        params.arpStep = stepLength;
        params.arpGate = gate;
        params.arpIncrement = increment;
        params.beatIncrement = 2.0 / hostRate;
        for (int note : {60, 64, 67, 71})
            engine_note_on(engine_.get(), note, 0.8f);
    }

    void process(double position)
    {
        params.arpPosition = position;
        engine_process(engine_.get(), left_.data(), right_.data(), block, &params, 1.0f, nullptr, 0, nullptr);
    }

    zembrik::dsp::Engine& state() { return *engine_; }
    const EngineMeters& meters() { return *engine_meters(engine_.get()); }

    EngineParams params;

private:
    std::unique_ptr<::Engine, EngineDeleter> engine_;
    std::vector<float> left_, right_;
};

// Runs the engine from the start position for the given host samples and checks every block
// against the grid worked out per host sample: the step reached at the block's end, the
// voice that plays it (Up over four voices, voice k holding the k-th lowest note), the voice
// shown sounding at the end, and the voices struck anywhere in the block.
void expectEngineFollowsTheGrid(int oversampling, double stepLength, double increment, float gate, double start,
                                int blocks, const char* name)
{
    ArpRun run(oversampling, stepLength, increment, gate);
    int64_t firstStep = 0;
    for (int b = 0; b < blocks; ++b) {
        const double blockStart = start + b * ArpRun::block * increment;
        run.process(blockStart);

        // The step under way at the first sample finds no chord yet (it is planned 4 ms
        // later) and plays no voice.
        float struck[8] = {};
        ArpGridPoint last;
        for (int i = 0; i < ArpRun::block; ++i) {
            last = arpGridAt(blockStart + i * increment, stepLength, gate);
            if (b == 0 && i == 0)
                firstStep = last.step;
            if (last.on && last.step != firstStep)
                struck[static_cast<int>(((last.step % 4) + 4) % 4)] = 1.0f;
        }
        const zembrik::dsp::Engine& engine = run.state();
        ASSERT_EQ(engine.arp.stepIndex, last.step) << name << ", block " << b;
        const int voice = last.step == firstStep ? -1 : static_cast<int>(((last.step % 4) + 4) % 4);
        ASSERT_EQ(engine.arp.voice, voice) << name << ", step " << last.step;
        for (int v = 0; v < 8; ++v) {
            ASSERT_EQ(engine.display.sounding[v], last.on && v == voice ? 1 : 0)
                << name << ", block " << b << ", voice " << v;
            ASSERT_EQ(run.meters().strike[v], struck[v]) << name << ", block " << b << ", voice " << v;
        }
    }
    const double stepSeconds = stepLength / (ArpRun::hostRate * increment);
    EXPECT_NEAR(run.meters().arpStepSeconds, stepSeconds, 1e-6 * stepSeconds) << name;
    EXPECT_EQ(run.meters().arpOn, 1) << name;
}

TEST(ArpGrid, SyncedStepsFollowTheHostBeatsAcrossTheSongStart)
{
    // Sixteenths at 120 beats per minute: 6000 host samples per step, the gate closing after
    // 3000. The run starts 2450 samples before step -2 (so that no step edge meets a block
    // edge) and plays steps -2 to 3, on which Up plays the notes 2, 3, 0, 1, 2, 3.
    const double beatsPerSample = 2.0 / ArpRun::hostRate;
    const double start = -0.5 - 2450 * beatsPerSample;
    for (int oversampling : {1, 2})
        expectEngineFollowsTheGrid(oversampling, 0.25, beatsPerSample, 0.5f, start, 380,
                                   oversampling == 1 ? "synced" : "synced, oversampled");
}

TEST(ArpGrid, FreeRunningStepsFollowTheArpeggiatorSpeed)
{
    // Eight steps per second (6000 host samples) with a quarter gate, from a free-running
    // position 4250 samples before step 13.
    const double stepsPerSample = 8.0 / ArpRun::hostRate;
    const double start = 13.0 - 4250 * stepsPerSample;
    for (int oversampling : {1, 2})
        expectEngineFollowsTheGrid(oversampling, 1.0, stepsPerSample, 0.25f, start, 300,
                                   oversampling == 1 ? "free" : "free, oversampled");
}

} // namespace
