// The rack menu scans the VST3 folders on the message thread every time it opens: one scan of
// a folder of 200 bundles (a large installation), each with a description of a few
// kilobytes, and of the same folder with no descriptions at all.
#include "ui/rack/BundleScan.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct BundleFolder {
    fs::path root;

    BundleFolder(int count, bool described)
    {
        // The process id keeps two runs at once (two checkouts' test suites) out of each other's folder.
        root = fs::temp_directory_path() / ("zembrik-scan-bench-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(count) + (described ? "d" : "p"));
        fs::remove_all(root);
        for (int i = 0; i < count; ++i) {
            const auto bundle = root / ("Plugin " + std::to_string(i) + ".vst3");
            fs::create_directories(bundle / "Contents/Resources");
            if (!described)
                continue;
            std::string classes;
            for (int c = 0; c < 12; ++c)
                classes += "{\"CID\": \"0123456789ABCDEF0123456789ABCDEF\", \"Category\": \"Audio Module Class\", "
                           "\"Name\": \"Plugin "
                         + std::to_string(i) + "\", \"Sub Categories\": [\"Fx\", \"Delay\"], \"Version\": \"1.0\"},";
            classes.pop_back();
            std::ofstream(bundle / "Contents/Resources/moduleinfo.json")
                << "{\"Name\": \"x\", \"Factory Info\": {\"Vendor\": \"Maker " << i % 9 << "\"}, \"Classes\": ["
                << classes << "]}";
        }
    }
    ~BundleFolder() { fs::remove_all(root); }

    juce::FileSearchPath path() const { return juce::FileSearchPath(juce::String(root.string())); }
};

void scan(benchmark::State& state, bool described)
{
    const BundleFolder folder(200, described);
    const auto locations = folder.path();
    size_t found = 0;
    for (auto _ : state) {
        auto effects = zembrik2ui::scanPluginBundles(false, locations);
        zembrik2ui::sortByMaker(effects);
        found = effects.size();
        benchmark::DoNotOptimize(effects.data());
    }
    state.counters["bundles"] = static_cast<double>(found);
}

void BM_ScanDescribedBundles(benchmark::State& state) { scan(state, true); }
void BM_ScanBareBundles(benchmark::State& state) { scan(state, false); }

BENCHMARK(BM_ScanDescribedBundles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBareBundles)->Unit(benchmark::kMillisecond);

} // namespace
