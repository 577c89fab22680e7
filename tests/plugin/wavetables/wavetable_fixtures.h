// Helpers of the wavetable tests: a temporary home folder, table files written on the spot.
#pragma once

// The DSP tests' WAV writer, built there without the plug-in's sign-conversion warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
#include "support/table_fixtures.h"
#pragma GCC diagnostic pop

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace zembrik::test {

// Points HOME at a fresh empty folder for as long as it lives, so that the user's music,
// documents and table folders are the test's own.
class TempHome {
public:
    TempHome() : root(std::filesystem::path(dir.file("home")))
    {
        std::filesystem::create_directories(root);
        if (const char* old = std::getenv("HOME"))
            previous = old;
        ::setenv("HOME", root.c_str(), 1);
    }
    ~TempHome()
    {
        if (previous)
            ::setenv("HOME", previous->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return root; }
    juce::File file() const { return juce::File(juce::String(path().string())); }

    // Creates path/rel (and its parents) as an empty file, or a folder when rel ends in "/".
    std::filesystem::path make(const std::string& rel) const
    {
        const std::filesystem::path full = path() / rel;
        if (!rel.empty() && rel.back() == '/') {
            std::filesystem::create_directories(full);
        } else {
            std::filesystem::create_directories(full.parent_path());
            std::ofstream(full).put('\0');
        }
        return full;
    }

private:
    TempDir dir;
    std::filesystem::path root;
    std::optional<std::string> previous;
};

inline juce::String pathText(const std::filesystem::path& p) { return juce::String(p.string()); }

// A mono 32-bit float WAV of the given frames of 2048 samples each.
inline Bytes floatWav(const std::vector<std::vector<float>>& frames)
{
    std::vector<float> samples;
    for (const auto& frame : frames)
        samples.insert(samples.end(), frame.begin(), frame.end());
    return riffWave({fmtChunk(kWavFloat, 1, 32), dataChunk(float32(samples))});
}

// One cycle of a sine at harmonic h with the given amplitude and offset.
inline std::vector<float> sineFrame(int h, float amplitude, float offset = 0.0f)
{
    std::vector<float> frame(2048);
    for (size_t n = 0; n < frame.size(); ++n)
        frame[n] = offset + amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * h * static_cast<double>(n) / 2048.0));
    return frame;
}

} // namespace zembrik::test
