// The engine and the effects flush subnormal floats to zero during their block calls, whatever
// mode the caller left the processor in, and give the caller its mode back. What decays toward
// silence (smoothers, the DC blocker, echoes, reverb lines, envelopes) then reaches zero instead
// of lingering in the subnormal range, where every operation on it is slow.
#include "fx/chorus.h"
#include "fx/delay.h"
#include "fx/dynamics.h"
#include "engine/engine_handle.h"
#include "fx/reverb.h"

#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>

namespace {

constexpr unsigned kFlushToZero = 0x8000u;
constexpr unsigned kDenormalsAreZero = 0x0040u;

// Puts the caller's floating-point mode in place for a test and takes it back afterwards.
class CallerMode {
public:
    explicit CallerMode(unsigned flushBits) : saved_(_mm_getcsr())
    {
        _mm_setcsr((saved_ & ~(kFlushToZero | kDenormalsAreZero)) | flushBits);
    }
    ~CallerMode() { _mm_setcsr(saved_); }
    CallerMode(const CallerMode&) = delete;
    CallerMode& operator=(const CallerMode&) = delete;

private:
    unsigned saved_;
};

template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

// Every block call of the flat interface, on objects prepared at 44.1 kHz.
struct BlockCalls {
    Owned<Engine, engine_free> engine{engine_new()};
    Owned<Chorus, chorus_free> chorus{chorus_new()};
    Owned<Delay, delay_free> delay{delay_new()};
    Owned<Reverb, reverb_free> reverb{reverb_new()};
    Owned<Dynamics, dynamics_free> dynamics{dynamics_new()};
    EngineParams params = zembrik::dsp::defaultEngineParams();
    std::vector<float> left = std::vector<float>(256), right = std::vector<float>(256);
    std::vector<float> wetLeft = std::vector<float>(256), wetRight = std::vector<float>(256);

    BlockCalls()
    {
        engine_prepare(engine.get(), 44100.0, 256, 0);
        chorus_set_sample_rate(chorus.get(), 44100.0);
        delay_set_sample_rate(delay.get(), 44100.0);
        reverb_set_sample_rate(reverb.get(), 44100.0);
        dynamics_set_sample_rate(dynamics.get(), 44100.0);
    }

    std::vector<std::pair<std::string, std::function<void()>>> all()
    {
        return {
            {"engine_process",
             [this] {
                 engine_process(engine.get(), left.data(), right.data(), left.size(), &params, 1.0f, nullptr, 0, nullptr);
             }},
            {"chorus_process",
             [this] { chorus_process(chorus.get(), left.data(), right.data(), left.size(), 0.5f, 0.5f, 0.5f); }},
            {"delay_process",
             [this] {
                 delay_process(delay.get(), left.data(), right.data(), left.size(), 0.5f, 0.1f, 0.5f, 0.5f, 5000.0f);
             }},
            {"reverb_process",
             [this] {
                 reverb_process(reverb.get(), left.data(), right.data(), wetLeft.data(), wetRight.data(), left.size());
             }},
            {"dynamics_process", [this] { dynamics_process(dynamics.get(), left.data(), right.data(), left.size()); }},
        };
    }
};

TEST(Subnormals, EveryBlockCallGivesTheCallerItsModeBack)
{
    BlockCalls calls;
    engine_note_on(calls.engine.get(), 60, 0.8f);
    for (const unsigned mode : {0u, kFlushToZero, kDenormalsAreZero, kFlushToZero | kDenormalsAreZero}) {
        const CallerMode caller(mode);
        const unsigned before = _mm_getcsr();
        for (auto& [name, call] : calls.all()) {
            call();
            EXPECT_EQ(_mm_getcsr(), before) << name << " after a caller's mode " << mode;
        }
    }
}

bool subnormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL; }

int subnormalsIn(const std::vector<float>& values)
{
    int count = 0;
    for (float x : values)
        count += subnormal(x) ? 1 : 0;
    return count;
}

// Seconds of silence after a released note, the caller never setting flush-to-zero: the
// smoothed settings that head for zero, the DC blocker and the decimator end at zero.
TEST(Subnormals, AnIdleEngineHoldsNoSubnormalAfterAReleasedNote)
{
    const CallerMode caller(0);
    BlockCalls calls;
    EngineParams& p = calls.params;
    p.pulse = 0.6f;
    p.sub = 0.5f;
    p.noise = 0.1f;
    p.vibrato = 0.3f;
    p.filterVibrato = 0.2f;
    p.wash = 0.5f;
    p.release = 0.05f;
    engine_note_on(calls.engine.get(), 60, 0.8f);
    for (int b = 0; b < 100; ++b)
        calls.all()[0].second();
    engine_note_off(calls.engine.get(), 60);
    p.pulse = p.sub = p.noise = p.vibrato = p.filterVibrato = p.wash = 0.0f;
    for (int b = 0; b < 6 * 44100 / 256; ++b)
        calls.all()[0].second();
    ASSERT_TRUE(engine_is_silent(calls.engine.get()));

    const zembrik::dsp::Engine& engine = *calls.engine;
    for (const zembrik::dsp::SmoothedValue& smoothed : engine.smoothers.smoothed)
        EXPECT_FALSE(subnormal(smoothed.value)) << smoothed.value;
    for (const zembrik::dsp::DcBlocker& dc : engine.output.dc) {
        EXPECT_FALSE(subnormal(dc.x1)) << dc.x1;
        EXPECT_FALSE(subnormal(dc.y1)) << dc.y1;
    }
    for (const zembrik::dsp::HalfbandHistory& history : engine.output.history) {
        EXPECT_EQ(subnormalsIn({std::begin(history.odd), std::end(history.odd)}), 0);
        EXPECT_EQ(subnormalsIn({std::begin(history.even), std::end(history.even)}), 0);
    }
}

// A burst, then a long silence through the effects: the echoes, the reverb's lines and the
// dynamics stage's envelope die away to zero.
TEST(Subnormals, EffectsDecayToZeroAfterSilence)
{
    const CallerMode caller(0);
    BlockCalls calls;
    auto calledEffects = calls.all();
    calledEffects.erase(calledEffects.begin()); // the engine is not needed
    for (int b = 0; b < 40 * 44100 / 256; ++b) {
        std::fill(calls.left.begin(), calls.left.end(), 0.0f);
        std::fill(calls.right.begin(), calls.right.end(), 0.0f);
        if (b < 20) {
            calls.left[0] = 0.5f;
            calls.right[128] = -0.5f;
        }
        for (auto& [name, call] : calledEffects)
            call();
    }
    EXPECT_EQ(subnormalsIn(calls.delay->lineLeft) + subnormalsIn(calls.delay->lineRight), 0);
    EXPECT_FALSE(subnormal(calls.delay->toneStateLeft) || subnormal(calls.delay->lowStateLeft));
    int reverbSubnormals = subnormalsIn(calls.reverb->preDelayLine);
    for (const auto& line : calls.reverb->lines)
        reverbSubnormals += subnormalsIn(line.buffer) + (subnormal(line.dampingState) ? 1 : 0);
    for (const auto& diffuser : calls.reverb->diffusersLeft)
        reverbSubnormals += subnormalsIn(diffuser.buffer);
    for (const auto& diffuser : calls.reverb->diffusersRight)
        reverbSubnormals += subnormalsIn(diffuser.buffer);
    EXPECT_EQ(reverbSubnormals, 0);
    EXPECT_FALSE(subnormal(calls.dynamics->envelope)) << calls.dynamics->envelope;
}

} // namespace

#endif
