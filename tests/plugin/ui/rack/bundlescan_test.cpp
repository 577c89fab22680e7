// The VST3 bundle scan over fixture folders: bundles without a description, with a folder in
// its place, with bad JSON, a pipe or an oversized file; instruments and effects; the
// instrument's own bundles left out; hidden entries, subfolders, a link loop and nesting
// too deep to parse.
#include "plugin/wavetables/wavetable_fixtures.h"

#include "ui/rack/BundleScan.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

namespace {

using namespace zembrik2ui;
using zembrik::test::TempHome;
namespace fs = std::filesystem;

// moduleinfo.json text for a bundle whose audio class has the name, vendor and sub categories.
std::string moduleInfo(const std::string& name, const std::string& vendor, const std::string& subCategories)
{
    // An empty vendor leaves out the Factory Info key entirely.
    std::string factory = vendor.empty() ? "" : "\"Factory Info\": {\"Vendor\": \"" + vendor + "\"},";
    // A controller class comes first, then the audio class under test, then a second audio class
    // marked Instrument. The scan must use the first audio class and ignore the later one.
    return "{\"Name\": \"x\", " + factory
         + "\"Classes\": [{\"Category\": \"Component Controller Class\", \"Name\": \"Controller\"},"
           "{\"Category\": \"Audio Module Class\", \"Name\": \""
         + name + "\", \"Sub Categories\": [" + subCategories
         + "]},"
           "{\"Category\": \"Audio Module Class\", \"Name\": \"Later\", \"Sub Categories\": [\"Instrument\"]}]}";
}

struct BundleTree {
    fs::path root;

    explicit BundleTree(fs::path r) : root(std::move(r)) { fs::create_directories(root); }

    // Creates the bundle's Contents folder and returns the bundle path. Calling it again for an
    // existing bundle is harmless because create_directories accepts existing folders.
    fs::path bundle(const std::string& name) const
    {
        const auto path = root / name;
        fs::create_directories(path / "Contents/x86_64-linux");
        return path;
    }

    // Writes the given text as the bundle's Contents/Resources/moduleinfo.json.
    void describe(const std::string& bundleName, const std::string& json) const
    {
        const auto resources = bundle(bundleName) / "Contents/Resources";
        fs::create_directories(resources);
        std::ofstream(resources / "moduleinfo.json") << json;
    }
};

using Found = std::multiset<std::pair<juce::String, juce::String>>; // (name, maker)

// Collects (name, maker) pairs as a multiset, so duplicates are counted. It also checks that every
// result is VST3 and points to an existing path.
Found found(const std::vector<zembrik2::PluginRef>& refs)
{
    Found out;
    for (const auto& ref : refs) {
        EXPECT_EQ(ref.format, "VST3");
        EXPECT_TRUE(juce::File(ref.identifier).exists()) << ref.identifier;
        out.insert({ref.name, ref.maker});
    }
    return out;
}

struct BundleScan : ::testing::Test {
    zembrik::test::TempDir dir;
    BundleTree first{fs::path(dir.file("first"))};
    BundleTree second{fs::path(dir.file("second"))};
    juce::FileSearchPath locations;

    void SetUp() override
    {
        first.bundle("Plain.vst3");                                       // no description
        // A folder stands where moduleinfo.json should be.
        fs::create_directories(first.bundle("Folder.vst3") / "Contents/Resources/moduleinfo.json");
        // Truncated JSON that cannot be parsed.
        first.describe("Bad.vst3", "{\"Factory Info\": {\"Vendor\": \"Acme\"}, \"Classes\": [");
        first.describe("Synth.vst3", moduleInfo("Big Synth", "Acme", "\"Instrument\", \"Synth\""));
        first.describe("Both.vst3", moduleInfo("Fx Synth", "Acme", "\"Fx\", \"Instrument\""));
        first.describe("Delay.vst3", moduleInfo("Echo Box", "acme", "\"Fx\", \"Delay\""));
        first.describe("NoVendor.vst3", moduleInfo("Lonely Fx", "", "\"Fx\""));
        first.describe("Analyzer.vst3", moduleInfo("Scope", "Acme", "\"Analyzer\""));
        first.describe("Unnamed.vst3", "{\"Classes\": [{\"Category\": \"Audio Module Class\", "
                                       "\"Sub Categories\": [\"Fx\"]}]}");
        first.describe("Lower.vst3", moduleInfo("Quiet", "Beta", "\"fx\""));  // the kind is case-sensitive

        // The instrument's own plug-ins, in the ways they can be recognised.
        first.bundle("zembrik.vst3");
        first.bundle("Zembrik FX.vst3");
        first.bundle("KAVLO ZEMBRIK 2.vst3");
        first.describe("Own.vst3", moduleInfo("My zembrik Chorus", "kAVLO", "\"Fx\""));
        first.describe("Other.vst3", moduleInfo("Plain Chorus", "Kavlo", "\"Fx\""));  // theirs, not ours

        // A dot-named bundle, which the expected list still offers.
        first.bundle(".Hidden.vst3");
        fs::create_directories(first.root / "Vendor Folder");
        // A bundle one folder below the location, which is found.
        BundleTree(first.root / "Vendor Folder").describe("Inner.vst3", moduleInfo("Inner Fx", "Gamma", "\"Fx\""));
        fs::create_directories(first.root / "Vendor Folder/Deeper/Deep.vst3");  // two levels down: not looked at
        std::ofstream(first.root / "readme.txt") << "not a bundle";
        // A link back to the location itself. No extra duplicates appear in the results, so the
        // loop is not followed again.
        fs::create_directory_symlink(first.root, first.root / "loop");          // leads back to the location

        // An oversized description and a pipe in the description's place are not read.
        const std::string padding(static_cast<size_t>(maxModuleInfoBytes), ' ');
        first.describe("Huge.vst3", moduleInfo("Huge Fx", "Huge", "\"Fx\"") + padding);
        const auto pipeFolder = first.bundle("Pipe.vst3") / "Contents/Resources";
        fs::create_directories(pipeFolder);
        // A named pipe stands in the description's place. Reading it could block, and the expected
        // list shows it is not read.
        ASSERT_EQ(::mkfifo((pipeFolder / "moduleinfo.json").c_str(), 0600), 0);

        // Nesting deep enough to exhaust a recursive parser is not parsed; brackets inside
        // strings do not count.
        first.describe("Nested.vst3", std::string(300000, '['));
        // The name contains an escaped quote and brackets inside the JSON string. It is parsed,
        // and the name comes back as Odd " ]]]{{{.
        first.describe("Tricky.vst3", moduleInfo("Odd \\\" ]]]{{{", "Delta", "\"Fx\""));

        second.bundle("Plain.vst3");  // the same bundle in a second location

        locations.add(juce::File(juce::String(first.root.string())));
        locations.add(juce::File(juce::String(second.root.string())));
        // A location that does not exist adds no results.
        locations.add(juce::File(juce::String(dir.file("missing"))));
    }
};

TEST_F(BundleScan, EffectsAndUnclassifiedBundlesAreOffered)
{
    // Bundles that are not read or give no name are listed under their folder name less ".vst3".
    // Analyzer's vendor is replaced by unknownMaker. The instruments and the instrument's own
    // bundles are absent.
    const Found expected{
        {"Plain", unknownMaker},   {"Plain", unknownMaker},   {"Folder", unknownMaker},
        {"Bad", unknownMaker},     {"Echo Box", "acme"},      {"Lonely Fx", unknownMaker},
        {"Scope", unknownMaker},   {"Unnamed", unknownMaker}, {"Quiet", unknownMaker},
        {"Plain Chorus", "Kavlo"}, {".Hidden", unknownMaker}, {"Inner Fx", "Gamma"},
        {"Huge", unknownMaker},    {"Pipe", unknownMaker},    {"Nested", unknownMaker},
        {"Odd \" ]]]{{{", "Delta"},
    };
    EXPECT_EQ(found(scanPluginBundles(false, locations)), expected);
}

TEST_F(BundleScan, InstrumentsAndUnclassifiedBundlesAreOfferedForTheInstrumentSlot)
{
    // 12 results: the two instruments plus the ten unclassified bundles, namely Plain twice,
    // Folder, Bad, Scope, Quiet, .Hidden, Huge, Pipe and Nested.
    const auto refs = scanPluginBundles(true, locations);
    const Found all = found(refs);
    EXPECT_EQ(all.count({"Big Synth", "Acme"}), 1u);
    EXPECT_EQ(all.count({"Fx Synth", "Acme"}), 1u) << "Instrument wins over Fx";
    EXPECT_EQ(all.count({"Echo Box", "acme"}), 0u);
    EXPECT_EQ(all.count({"Scope", unknownMaker}), 1u);
    EXPECT_EQ(refs.size(), 12u);
}

TEST_F(BundleScan, DescriptionsAreReadOneBundleAtATime)
{
    // describeBundle reads one bundle and keeps its path as the identifier.
    const auto synth = describeBundle(juce::File(juce::String((first.root / "Synth.vst3").string())));
    EXPECT_EQ(synth.kind, BundleKind::instrument);
    EXPECT_EQ(synth.ref.name, "Big Synth") << "the first audio class decides";
    EXPECT_EQ(synth.ref.maker, "Acme");
    EXPECT_EQ(synth.ref.identifier, juce::String((first.root / "Synth.vst3").string()));

    // Unclassified bundles keep their vendor until the scan offers them.
    const auto scope = describeBundle(juce::File(juce::String((first.root / "Analyzer.vst3").string())));
    // Before the scan replaces it, an unclassified bundle still carries its vendor.
    EXPECT_EQ(scope.kind, BundleKind::unclassified);
    EXPECT_EQ(scope.ref.maker, "Acme");
}

TEST(BundleScanOwn, TheInstrumentsOwnPlugInsAreRecognised)
{
    struct Case {
        const char* name;
        const char* maker;
        bool own;
    };
    // Case matters in neither name nor maker. A maker counts only as the whole maker text: "KAVLO"
    // marks Super Zembrik as own, but "Kavlo Audio" does not. A name starting with the word is not
    // enough on its own, as "Zembrik Pro" from Other shows.
    const Case cases[] = {
        {"Zembrik", "Anyone", true},           {"zembrik fx", unknownMaker, true},
        {"Kavlo Zembrik 2", "Someone", true},  {"kavlo zembrikish", "x", true},
        {"Super Zembrik", "KAVLO", true},      {"Super Zembrik", "Kavlo Audio", false},
        {"Chorus", "Kavlo", false},            {"Zembrik Pro", "Other", false},
        {"My Kavlo Zembrik", "Other", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOwnPlugin(c.name, c.maker), c.own) << c.name << " / " << c.maker;
}

TEST(BundleScanDefault, TheUsersVst3FolderIsSearched)
{
    // With the home folder pointed at a temporary one, the default locations must include its
    // .vst3 folder.
    TempHome home;
    BundleTree(home.path() / ".vst3").describe("Mine.vst3", moduleInfo("My Own Fx", "Home", "\"Fx\""));
    const Found all = found(scanPluginBundles(false));
    EXPECT_EQ(all.count({"My Own Fx", "Home"}), 1u);
}

TEST(BundleScanSort, MakersThenNamesWithoutRegardToCase)
{
    // Fields in order: name, identifier, format, maker. For example, the first entry prints as
    // Zeta/betax.
    std::vector<zembrik2::PluginRef> refs{
        {"beta", "x", "VST3", "Zeta"},   {"Alpha", "x", "VST3", "zeta"}, {"Gamma", "x", "VST3", "acme"},
        {"delta", "x", "VST3", "Acme"},  {"Same", "1", "VST3", "Acme"},  {"same", "2", "VST3", "acme"},
    };
    // Sorts by maker ignoring case, then by name ignoring case. In the expected order, delta comes
    // before Gamma among the Acme makers.
    sortByMaker(refs);
    juce::StringArray order;
    for (const auto& ref : refs)
        order.add(ref.maker + "/" + ref.name + ref.identifier);
    EXPECT_EQ(order.joinIntoString(" "), "Acme/deltax acme/Gammax Acme/Same1 acme/same2 zeta/Alphax Zeta/betax");
}

} // namespace
