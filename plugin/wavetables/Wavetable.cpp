/*
 * Converts a raw table handle from the DSP library into a Wavetable. makeWavetable reads the name
 * and frames, frees the handle, and assigns evenly spaced positions. It then removes DC and
 * normalises the frames, and computes one spectrum per cleaned frame in a single cycle_spectra
 * call. Positions depend only on the frame count, so cleaning does not affect them.
 */
#include "wavetables/Wavetable.h"

#include <algorithm>
#include <cmath>

namespace zembrik2::wt {

namespace {

juce::String nameOf(const RawWavetable* raw)
{
    char buffer[512] = {};
    wavetable_name(raw, buffer, sizeof buffer);
    return juce::String::fromUTF8(buffer);
}

std::vector<std::vector<float>> copyFrames(const RawWavetable* raw)
{
    std::vector<std::vector<float>> frames;
    const int count = wavetable_frame_count(raw);
    for (int i = 0; i < count; ++i)
        if (const float* frame = wavetable_frame(raw, i))
            frames.emplace_back(frame, frame + frameLength);
    // A table with no readable frames becomes one silent frame, so every built table has at least
    // one frame.
    if (frames.empty())
        frames.emplace_back(frameLength, 0.0f);
    return frames;
}

std::vector<float> positionsFor(size_t count)
{
    std::vector<float> positions(count, 0.0f);
    // A single frame keeps position 0. Otherwise positions spread evenly from 0 to 1: for example,
    // 5 frames give 0, 0.25, 0.5, 0.75 and 1.
    if (count >= 2)
        for (size_t i = 0; i < count; ++i)
            positions[i] = static_cast<float>(i) / static_cast<float>(count - 1);
    return positions;
}

// Removes each frame's DC offset, zeroes what is not finite (a frame whose mean is not
// finite becomes silent) and scales all frames by one common peak.
void cleanFrames(std::vector<std::vector<float>>& frames)
{
    float peak = 0.0f;
    for (std::vector<float>& frame : frames) {
        double sum = 0.0;
        for (float s : frame)
            sum += s;
        // The sum is taken in double. A NaN or infinite sample makes the mean non-finite, and
        // subtracting it then makes every sample of that frame non-finite, so the whole frame is
        // zeroed.
        const auto mean = static_cast<float>(sum * (1.0 / frameLength));
        for (float& s : frame) {
            s -= mean;
            if (!std::isfinite(s))
                s = 0.0f;
            peak = std::max(peak, std::abs(s));
        }
    }
    // One peak across all frames keeps their relative levels: peaks of 0.5 and 2 become 0.25 and
    // 1. A peak of 1e-6 or below leaves the frames unscaled.
    if (peak > 1e-6f)
        for (std::vector<float>& frame : frames)
            for (float& s : frame)
                s /= peak;
}

std::vector<std::vector<float>> spectraOf(const std::vector<std::vector<float>>& frames)
{
    std::vector<float> cycles;
    // The frames are laid end to end, so cycle_spectra reads count*frameLength floats and fills
    // count*spectrumLength floats in one call.
    cycles.reserve(frames.size() * frameLength);
    for (const std::vector<float>& frame : frames)
        cycles.insert(cycles.end(), frame.begin(), frame.end());
    std::vector<float> flat(frames.size() * spectrumLength, 0.0f);
    cycle_spectra(cycles.data(), static_cast<int>(frames.size()), flat.data());

    std::vector<std::vector<float>> spectra;
    spectra.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        spectra.emplace_back(flat.begin() + static_cast<std::ptrdiff_t>(i * spectrumLength),
                             flat.begin() + static_cast<std::ptrdiff_t>((i + 1) * spectrumLength));
    return spectra;
}

} // namespace

WavetablePtr makeWavetable(RawWavetable* raw, const juce::String& group, const juce::String& key)
{
    if (raw == nullptr)
        return {};
    // The unique_ptr frees raw even if reading the name or frames throws; reset() frees it as soon
    // as the frames are copied.
    std::unique_ptr<RawWavetable, decltype(&wavetable_free)> owned(raw, wavetable_free);
    auto table = std::make_shared<Wavetable>();
    table->name = nameOf(raw);
    table->group = group;
    table->key = key;
    table->frames = copyFrames(raw);
    owned.reset();

    table->framePositions = positionsFor(table->frames.size());
    cleanFrames(table->frames);
    table->spectra = spectraOf(table->frames);
    return table;
}

} // namespace zembrik2::wt
