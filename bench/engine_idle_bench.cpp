// An idle engine's block (44.1 kHz rendered at twice the rate, 512-sample calls) when the
// caller has not switched subnormal floats off, as the render tool and other callers of the
// flat interface do not: "fresh" before any note, "released" 30 s after one note was played and
// released. What decays toward silence inside the engine must not slow the idle engine down,
// so the two should cost the same.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include <benchmark/benchmark.h>

#include <vector>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

// The caller's mode: subnormal floats kept (flush-to-zero and denormals-are-zero off).
void keepSubnormals()
{
#if defined(__SSE__) || defined(_M_X64)
    _mm_setcsr(_mm_getcsr() & ~0x8040u);
#endif
}

void idleBlock(benchmark::State& state, bool afterReleasedNote)
{
    keepSubnormals();
    Engine* engine = engine_new();
    engine_prepare(engine, kRate, kBlock, 0);
    EngineParams params = zembrik::dsp::defaultEngineParams();
    params.pulse = 0.4f; // settings that fall back to zero once the note is gone
    params.sub = 0.4f;
    params.noise = 0.05f;
    params.vibrato = 0.2f;
    params.release = 0.3f;
    std::vector<float> left(kBlock), right(kBlock);
    const auto render = [&](double seconds) {
        for (int b = 0; b < static_cast<int>(seconds * kRate / kBlock); ++b)
            engine_process(engine, left.data(), right.data(), kBlock, &params, 1.0f, nullptr, 0, nullptr);
    };
    if (afterReleasedNote) {
        engine_note_on(engine, 57, 0.8f);
        render(1.0);
        engine_note_off(engine, 57);
        params.pulse = params.sub = params.noise = params.vibrato = 0.0f;
        render(30.0);
    }
    for (auto _ : state) {
        engine_process(engine, left.data(), right.data(), kBlock, &params, 1.0f, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    engine_free(engine);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("EngineIdleWithoutFlushToZero/fresh", idleBlock, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("EngineIdleWithoutFlushToZero/released", idleBlock, true)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
