/*
 * Finds VST3 bundles in search folders and describes each one from its moduleinfo.json without
 * loading it. scanPluginBundles takes the bundles from findBundles and builds a PluginRef and a
 * kind for each with describeBundle. It drops the instrument's own plug-ins through isOwnPlugin
 * and keeps the asked kind plus the unclassified ones. sortByMaker orders a result for display.
 */
#include "ui/rack/BundleScan.h"

#include "processor/documents/DocumentGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace zembrik2ui {
namespace {

namespace fs = std::filesystem;

// The description as text, when it is a regular file of a sensible size that passes the
// document guard. Pipes and devices are never opened: reading one could block the message thread.
juce::String readModuleInfo(const juce::File& bundle)
{
    // Both a failed read and a rejection by the guard give an empty string, which describeBundle
    // treats as having no description.
    const auto bytes = zembrik2::readDocumentFile(bundle.getChildFile("Contents/Resources/moduleinfo.json"),
                                                  maxModuleInfoBytes);
    const juce::String text = bytes ? zembrik2::documentText(*bytes) : juce::String();
    return zembrik2::passesJsonGuard(text) ? text : juce::String();
}

BundleKind kindOf(const juce::var& subCategories)
{
    // The subcategories are matched as serialised JSON text, so an array and a single string are
    // treated alike. The match is case-sensitive, and Instrument wins when both words appear.
    const auto text = juce::JSON::toString(subCategories, true);
    if (text.contains("Instrument"))
        return BundleKind::instrument;
    if (text.contains("Fx"))
        return BundleKind::effect;
    return BundleKind::unclassified;
}

// The folder's real path, or empty when it cannot be resolved (a dangling or looping link).
std::string realPath(const juce::File& folder)
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing.
    const auto path = fs::canonical(fs::path(folder.getFullPathName().toStdString()), error);
    return error ? std::string() : path.string();
}

void listEntries(const juce::File& folder, const juce::String& wildcard, std::vector<juce::File>& out)
{
    // Lists one level only, files and folders alike, that match the wildcard.
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, wildcard, juce::File::findFilesAndDirectories))
        out.push_back(entry.getFile());
}

} // namespace

ScannedBundle describeBundle(const juce::File& bundle)
{
    ScannedBundle scanned;
    auto& ref = scanned.ref;
    ref.name = bundle.getFileNameWithoutExtension();
    ref.identifier = bundle.getFullPathName();
    ref.format = "VST3";
    ref.maker = unknownMaker;

    const juce::String text = readModuleInfo(bundle);
    if (text.isNotEmpty()) {
        // Text that does not parse gives a void var, whose property lookups return empty values,
        // so the defaults stay.
        const juce::var info = juce::JSON::parse(text);
        const juce::var factory = info.getProperty("Factory Info", {});
        if (factory.isObject())
            ref.maker = factory.getProperty("Vendor", {}).toString();

        // Only the first Audio Module Class entry names and classifies the bundle; the kind stays
        // unclassified when there is none.
        if (const auto* classes = info.getProperty("Classes", {}).getArray())
            for (const auto& element : *classes)
                if (element.getProperty("Category", {}).toString() == "Audio Module Class") {
                    if (element.hasProperty("Name"))
                        ref.name = element.getProperty("Name", {}).toString();
                    scanned.kind = kindOf(element.getProperty("Sub Categories", {}));
                    break;
                }
        // A Vendor that is present but empty also falls back to the unknown maker.
        if (ref.maker.isEmpty())
            ref.maker = unknownMaker;
    }
    return scanned;
}

bool isOwnPlugin(const juce::String& name, const juce::String& maker)
{
    // Every comparison ignores case.
    return name.equalsIgnoreCase("Zembrik") || name.equalsIgnoreCase("Zembrik FX")
        || name.startsWithIgnoreCase("Kavlo Zembrik")
        || (maker.equalsIgnoreCase("Kavlo") && name.containsIgnoreCase("Zembrik"));
}

std::vector<juce::File> findBundles(const juce::FileSearchPath& locations)
{
    std::vector<juce::File> bundles;
    std::set<std::string> listed;
    for (int i = 0; i < locations.getNumPaths(); ++i) {
        const juce::File location = locations[i];
        if (! location.isDirectory())
            continue;
        // The location's own real path is recorded first, so a subfolder that links back to it is
        // skipped.
        listed.insert(realPath(location));

        std::vector<juce::File> entries;
        listEntries(location, "*", entries);
        for (const auto& entry : entries) {
            // A .vst3 entry is taken whole and never looked into, whether it is a file or a
            // folder.
            if (entry.hasFileExtension("vst3")) {
                bundles.push_back(entry);
                continue;
            }
            if (! entry.isDirectory())
                continue;
            // A link back to a listed folder (the location itself, say) would list its
            // bundles again.
            const auto real = realPath(entry);
            // Folders that cannot be resolved are skipped, and insert returns false in second for
            // a real path that is already listed.
            if (real.empty() || ! listed.insert(real).second)
                continue;
            listEntries(entry, "*.vst3", bundles);
        }
    }
    return bundles;
}

std::vector<zembrik2::PluginRef> scanPluginBundles(bool instruments, const juce::FileSearchPath& locations)
{
    const BundleKind wanted = instruments ? BundleKind::instrument : BundleKind::effect;
    std::vector<zembrik2::PluginRef> found;
    for (const auto& bundle : findBundles(locations)) {
        auto scanned = describeBundle(bundle);
        if (isOwnPlugin(scanned.ref.name, scanned.ref.maker))
            continue;
        // Unclassified bundles are offered whatever was asked, under the unknown maker.
        if (scanned.kind == BundleKind::unclassified)
            scanned.ref.maker = unknownMaker;
        else if (scanned.kind != wanted)
            continue;
        found.push_back(std::move(scanned.ref));
    }
    return found;
}

std::vector<zembrik2::PluginRef> scanPluginBundles(bool instruments)
{
    juce::VST3PluginFormat format;
    return scanPluginBundles(instruments, format.getDefaultLocationsToSearch());
}

void sortByMaker(std::vector<zembrik2::PluginRef>& plugins)
{
    // stable_sort keeps discovery order among plug-ins whose maker and name are equal when case is
    // ignored.
    std::stable_sort(plugins.begin(), plugins.end(), [](const zembrik2::PluginRef& a, const zembrik2::PluginRef& b) {
        if (const int byMaker = a.maker.compareIgnoreCase(b.maker); byMaker != 0)
            return byMaker < 0;
        return a.name.compareIgnoreCase(b.name) < 0;
    });
}

} // namespace zembrik2ui
