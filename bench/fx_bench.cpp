// Cost of each built-in effect per stereo sample, in blocks of 256 samples at 48 and 96 kHz.
// Items per second are stereo samples per second; each block's time includes copying the
// 256 input samples into place.
#include "zembrik_dsp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr size_t kBlock = 256;

constexpr size_t kSourceLength = 48000;

// A moderate two-tone signal, so that every effect is active, copied block by block into
// the buffers the effect works on (the in-place effects must not be fed their own output).
struct StereoBlock {
    std::vector<float> left = std::vector<float>(kBlock);
    std::vector<float> right = std::vector<float>(kBlock);
    std::vector<float> sourceLeft = std::vector<float>(kSourceLength);
    std::vector<float> sourceRight = std::vector<float>(kSourceLength);
    size_t position = 0;

    StereoBlock()
    {
        for (size_t i = 0; i < kSourceLength; ++i) {
            const float t = static_cast<float>(i);
            sourceLeft[i] = 0.4f * std::sin(0.031f * t) + 0.2f * std::sin(0.17f * t);
            sourceRight[i] = 0.4f * std::sin(0.029f * t) + 0.2f * std::sin(0.13f * t);
        }
    }

    void next()
    {
        if (position + kBlock > kSourceLength)
            position = 0;
        std::copy_n(sourceLeft.begin() + static_cast<std::ptrdiff_t>(position), kBlock, left.begin());
        std::copy_n(sourceRight.begin() + static_cast<std::ptrdiff_t>(position), kBlock, right.begin());
        position += kBlock;
    }
};

template <typename Run>
void runBlocks(benchmark::State& state, Run run)
{
    StereoBlock block;
    for (auto _ : state) {
        block.next();
        run(block);
        benchmark::DoNotOptimize(block.left.data());
        benchmark::DoNotOptimize(block.right.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBlock));
}

void BM_Delay(benchmark::State& state)
{
    Delay* delay = delay_new();
    delay_set_sample_rate(delay, static_cast<double>(state.range(0)));
    runBlocks(state, [&](StereoBlock& b) {
        delay_process(delay, b.left.data(), b.right.data(), kBlock, 0.5f, 0.375f, 0.6f, 0.5f, 6000.0f);
    });
    delay_free(delay);
}

void BM_Chorus(benchmark::State& state)
{
    Chorus* chorus = chorus_new();
    chorus_set_sample_rate(chorus, static_cast<double>(state.range(0)));
    runBlocks(state, [&](StereoBlock& b) {
        chorus_process(chorus, b.left.data(), b.right.data(), kBlock, 0.7f, 0.5f, 0.8f);
    });
    chorus_free(chorus);
}

void BM_Reverb(benchmark::State& state)
{
    Reverb* reverb = reverb_new();
    reverb_set_sample_rate(reverb, static_cast<double>(state.range(0)));
    const ReverbParams params{1.25f, 3.7f, 0.02f, 140.0f, 11000.0f, 0.6f};
    std::vector<float> wetLeft(kBlock), wetRight(kBlock);
    runBlocks(state, [&](StereoBlock& b) {
        reverb_set_params(reverb, &params);
        reverb_process(reverb, b.left.data(), b.right.data(), wetLeft.data(), wetRight.data(), kBlock);
        benchmark::DoNotOptimize(wetLeft.data());
    });
    reverb_free(reverb);
}

// The reverb while its room size moves block by block, as under a host's automation: the size
// glides all the while and the line gains follow it.
void BM_ReverbSizeMoving(benchmark::State& state)
{
    Reverb* reverb = reverb_new();
    reverb_set_sample_rate(reverb, static_cast<double>(state.range(0)));
    ReverbParams params{1.25f, 3.7f, 0.02f, 140.0f, 11000.0f, 0.6f};
    std::vector<float> wetLeft(kBlock), wetRight(kBlock);
    int block = 0;
    runBlocks(state, [&](StereoBlock& b) {
        params.size = 1.25f + 0.5f * std::sin(0.01f * static_cast<float>(block++));
        reverb_set_params(reverb, &params);
        reverb_process(reverb, b.left.data(), b.right.data(), wetLeft.data(), wetRight.data(), kBlock);
        benchmark::DoNotOptimize(wetLeft.data());
    });
    reverb_free(reverb);
}

void BM_Dynamics(benchmark::State& state)
{
    Dynamics* dynamics = dynamics_new();
    dynamics_set_sample_rate(dynamics, static_cast<double>(state.range(0)));
    runBlocks(state, [&](StereoBlock& b) {
        benchmark::DoNotOptimize(dynamics_process(dynamics, b.left.data(), b.right.data(), kBlock));
    });
    dynamics_free(dynamics);
}

BENCHMARK(BM_Delay)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Chorus)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Reverb)->Arg(48000)->Arg(96000);
BENCHMARK(BM_ReverbSizeMoving)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Dynamics)->Arg(48000)->Arg(96000);

} // namespace
