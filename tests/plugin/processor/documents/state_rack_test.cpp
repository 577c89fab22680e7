// The RACK element of the plug-in state: what it records of the rack with real hosted
// plug-ins, and what a restore keeps of it (engine gain, built-in switches and order) while
// it empties every slot.
#include "plugin/processor/rack/rack_test_plugins.h"
#include "plugin/processor/documents/state_fixture.h"

#include "processor/documents/RackState.h"

namespace {

using namespace zembrik2;
using namespace zembrik2::test;

// The copy is taken under rackLock, so the vector is never read while another holder of the lock
// is replacing it.
std::vector<int> rackOrderOf(Zembrik2Processor& p)
{
    std::scoped_lock hold(p.rack.rackLock);
    return p.rack.rackOrder;
}

// A rack with two hosted instruments and three hosted effects, each setting away from the
// defaults.
void fillRack(Zembrik2Processor& p)
{
    juce::String error;
    for (int i : {0, 2}) {
        // Instruments go into slots 0 and 2 and effects into 0, 3 and 5, which leaves empty slots
        // between them. This lets the saved children show which slots are filled.
        p.rack.instrumentSlots[static_cast<size_t>(i)]->load(error, racktest::sineRef(), 48000.0, 512);
        ASSERT_TRUE(error.isEmpty()) << error;
    }
    for (int j : {0, 3, 5}) {
        p.rack.fxSlots[static_cast<size_t>(j)]->load(error, racktest::gainRef(), 48000.0, 512);
        ASSERT_TRUE(error.isEmpty()) << error;
    }
    // These settings on instrument slot 2, together with the flags below, are the values the first
    // test reads back as attributes.
    p.rack.instrumentSlots[2]->perNote = false;
    p.rack.instrumentSlots[2]->range = 24.0f;
    p.rack.instrumentSlots[2]->glide = 3;
    p.rack.layerOn[2] = false;
    p.rack.layerGain[2] = 0.5f;
    p.rack.fxOn[3] = false;
    p.rack.builtinOn[1] = false;
    p.rack.engineGain = 0.75f;
    // The order mixes the filled fx slot indices 5, 0 and 3 with 100 to 102, which the restore
    // cases treat as the built-in effects.
    std::scoped_lock hold(p.rack.rackLock);
    p.rack.rackOrder = {5, 102, 0, 100, 3, 101};
}

TEST(StateRack, RecordsTheRackWithItsHostedPluginsAndTheirStates)
{
    Zembrik2Processor p;
    fillRack(p);
    const auto xml = xmlOf(savedState(p));
    ASSERT_NE(xml, nullptr);
    // The test requires RACK to be the last child of the saved root.
    const auto* rack = xml->getChildElement(xml->getNumChildElements() - 1);
    ASSERT_NE(rack, nullptr);
    ASSERT_EQ(rack->getTagName(), "RACK");
    EXPECT_EQ(rack->getStringAttribute("zembrikGain"), "0.75");
    EXPECT_EQ(rack->getStringAttribute("order"), "5,102,0,100,3,101");
    // The switches are written as 1 or 0 in index order; builtinOn[1] was cleared, which gives
    // "1,0,1".
    EXPECT_EQ(rack->getStringAttribute("builtin"), "1,0,1");
    // The order of the attributes is asserted as well, so the saved text stays the same from one
    // save to the next.
    EXPECT_EQ(rack->getAttributeName(0), "zembrikGain");
    EXPECT_EQ(rack->getAttributeName(1), "order");
    EXPECT_EQ(rack->getAttributeName(2), "builtin");

    juce::StringArray children;
    for (auto* child : rack->getChildIterator())
        children.add(child->getTagName() + child->getStringAttribute("slot"));
    // Layers come before effects, each in slot order, and an empty slot writes no element.
    EXPECT_EQ(children.joinIntoString(" "), "LAYER0 LAYER2 FX0 FX3 FX5");

    const auto* layer = rack->getChildByAttribute("slot", "2");
    EXPECT_EQ(layer->getStringAttribute("on"), "0");
    EXPECT_EQ(layer->getStringAttribute("gain"), "0.5");
    ASSERT_EQ(layer->getNumChildElements(), 1);
    const auto* hosted = layer->getFirstChildElement();
    EXPECT_EQ(hosted->getTagName(), "HOSTED");
    juce::StringArray names;
    for (int a = 0; a < hosted->getNumAttributes(); ++a)
        names.add(hosted->getAttributeName(a));
    EXPECT_EQ(names.joinIntoString(","), "name,identifier,format,maker,perNote,range,bends,glide,state");
    EXPECT_EQ(hosted->getStringAttribute("name"), racktest::sineRef().name);
    EXPECT_EQ(hosted->getStringAttribute("identifier"), racktest::sineRef().identifier);
    EXPECT_EQ(hosted->getStringAttribute("format"), "VST3");
    EXPECT_EQ(hosted->getStringAttribute("maker"), "Zembrik Tests");
    EXPECT_EQ(hosted->getStringAttribute("perNote"), "0");
    EXPECT_EQ(hosted->getStringAttribute("range"), "24.0");
    EXPECT_EQ(hosted->getStringAttribute("glide"), "3");
    juce::MemoryBlock hostedState;
    // The state attribute is base64; its decoded bytes must equal what readState gives now and
    // must not be empty, so two empty blocks cannot match.
    ASSERT_TRUE(hostedState.fromBase64Encoding(hosted->getStringAttribute("state")));
    juce::MemoryBlock direct;
    p.rack.instrumentSlots[2]->readState(direct);
    EXPECT_EQ(hostedState, direct);
    EXPECT_GT(hostedState.getSize(), 0u);

    const auto* fx = rack->getChildByAttribute("slot", "3");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->getTagName(), "FX");
    EXPECT_EQ(fx->getStringAttribute("on"), "0");
    // An effect holds its plug-in in a PLUGIN child, while an instrument layer uses HOSTED.
    const auto* plugin = fx->getChildByName("PLUGIN");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getStringAttribute("name"), racktest::gainRef().name);
    EXPECT_TRUE(juce::MemoryBlock().fromBase64Encoding(plugin->getStringAttribute("state")));
}

TEST(StateRack, ARestoreEmptiesEverySlotAndKeepsTheBuiltInEffects)
{
    Zembrik2Processor donor;
    fillRack(donor);
    const juce::MemoryBlock state = savedState(donor);

    Zembrik2Processor p;
    fillRack(p);
    // The donor never set source, so the expected value of 0 after the restore shows that
    // parameters load in the same pass.
    setPlain(p, "source", 1.0f);
    std::vector<int> removed;
    // Records each removed key in the order the restore removes them; the last three match the
    // filled fx slots.
    p.onPluginRemoved = [&](int key) { removed.push_back(key); };
    {
        std::scoped_lock hold(p.rack.rackLock);
        // The order, switch and gain are moved away from the donor's values, so the checks below
        // can only pass if the values come from the state.
        p.rack.rackOrder = {100, 101, 102};
    }
    p.rack.builtinOn[1] = true;
    p.rack.engineGain = 1.0f;

    // The donor's state lists hosted plug-ins, yet afterwards every slot is empty, so this restore
    // does not load them.
    restore(p, state);
    for (const auto& slot : p.rack.instrumentSlots)
        EXPECT_FALSE(slot->hasInstances());
    for (const auto& slot : p.rack.fxSlots)
        EXPECT_FALSE(slot->hasInstance());
    EXPECT_EQ(removed, (std::vector<int>{300, 301, 302, 0, 3, 5}));
    EXPECT_FLOAT_EQ(plainValue(p, "source"), 0.0f);
    // The saved order 5,102,0,100,3,101 comes back as 102,100,101: fx entries are dropped because
    // their slots are now empty, and the built-ins keep their saved order.
    EXPECT_EQ(rackOrderOf(p), (std::vector<int>{102, 100, 101}));
    EXPECT_TRUE(p.rack.builtinOn[0]);
    EXPECT_FALSE(p.rack.builtinOn[1]);
    EXPECT_TRUE(p.rack.builtinOn[2]);
    EXPECT_FLOAT_EQ(p.rack.engineGain.load(), 0.75f);
    EXPECT_EQ(p.getLatencySamples(), static_cast<int>(engine_latency_samples(p.engine)) + p.effects.lookaheadSamples)
        << "the removed plug-ins' latency is gone";
}

// RACK attributes as a restore reads them; an attribute given as nullptr is absent.
struct RackCase {
    const char* order;
    const char* builtin;
    const char* gain;
    std::vector<int> expectedOrder;
    std::array<bool, 3> expectedBuiltin;
    float expectedGain;
};

TEST(StateRack, AttributesAreReadAsTheTableSays)
{
    // Worked rows: "101,101,junk,3,102" keeps 101 once, drops junk and 3, then appends the missing
    // 100. 4294967398 is 2^32 plus 102 and is not read as 102.
    const std::vector<int> plain{100, 101, 102};
    // Builtin entries that are empty, negative, over-large or nonzero count as on, while "x"
    // counts as off. A gain of nan or ±inf reads as 1, -3 as 0, and 1e30 is capped at
    // maxRestoredEngineGain.
    const RackCase cases[] = {
        {"102,5,100", "1,1,1", "1.0", {102, 100, 101}, {true, true, true}, 1.0f},
        {"101,101,junk,3,102", nullptr, nullptr, {101, 102, 100}, {true, true, true}, 1.0f},
        {nullptr, "0,,1", "0.5", plain, {false, true, true}, 0.5f},
        {"", "0", "2", plain, {false, true, true}, 2.0f},
        {" 102", "x,-1, 7", "0", {102, 100, 101}, {false, true, true}, 0.0f},
        {"4294967398,100", "99999999999999999999,0,0", "nan", plain, {true, false, false}, 1.0f},
        {nullptr, nullptr, "inf", plain, {true, true, true}, 1.0f},
        {nullptr, nullptr, "-inf", plain, {true, true, true}, 1.0f},
        {nullptr, nullptr, "-3", plain, {true, true, true}, 0.0f},
        {nullptr, nullptr, "1e30", plain, {true, true, true}, maxRestoredEngineGain},
        {nullptr, nullptr, "1e99", plain, {true, true, true}, maxRestoredEngineGain}, // beyond a float
    };
    for (const auto& c : cases) {
        // The label names the case in failure messages, with "-" standing for an absent attribute.
        const auto label = juce::String(c.order ? c.order : "-") + " | " + (c.builtin ? c.builtin : "-") + " | "
                           + (c.gain ? c.gain : "-");
        Zembrik2Processor donor;
        auto xml = xmlOf(savedState(donor));
        auto* rack = xml->getChildByName("RACK");
        ASSERT_NE(rack, nullptr);
        // Clearing everything first means only the attributes of this case reach the restore.
        rack->removeAllAttributes();
        if (c.gain != nullptr)
            rack->setAttribute("zembrikGain", c.gain);
        if (c.order != nullptr)
            rack->setAttribute("order", c.order);
        if (c.builtin != nullptr)
            rack->setAttribute("builtin", c.builtin);

        Zembrik2Processor p;
        // p starts at gain 0.3 with every switch off, so rows with absent attributes show those
        // attributes falling back to a gain of 1, every switch on and the plain order, rather than
        // keeping p's values.
        p.rack.engineGain = 0.3f;
        for (auto& on : p.rack.builtinOn)
            on = false;
        restore(p, blockOf(*xml));
        EXPECT_EQ(rackOrderOf(p), c.expectedOrder) << label;
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(p.rack.builtinOn[k].load(), c.expectedBuiltin[k]) << label << " effect " << k;
        EXPECT_FLOAT_EQ(p.rack.engineGain.load(), c.expectedGain) << label;
    }
}

// Unlike an absent attribute, an absent RACK element leaves the gain and switches untouched, while
// parameters such as glide still load.
TEST(StateRack, AStateWithoutARackLeavesTheRackAsItIs)
{
    Zembrik2Processor donor;
    setPlain(donor, "glide", 1.0f);
    auto xml = xmlOf(savedState(donor));
    xml->deleteAllChildElementsWithTagName("RACK");

    Zembrik2Processor p;
    p.rack.engineGain = 0.3f;
    p.rack.builtinOn[2] = false;
    restore(p, blockOf(*xml));
    EXPECT_FLOAT_EQ(plainValue(p, "glide"), 1.0f);
    EXPECT_FLOAT_EQ(p.rack.engineGain.load(), 0.3f);
    EXPECT_FALSE(p.rack.builtinOn[2]);
}

// Only the first rack description counts, and none stays in the tree for the next state.
TEST(StateRack, ExtraRackElementsAreDropped)
{
    Zembrik2Processor donor;
    auto xml = xmlOf(savedState(donor));
    xml->getChildByName("RACK")->setAttribute("zembrikGain", 0.5);
    auto* second = xml->createNewChildElement("RACK");
    // The second RACK asks for 3.0; the expected 0.5 shows that only the first RACK is read.
    second->setAttribute("zembrikGain", 3.0);
    xml->createNewChildElement("HOSTED")->setAttribute("name", "Old Synth");

    Zembrik2Processor p;
    restore(p, blockOf(*xml));
    EXPECT_FLOAT_EQ(p.rack.engineGain.load(), 0.5f);
    // Restore removes RACK and stray HOSTED elements from the parameter tree, so the next save
    // writes exactly one RACK.
    EXPECT_FALSE(p.parameters.state.getChildWithName("RACK").isValid());
    EXPECT_FALSE(p.parameters.state.getChildWithName("HOSTED").isValid());
    const auto saved = xmlOf(savedState(p));
    int racks = 0;
    for (auto* child : saved->getChildIterator())
        racks += child->hasTagName("RACK") ? 1 : 0;
    EXPECT_EQ(racks, 1);
}

TEST(StateRack, RestoreRackDoesNothingOnceTheProcessorIsGone)
{
    Zembrik2Processor p;
    p.rack.engineGain = 0.3f;
    auto rack = std::make_shared<juce::XmlElement>("RACK");
    rack->setAttribute("zembrikGain", 2.0);
    // With a false alive flag restoreRack leaves the gain at 0.3; with p.alive it applies 2.0.
    restoreRack(p, std::make_shared<std::atomic<bool>>(false), rack);
    EXPECT_FLOAT_EQ(p.rack.engineGain.load(), 0.3f);
    restoreRack(p, p.alive, rack);
    EXPECT_FLOAT_EQ(p.rack.engineGain.load(), 2.0f);
}

} // namespace
