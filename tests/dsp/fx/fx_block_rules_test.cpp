// The rules every in-place effect (delay, chorus, dynamics) shares: refused blocks, rates
// it cannot run at, re-sizing at an unchanged rate, and processing without allocation.
#include "zembrik_dsp.h"

#include "support/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Settings under which each effect audibly changes any non-silent block.
struct DelayEffect {
    static Delay* make() { return delay_new(); }
    static void release(Delay* d) { delay_free(d); }
    static void setRate(Delay* d, double rate) { delay_set_sample_rate(d, rate); }
    static float process(Delay* d, float* l, float* r, size_t n)
    {
        delay_process(d, l, r, n, 1.0f, 0.0f, 0.5f, 0.5f, 5000.0f);
        return 0.0f;
    }
};

struct ChorusEffect {
    static Chorus* make() { return chorus_new(); }
    static void release(Chorus* c) { chorus_free(c); }
    static void setRate(Chorus* c, double rate) { chorus_set_sample_rate(c, rate); }
    static float process(Chorus* c, float* l, float* r, size_t n)
    {
        chorus_process(c, l, r, n, 1.0f, 0.5f, 0.7f);
        return 0.0f;
    }
};

struct DynamicsEffect {
    static Dynamics* make() { return dynamics_new(); }
    static void release(Dynamics* d) { dynamics_free(d); }
    static void setRate(Dynamics* d, double rate) { dynamics_set_sample_rate(d, rate); }
    static float process(Dynamics* d, float* l, float* r, size_t n)
    {
        return dynamics_process(d, l, r, n);
    }
};

// A loud, never-zero test signal, so that every effect (the dynamics stage included, which
// also reduces its gain) changes it.
std::vector<float> testSignal(size_t n, float phase)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = 0.9f * std::sin(0.37f * static_cast<float>(i) + phase) + (i % 2 == 0 ? 0.05f : -0.05f);
    return x;
}

template <typename Effect>
class InPlaceEffectRules : public ::testing::Test {
protected:
    ~InPlaceEffectRules() override { Effect::release(effect); }

    // True when processing n samples of a fresh stereo signal leaves it untouched.
    bool leavesAudioUntouched(size_t n = 512)
    {
        std::vector<float> left = testSignal(n, 0.0f), right = testSignal(n, 1.0f);
        const std::vector<float> leftIn = left, rightIn = right;
        const float reduction = Effect::process(effect, left.data(), right.data(), n);
        return left == leftIn && right == rightIn && reduction == 0.0f;
    }

    decltype(Effect::make()) effect = Effect::make();
};

using InPlaceEffects = ::testing::Types<DelayEffect, ChorusEffect, DynamicsEffect>;
TYPED_TEST_SUITE(InPlaceEffectRules, InPlaceEffects);

TYPED_TEST(InPlaceEffectRules, RefusedBlocksLeaveTheAudioUntouched)
{
    TypeParam::setRate(this->effect, 48000.0);
    std::vector<float> buffer = testSignal(32, 0.0f);
    const std::vector<float> original = buffer;

    EXPECT_EQ(TypeParam::process(nullptr, buffer.data(), buffer.data() + 16, 16), 0.0f);
    EXPECT_EQ(TypeParam::process(this->effect, buffer.data(), buffer.data() + 16, 0), 0.0f);
    EXPECT_EQ(TypeParam::process(this->effect, nullptr, buffer.data() + 16, 16), 0.0f);
    EXPECT_EQ(TypeParam::process(this->effect, buffer.data(), nullptr, 16), 0.0f);
    // Right starts 8 samples into the 16-sample left block: the written ranges overlap.
    EXPECT_EQ(TypeParam::process(this->effect, buffer.data(), buffer.data() + 8, 16), 0.0f);
    EXPECT_EQ(TypeParam::process(this->effect, buffer.data() + 8, buffer.data(), 16), 0.0f);
    EXPECT_EQ(buffer, original);

    // Adjacent buffers share no byte and are processed.
    TypeParam::process(this->effect, buffer.data(), buffer.data() + 16, 16);
    EXPECT_NE(buffer, original);
}

TYPED_TEST(InPlaceEffectRules, UnusableRatesLeaveTheEffectUnsized)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double rates[] = {0.0, -48000.0, std::nan(""), inf, -inf, 999.0, 1000001.0, 1e12, 1e300};
    for (const double rate : rates) {
        SCOPED_TRACE(rate);
        // A fresh effect must not even try to size its buffers for such a rate.
        auto* fresh = TypeParam::make();
        {
            zembrik::test::AllocationScope scope;
            TypeParam::setRate(fresh, rate);
            EXPECT_EQ(scope.count(), 0u);
        }
        TypeParam::release(fresh);

        // A sized effect given such a rate returns to "no rate set".
        TypeParam::setRate(this->effect, 48000.0);
        EXPECT_FALSE(this->leavesAudioUntouched());
        TypeParam::setRate(this->effect, rate);
        EXPECT_TRUE(this->leavesAudioUntouched());
    }
}

TYPED_TEST(InPlaceEffectRules, RunsAtTheEdgesOfTheUsableRates)
{
    for (const double rate : {1000.0, 1000000.0}) {
        SCOPED_TRACE(rate);
        TypeParam::setRate(this->effect, rate);
        EXPECT_FALSE(this->leavesAudioUntouched());
    }
}

TYPED_TEST(InPlaceEffectRules, UnchangedRateClearsTheStateWithoutAllocating)
{
    const size_t n = 4096;
    auto runFrom = [&](decltype(TypeParam::make()) target) {
        std::vector<float> left = testSignal(n, 0.0f), right = testSignal(n, 1.0f);
        TypeParam::process(target, left.data(), right.data(), n);
        left.insert(left.end(), right.begin(), right.end());
        return left;
    };

    TypeParam::setRate(this->effect, 48000.0);
    const std::vector<float> firstRun = runFrom(this->effect);
    {
        zembrik::test::AllocationScope scope;
        TypeParam::setRate(this->effect, 48000.0);
        EXPECT_EQ(scope.count(), 0u);
    }
    // Everything the first run left behind is gone: the second run is the same as the first.
    EXPECT_EQ(runFrom(this->effect), firstRun);
}

TYPED_TEST(InPlaceEffectRules, ProcessingAllocatesNothing)
{
    TypeParam::setRate(this->effect, 48000.0);
    std::vector<float> left = testSignal(1024, 0.0f), right = testSignal(1024, 1.0f);
    zembrik::test::AllocationScope scope;
    for (int block = 0; block < 8; ++block)
        TypeParam::process(this->effect, left.data(), right.data(), left.size());
    EXPECT_EQ(scope.count(), 0u);
}

} // namespace
