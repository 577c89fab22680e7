// Finds the installed VST3 bundles and learns from each bundle's moduleinfo.json the plug-in's
// name, maker and kind, so that the rack menu can offer them without loading any of them.
#pragma once

#include "processor/rack/PluginRef.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace zembrik2ui {

// The maker of bundles whose description gives no vendor or no kind.
inline constexpr const char* unknownMaker = "MORE (VST3)";

// Descriptions larger than this are not read: real ones are a few kilobytes.
inline constexpr int64_t maxModuleInfoBytes = 1024 * 1024;

enum class BundleKind { instrument, effect, unclassified };

struct ScannedBundle {
    zembrik2::PluginRef ref;
    BundleKind kind = BundleKind::unclassified;
};

// One bundle as its description tells it: the file name and the unknown maker where the
// description is missing, unreadable, refused by the document guard or silent.
ScannedBundle describeBundle(const juce::File& bundle);

// The instrument's own plug-ins, which are never offered for its rack.
bool isOwnPlugin(const juce::String& name, const juce::String& maker);

// The bundles of the locations in discovery order: every entry named *.vst3 in a location
// (hidden ones included), and every *.vst3 entry of the location's other folders. A folder
// that leads back to one already listed is not listed again.
std::vector<juce::File> findBundles(const juce::FileSearchPath& locations);

// The bundles of the asked kind (instruments when true, effects when false) and the
// unclassified ones under the unknown maker, without the instrument's own, in discovery order.
std::vector<zembrik2::PluginRef> scanPluginBundles(bool instruments, const juce::FileSearchPath& locations);

// The same over the platform's default VST3 folders (~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3).
std::vector<zembrik2::PluginRef> scanPluginBundles(bool instruments);

// Orders plug-ins by maker, then name, both without regard to case; equal ones keep their order.
void sortByMaker(std::vector<zembrik2::PluginRef>& plugins);

} // namespace zembrik2ui
