// The "+" rack menu: effects in one submenu per maker, the hosted plug-ins to show, hide and
// remove, and adding and removing through the rack with the test effect.
#include "plugin/ui/menus/menu_fixtures.h"
#include "plugin/processor/processor_fixture.h"
#include "plugin/processor/rack/rack_test_plugins.h"
#include "plugin/ui/face/widget_support.h"

#include "ui/rack/BundleScan.h"
#include "ui/rack/RackMenu.h"

#include <set>

namespace {

using namespace menu_test;
using namespace zembrik2ui;

// A reference to a bundle path that is never loaded, enough for building menus; fields are name,
// path, format and maker.
zembrik2::PluginRef effect(const char* name, const char* maker)
{
    return {name, juce::String("/x/") + name + ".vst3", "VST3", maker};
}

TEST(RackMenu, EffectsAreGroupedByMaker)
{
    std::vector<zembrik2::PluginRef> effects{effect("Zed", "Acme"),  effect("Echo", unknownMaker),
                                             effect("Alpha", "acme"), effect("Beam", "Beta"),
                                             effect("Amp", "Acme")};
    // Sorting reorders the vector in place. Add ids index this sorted order, so the checks below
    // read `effects` after the sort.
    sortByMaker(effects);
    // No hosted plug-ins and no open-window check, so the menu holds only the maker submenus.
    const auto menu = buildRackMenu(effects, {}, {});
    const auto lines = linesOf(menu);

    // Acme and acme sort together but are separate makers: Alpha (acme) comes between Amp and Zed.
    std::vector<juce::String> groups;
    std::vector<std::vector<juce::String>> items;
    for (const auto& line : lines) {
        ASSERT_NE(line.subMenu, nullptr) << "nothing but maker submenus without hosted plug-ins";
        groups.push_back(line.text);
        items.emplace_back();
        for (const auto& item : linesOf(*line.subMenu)) {
            // An add item's id, minus `firstAdd`, is its index in `effects`; the classify table
            // below maps 5000 to add index 0.
            const int i = item.id - rackMenuIds::firstAdd;
            ASSERT_TRUE(i >= 0 && i < static_cast<int>(effects.size()));
            EXPECT_EQ(effects[static_cast<size_t>(i)].name, item.text);
            EXPECT_EQ(effects[static_cast<size_t>(i)].maker, line.text);
            EXPECT_FALSE(item.ticked);
            items.back().push_back(item.text);
        }
    }
    // Makers that differ only in case sort next to each other, with "acme" before "Acme", yet stay
    // separate groups; the unknown maker comes last.
    EXPECT_EQ(groups, (std::vector<juce::String>{"acme", "Acme", "Beta", unknownMaker}));
    // Inside the Acme group, items follow name order.
    EXPECT_EQ(items[1], (std::vector<juce::String>{"Amp", "Zed"}));
}

TEST(RackMenu, HostedPlugInsCanBeShownHiddenAndRemoved)
{
    const std::vector<HostedEntry> hosted{{300, "Big Synth"}, {2, "Echo"}, {0, "Gain"}};
    const std::set<int> open{2};
    // A hosted entry counts as open when its key is in `open`; only key 2, Echo, is open here.
    const auto menu = buildRackMenu({effect("Only", "Maker")}, hosted, [&open](int key) { return open.count(key) > 0; });
    const auto lines = linesOf(menu);
    // Six lines: one maker submenu, a separator, three show/hide toggles, and the REMOVE submenu.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, "Maker");
    EXPECT_TRUE(lines[1].separator);
    // Toggle ids are 100 plus the entry's position in `hosted`, not its key. Names are
    // upper-cased.
    const std::vector<std::pair<int, juce::String>> toggles{{100, "BIG SYNTH"}, {101, "ECHO"}, {102, "GAIN"}};
    for (size_t j = 0; j < toggles.size(); ++j) {
        EXPECT_EQ(lines[j + 2].id, toggles[j].first);
        EXPECT_EQ(lines[j + 2].text, toggles[j].second);
        EXPECT_EQ(lines[j + 2].ticked, j == 1) << "ticked while its window is open";
    }
    ASSERT_NE(lines[5].subMenu, nullptr);
    EXPECT_EQ(lines[5].text, "REMOVE");
    const auto removes = linesOf(*lines[5].subMenu);
    ASSERT_EQ(removes.size(), 3u);
    for (size_t j = 0; j < removes.size(); ++j) {
        // Remove ids are 200 plus the same position, in the same order as the toggles.
        EXPECT_EQ(removes[j].id, 200 + static_cast<int>(j));
        EXPECT_EQ(removes[j].text, toggles[j].second);
    }

    EXPECT_TRUE(linesOf(buildRackMenu({}, {}, {})).empty()) << "nothing installed, nothing hosted";
}

TEST(RackMenu, ResultsIndexTheListsTheMenuWasBuiltFrom)
{
    struct Case {
        int id;
        RackMenuChoice::Kind kind;
        int index;
    };
    // Two effects and three hosted entries.
    const Case cases[] = {
        {0, RackMenuChoice::nothing, 0},   {99, RackMenuChoice::nothing, 0},  {100, RackMenuChoice::toggle, 0},
        {102, RackMenuChoice::toggle, 2},  {103, RackMenuChoice::nothing, 0}, {199, RackMenuChoice::nothing, 0},
        {200, RackMenuChoice::remove, 0},  {202, RackMenuChoice::remove, 2},  {203, RackMenuChoice::nothing, 0},
        {4999, RackMenuChoice::nothing, 0}, {5000, RackMenuChoice::add, 0},  {5001, RackMenuChoice::add, 1},
        {5002, RackMenuChoice::nothing, 0},
    };
    for (const auto& c : cases) {
        // Arguments are id, effect count 2 and hosted count 3. So 100 to 102 toggle, 200 to 202
        // remove, 5000 and 5001 add, and 103, 203 and 5002 fall just past each range and give
        // nothing.
        const auto choice = classifyRackMenuId(c.id, 2, 3);
        EXPECT_EQ(choice.kind, c.kind) << c.id;
        // The index is only meaningful for a real choice, so it is checked only then.
        if (choice.kind != RackMenuChoice::nothing) {
            EXPECT_EQ(choice.index, c.index) << c.id;
        }
    }
}

struct RackActions : ::testing::Test {
    zembrik2::Zembrik2Processor processor;
    std::vector<int> removedKeys;

    void SetUp() override
    {
        zembrik2::test::prepare(processor, 44100.0, 256);
        // Records every key the processor reports as removed, in order, for the removal test.
        processor.onPluginRemoved = [this](int key) { removedKeys.push_back(key); };
    }

    std::vector<int> order()
    {
        // `rackOrder` is copied under the rack lock, so the copy is never a half-changed list.
        const std::scoped_lock lock(processor.rack.rackLock);
        return processor.rack.rackOrder;
    }
};

TEST_F(RackActions, AnAddedEffectGoesLastInTheChain)
{
    // The error starts non-empty to show that a successful add clears it.
    juce::String error = "stale";
    const int engineLatency = processor.getLatencySamples();
    // The effect switch is off beforehand, so the check below proves that adding turns it on.
    processor.rack.fxOn[0] = false;
    EXPECT_EQ(addRackEffect(processor, error, racktest::gainRef()), 0);
    EXPECT_TRUE(error.isEmpty()) << error;
    EXPECT_TRUE(processor.rack.fxOn[0].load());
    // Keys 100, 101 and 102 are in the chain before any effect; the new effect's key 0 goes after
    // them.
    EXPECT_EQ(order(), (std::vector<int>{100, 101, 102, 0}));
    // The test effect reports 128 samples of latency, which is added to the engine's own.
    EXPECT_EQ(processor.getLatencySamples(), engineLatency + 128) << "the test effect's latency";

    EXPECT_EQ(addRackEffect(processor, error, racktest::gainRef()), 1);
    EXPECT_EQ(order(), (std::vector<int>{100, 101, 102, 0, 1}));

    const auto hosted = hostedEntries(processor);
    ASSERT_EQ(hosted.size(), 2u);
    EXPECT_EQ(hosted[0].key, 0);
    EXPECT_EQ(hosted[0].name, "Rack Test Gain");
    EXPECT_EQ(hosted[1].key, 1);
}

TEST_F(RackActions, ASeventhEffectFindsTheRackFull)
{
    juce::String error;
    for (int f = 0; f < zembrik2::fxSlotCount; ++f)
        ASSERT_EQ(addRackEffect(processor, error, racktest::gainRef()), f) << error;
    const auto before = order();
    // A seventh add returns -1, sets the full-rack message and leaves the chain untouched.
    EXPECT_EQ(addRackEffect(processor, error, racktest::gainRef()), -1);
    EXPECT_EQ(error, "the rack is full (6 effects)");
    EXPECT_EQ(order(), before);

    // A freed slot is taken again, and the effect joins the end of the chain.
    removeHostedPlugin(processor, 3);
    // With all six slots full, freeing slot 3 makes it the only free slot, so the next add must
    // take it.
    EXPECT_EQ(addRackEffect(processor, error, racktest::gainRef()), 3);
    EXPECT_EQ(order().back(), 3);
}

TEST_F(RackActions, ALoadFailureChangesNothing)
{
    juce::String error;
    processor.rack.fxOn[0] = false;
    // A bundle path that cannot load returns -1 and an error. The slot stays empty, its switch
    // stays off, and the chain keeps only its first three keys.
    EXPECT_EQ(addRackEffect(processor, error, {"Nothing", "/no/such/bundle.vst3", "VST3", "x"}), -1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(processor.rack.fxSlots[0]->hasInstance());
    EXPECT_FALSE(processor.rack.fxOn[0].load());
    EXPECT_EQ(order(), (std::vector<int>{100, 101, 102}));
}

TEST_F(RackActions, RemovingTakesThePlugInOutAndTellsTheEditor)
{
    juce::String error;
    const int engineLatency = processor.getLatencySamples();
    addRackEffect(processor, error, racktest::gainRef());
    processor.addSynthPlugin(error, racktest::sineRef());
    ASSERT_TRUE(error.isEmpty()) << error;
    auto hosted = hostedEntries(processor);
    ASSERT_EQ(hosted.size(), 2u);
    // The instrument's key is 300, and it is listed before the effects.
    EXPECT_EQ(hosted[0].key, 300);
    EXPECT_EQ(hosted[0].name, "Rack Test Sine");
    removedKeys.clear(); // loading reports the slot's old content as removed

    removeHostedPlugin(processor, 0);
    EXPECT_FALSE(processor.rack.fxSlots[0]->hasInstance());
    // Removal empties the slot but keeps its on/off switch as it was.
    EXPECT_TRUE(processor.rack.fxOn[0].load()) << "the switch stays as it was";
    EXPECT_EQ(order(), (std::vector<int>{100, 101, 102}));

    EXPECT_EQ(plainValue(processor, "source"), 1.0f);
    widget_test::GestureRecorder sourceChanges(*processor.parameters.getParameter("source"));
    removeHostedPlugin(processor, 300);
    // Removing the last instrument moves "source" to the engine with a plain value change, with no
    // gesture begin or end.
    EXPECT_EQ(sourceChanges.events, (std::vector<juce::String>{"value"}))
        << "the switch back is no gesture of the player's";
    EXPECT_FALSE(processor.rack.instrumentSlots[0]->hasInstances());
    EXPECT_EQ(plainValue(processor, "source"), 0.0f) << "no instrument left: the engine plays";
    EXPECT_EQ(removedKeys, (std::vector<int>{0, 300}));
    EXPECT_TRUE(hostedEntries(processor).empty());
    // With the effect and the instrument gone, latency falls back to the engine's own.
    EXPECT_EQ(processor.getLatencySamples(), engineLatency);
}

} // namespace
