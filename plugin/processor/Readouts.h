#pragma once

#include "zembrik_dsp.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

namespace zembrik2 {

// What the engine's meters show of the voices, copied after every engine render.
struct UiMeters {
    std::array<std::atomic<float>, 8> voicePitch{};
    std::array<std::atomic<float>, 8> voiceLevel{};
    std::array<std::atomic<float>, 8> voiceNote{};
    std::array<std::atomic<float>, 8> voiceCutoff{};
    std::array<std::atomic<float>, 8> voiceMod1{};
    std::array<std::atomic<float>, 8> voiceMod2{};
    std::array<std::atomic<float>, 8> voiceMod3{};
    std::atomic<bool> arpActive{false};
    std::atomic<float> shape{0.0f};
    std::atomic<float> subLevel{0.0f};
    std::atomic<float> vowel{0.0f};
    std::atomic<float> filterDamping{1.8f};
    std::array<std::atomic<float>, 3> framePosition{};
};

// What the audio thread publishes for the editor: written only by the audio thread (the
// engine writes the ring during its render), read by the editor's timer and the wave view.
// Each value is atomic on its own; a reader may see two blocks' values mixed, which meters
// allow. The ring and the scope are read behind their write counters.
struct Readouts {
    static constexpr uint32_t uiRingCapacity = 8192;
    static constexpr int voiceScopeSize = 8192;

    UiMeters uiMeters;

    // CPU meter, percent of real time.
    std::atomic<float> cpuLoad{0.0f};
    std::atomic<float> cpuPeak{0.0f};

    // The voice ring the engine writes and the editor reads; the count is read with
    // std::atomic_ref.
    struct AlignedFree {
        void operator()(UiRingRecord* p) const { ::operator delete[](p, std::align_val_t{32}); }
    };
    std::unique_ptr<UiRingRecord[], AlignedFree> uiRing;
    alignas(std::atomic_ref<uint32_t>::required_alignment) uint32_t uiRingCount = 0;

    // Mono copy of the voices for the wave view, and the output peaks since the editor last
    // took them (it exchanges them with 0).
    std::array<std::atomic<float>, voiceScopeSize> voiceScope{};
    std::atomic<int> voiceScopeWrite{0};
    std::array<std::atomic<float>, 2> outputPeak{};

    Readouts();
};

} // namespace zembrik2
