// The saw stack reads its saws four at a time from wrapped copies of the saw tables. Every
// saw must still sound like the plain four-point read of its table levels, within rounding: a copy
// shifted by a sample, a pulse read from the wrong half of the cycle or a lane mixed into
// the wrong saw would change the wave without changing its spectrum much.
#include "support/difference_db.h"
#include "engine/math/oscillator_math.h"
#include "dsp/engine/osc/oscillator_tables.h"
#include "engine/saw/saw_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zembrik::dsp;
using zembrik::test::kRoundingPhaseDistance;
using zembrik::test::phaseDistance;
using zembrik::test::sawTables;
using zembrik::test::sineTable;

namespace {

// One saw at a phase, read the long way: each level on its own from the plain tables,
// then blended, then the pulse taken away.
float referenceSaw(double phase, float level, float pulse)
{
    const int lower = static_cast<int>(level);
    const float blend = level - lower;
    const auto read = [&](double at) {
        const float low = readWrapped<kSawCycleLength>(sawTable(sawTables(), lower), at);
        if (blend < 1e-4f)
            return low;
        const float high = readWrapped<kSawCycleLength>(sawTable(sawTables(), std::min(lower + 1, kSawLevels - 1)), at);
        return low + blend * (high - low);
    };
    const float s = read(phase);
    if (!(pulse > 0.001f))
        return s;
    return (s - pulse * read(wrapPhase(phase + 0.5))) / (1.0f + 0.55f * pulse);
}

} // namespace

TEST(SawStackReads, EverySawIsTheFourPointReadOfItsLevels)
{
    const struct { int count; double frequencyHz; float pulse; } cases[] = {
        {9, 1000.0, 0.35f}, // between two levels, pulse on: all three groups of four
        {9, 3000.0, 0.0f},
        {7, 523.25, 1.0f},
        {5, 8000.0, 0.6f},
        {3, 110.0, 0.0f},
        {1, 16000.0, 0.2f}, // close to the single sine
    };
    const double rate = 48000.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SCOPED_TRACE(c.frequencyHz);
        const SawStackSettings settings = sawStackSettings(c.count, rate, 1);
        VoiceOscillatorState state;
        for (int j = 0; j < kSawStackSize; ++j) {
            state.sawPhase[j] = 0.1 * j + 0.037;
            state.walk[j] = 0.4f * j - 1.5f;
        }
        VoiceOscillatorInputs in;
        in.frequencyHz = c.frequencyHz;
        in.detuneCents = 25.0f;
        in.pulse = c.pulse;
        VoiceOscillatorState expected = state;

        for (int i = 0; i < 600; ++i) {
            const StereoSample got = renderSawStack(state, sawTables(), sineTable(), settings, in);

            float level = sawBandLevel(in.frequencyHz, settings.harmonicCeilingHz, in.detuneCents) + 1.0f;
            level = std::clamp(level, 0.0f, float(kSawLevels - 1));
            float left = 0.0f, right = 0.0f;
            for (int k = 0; k < settings.count; ++k) {
                const int j = settings.positions[k];
                const double step = centFactor(in.detuneCents * kSawOffset[j] + expected.walk[j]) * in.frequencyHz / rate;
                expected.sawPhase[j] = wrapPhase(expected.sawPhase[j] + step);
                const float s = referenceSaw(expected.sawPhase[j], level, c.pulse) * settings.gain * kSawGain[j];
                left += s * kSawLeft[j];
                right += s * kSawRight[j];
            }
            ASSERT_NEAR(got.left, left, 2e-5f) << "sample " << i;
            ASSERT_NEAR(got.right, right, 2e-5f) << "sample " << i;
        }
        for (int j = 0; j < kSawStackSize; ++j)
            EXPECT_LT(phaseDistance(state.sawPhase[j], expected.sawPhase[j]), kRoundingPhaseDistance) << j;
    }
}
