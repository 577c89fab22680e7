// The plug-in state a host saves and restores: every parameter and table key comes back,
// and blocks that are not this instrument's state, or carry values no parameter can take,
// change nothing or give defaults.
#include "plugin/processor/documents/document_fixtures.h"
#include "plugin/processor/documents/state_fixture.h"
#include "plugin/wavetables/wavetable_fixtures.h"

#include "processor/chords/Progressions.h"
#include "processor/documents/UserPresets.h"
#include "wavetables/Wavetable.h"

#include <sys/stat.h>

#include <thread>

namespace {

using namespace zembrik2;
using namespace zembrik2::test;
using zembrik::test::TempHome;

// Writes a one-frame float WAV under the temporary home at rel, replacing any file already there,
// and returns its path as text, the form setOscWave takes as the key of a file table.
juce::String writeTableFile(const TempHome& home, const std::string& rel)
{
    const auto path = home.make(rel);
    const auto bytes = zembrik::test::floatWav({zembrik::test::sineFrame(3, 0.5f)});
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is returned and before any processor reads the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return zembrik::test::pathText(path);
}

TEST(StateRestore, EveryParameterAndTableKeyComesBack)
{
    TempHome home;
    const juce::String file = writeTableFile(home, "tables/three.wav");
    Zembrik2Processor source;
    moveEveryParameter(source);
    ASSERT_TRUE(source.setOscWave(0, "factory:AH OO"));
    ASSERT_TRUE(source.setOscWave(2, file));
    // Taken after both setOscWave calls, so the expected map reflects the source as it will be
    // saved.
    auto expected = normalisedValues(source);
    expected["source"] = 0.0f;  // a restore always returns to the built-in engine

    Zembrik2Processor target;
    // A fresh processor's values, used only to show that the source really moved away from them.
    const auto defaults = normalisedValues(target);
    int moved = 0;
    for (const auto& [id, value] : expected)
        moved += std::abs(value - defaults.at(id)) > 1.0e-4f ? 1 : 0;
    EXPECT_GT(moved, static_cast<int>(expected.size()) * 9 / 10) << "the round trip must carry real changes";

    // Every id the target reports must exist in expected, because at() throws on an unknown id, so
    // both processors must expose the same parameter set.
    restore(target, savedState(source));
    for (const auto& [id, value] : normalisedValues(target))
        EXPECT_NEAR(value, expected.at(id), 1.0e-6f) << id;
    EXPECT_EQ(target.oscTables.keys()[0], "factory:AH OO");
    // Compared with the source rather than with a literal, because slot 1 holds whatever key
    // moveEveryParameter left there.
    EXPECT_EQ(target.oscTables.keys()[1], source.oscTables.keys()[1]);  // the moved sound's own table
    EXPECT_EQ(target.oscTables.keys()[2], file);
    // The key alone could be set without a table behind it. This checks that slot 2 really holds a
    // built table carrying that same key.
    const auto installed = target.oscTables.table(2);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->key, file);
}

TEST(StateRestore, TheDocumentIsTheParameterTreeWithTheRackLast)
{
    Zembrik2Processor p;
    const auto xml = xmlOf(savedState(p));
    ASSERT_NE(xml, nullptr);
    // The root tag names the instrument, and the table keys live as attributes on the root rather
    // than as children.
    EXPECT_EQ(xml->getTagName(), "Zembrik2");
    EXPECT_EQ(xml->getStringAttribute("osc1Wave"), "factory:SHAPES");
    const auto* last = xml->getChildElement(xml->getNumChildElements() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getTagName(), "RACK");
    // One child per parameter, plus the rack. Any other child written by a save would break this
    // count.
    EXPECT_EQ(xml->getNumChildElements(), static_cast<int>(p.getParameters().size()) + 1);
    auto* glide = paramElement(*xml, "glide");
    ASSERT_NE(glide, nullptr);
    // The document stores the plain value in the parameter's own units, not the 0..1 normalised
    // one.
    EXPECT_FLOAT_EQ(static_cast<float>(glide->getDoubleAttribute("value")), plainValue(p, "glide"));
}

// Blocks that must leave the instrument exactly as it was.
TEST(StateRestore, BlocksThatAreNotThisInstrumentsStateChangeNothing)
{
    Zembrik2Processor donor;
    // The donor's values differ from a fresh processor's. A block that was wrongly half-read would
    // therefore show up as changed values below.
    moveEveryParameter(donor);
    const auto good = xmlOf(savedState(donor));
    ASSERT_NE(good, nullptr);

    auto foreign = std::make_unique<juce::XmlElement>(*good);
    foreign->setTagName("OtherSynth");
    juce::MemoryBlock garbage;
    // Appends the first byte in memory of each counter value, giving 4096 bytes that are not a
    // JUCE state block.
    for (int i = 0; i < 4096; ++i)
        garbage.append(&i, 1);
    juce::MemoryBlock truncated = blockOf(*good);
    // Halving the size cuts the text mid-document, so the XML no longer closes.
    truncated.setSize(truncated.getSize() / 2);
    juce::MemoryBlock brokenXml;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("x"), brokenXml);
    // Corrupts a byte of a block JUCE wrote itself, so the block keeps its binary wrapper but its
    // text no longer parses as the expected XML.
    static_cast<char*>(brokenXml.getData())[8] = '!';

    const std::pair<const char*, juce::MemoryBlock> blocks[] = {
        {"empty", juce::MemoryBlock()},
        {"garbage bytes", garbage},
        {"another instrument's root", blockOf(*foreign)},
        {"XML cut in half", truncated},
        {"broken XML", brokenXml},
    };
    for (const auto& [what, block] : blocks) {
        Zembrik2Processor p;
        // Selects progression 4 first, so a rejected block that still reset the selection would be
        // caught by the check below.
        selectProgression(p.parameters, p.link, 4);
        const auto before = normalisedValues(p);
        restore(p, block);
        EXPECT_EQ(normalisedValues(p), before) << what;
        EXPECT_EQ(p.link.selectedProgression.load(), 4) << what;
        EXPECT_EQ(p.oscTables.keys()[0], "factory:SHAPES") << what;
    }
    Zembrik2Processor p;
    // A null pointer with a nonzero size must be refused without a crash. Reaching the end of the
    // test is the check.
    p.setStateInformation(nullptr, 1000);
}

TEST(StateRestore, TheRootTagIsComparedWithoutRegardToCase)
{
    Zembrik2Processor donor;
    // 1.5 differs from glide's default, so reading it back shows the uppercase root was accepted
    // rather than ignored.
    setPlain(donor, "glide", 1.5f);
    auto xml = xmlOf(savedState(donor));
    xml->setTagName("ZEMBRIK2");
    Zembrik2Processor p;
    restore(p, blockOf(*xml));
    EXPECT_FLOAT_EQ(plainValue(p, "glide"), 1.5f);
}

// Values a parameter cannot take are replaced by the parameter's default before the tree
// reaches the parameters, however the document presents them.
TEST(StateRestore, NonFiniteValuesGiveTheParametersDefault)
{
    const char* const broken[] = {"glide", "detune", "space", "tone", "osc2Level"};
    Zembrik2Processor donor;
    for (const char* id : broken)
        setPlain(donor, id, parameter(donor, id).convertFrom0to1(0.8f));
    setPlain(donor, "sound", 7.0f);
    setPlain(donor, "output", -6.0f);
    auto xml = xmlOf(savedState(donor));
    paramElement(*xml, "glide")->setAttribute("value", "nan");
    paramElement(*xml, "detune")->setAttribute("value", "inf");
    paramElement(*xml, "space")->setAttribute("value", "-inf");
    paramElement(*xml, "tone")->setAttribute("value", "1e39");  // beyond float
    // A child of any tag that carries an id reaches the parameters, and so would a repeat of an
    // id: neither may bring a NaN.
    auto* stray = xml->createNewChildElement("NOTE");
    // The tag is neither PARAM nor RACK, yet it carries an id, which is enough for the parameter
    // tree to read it.
    stray->setAttribute("id", "osc2Level");
    stray->setAttribute("value", "nan");
    auto* repeat = xml->createNewChildElement("PARAM");
    // output now appears twice, once with the donor's finite -6 and once with NaN. Only finiteness
    // is checked below, so either surviving element passes.
    repeat->setAttribute("id", "output");
    repeat->setAttribute("value", "NaN");

    Zembrik2Processor p;
    restore(p, blockOf(*xml));
    for (const char* id : broken) {
        EXPECT_FLOAT_EQ(plainValue(p, id), plainDefault(p, id)) << id;
        // Checked both through the plain value and through the parameter object's normalised
        // value, so neither view may keep the non-finite input.
        EXPECT_FLOAT_EQ(parameter(p, id).getValue(), parameter(p, id).getDefaultValue()) << id;
    }
    EXPECT_TRUE(std::isfinite(plainValue(p, "output")));
    EXPECT_TRUE(std::isfinite(parameter(p, "output").getValue()));
    // sound and output were set to finite values, so they show that only non-finite values are
    // replaced.
    EXPECT_FLOAT_EQ(plainValue(p, "sound"), 7.0f) << "finite values are restored as they are";

    // The repaired values are what the next saved state holds.
    const auto again = xmlOf(savedState(p));
    // Any child with a value, whatever its tag, must hold a finite number in the next save.
    for (auto* child : again->getChildIterator()) {
        if (child->hasAttribute("value")) {
            EXPECT_TRUE(std::isfinite(child->getDoubleAttribute("value"))) << child->getStringAttribute("id");
        }
    }
}

TEST(StateRestore, TheSelectedProgressionComesFromTheStateWhenItIsInTheTable)
{
    const int count = static_cast<int>(buildProgressions().size());
    // A void var means no attribute is written, which clears the selection to -1. count and -3 lie
    // outside the table, also giving -1. "junk" reads as the number 0, which is in the table, so
    // it selects the first progression.
    const std::pair<juce::var, int> cases[] = {
        {juce::var(), -1}, {0, 0}, {count - 1, count - 1}, {count, -1}, {-3, -1}, {"junk", 0},
    };
    for (const auto& [stored, expected] : cases) {
        Zembrik2Processor donor;
        auto xml = xmlOf(savedState(donor));
        if (!stored.isVoid())
            xml->setAttribute("progression", stored.toString());
        Zembrik2Processor p;
        // Progression 5 is selected beforehand, so each result shows what the restore itself set,
        // including the clearing to -1.
        selectProgression(p.parameters, p.link, 5);
        restore(p, blockOf(*xml));
        EXPECT_EQ(p.link.selectedProgression.load(), expected) << stored.toString();
    }
}

TEST(StateRestore, TheRestoredSoundIsNotAppliedAgainOverTheRestoredParameters)
{
    Zembrik2Processor donor;
    setPlain(donor, "sound", 7.0f);
    setPlain(donor, "osc1Level", 0.123f);
    Zembrik2Processor p;
    restore(p, savedState(donor));
    EXPECT_EQ(p.soundLoad.appliedSound.load(), 7);
    // If sound 7 were loaded again after the restore, it would set its own oscillator values over
    // the restored 0.123.
    EXPECT_NEAR(plainValue(p, "osc1Level"), 0.123f, 1.0e-6f);
    // No sound load may still be pending once the restore returns.
    EXPECT_FALSE(p.soundLoad.loading.load());
}

// Counts the parameter changes the host hears of.
struct HostEar : juce::AudioProcessorListener {
    // Maps each parameter index to the number of change reports the host received for it.
    std::map<int, int> changes;
    // Counts each report, so the test can tell one report from several.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    // Non-parameter changes are ignored. The test counts parameter changes only.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

TEST(StateRestore, OnlyParametersThatChangeAreReportedToTheHost)
{
    Zembrik2Processor p;
    moveEveryParameter(p);
    auto xml = xmlOf(savedState(p));
    xml->deleteAllChildElementsWithTagName("RACK");  // its restore sets "source" as a matter of course
    const juce::MemoryBlock same = blockOf(*xml);
    HostEar ear;
    p.addListener(&ear);
    // Restoring exactly the values already held must not report any parameter to the host.
    restore(p, same);
    EXPECT_TRUE(ear.changes.empty()) << ear.changes.size() << " unchanged parameters were reported";

    auto& glide = parameter(p, "glide");
    // Moves glide to the far side of the middle, so it truly changes: for example, a current 0.7
    // becomes the plain value of 0.1, and a current 0.3 becomes the plain value of 0.9.
    paramElement(*xml, "glide")->setAttribute("value", glide.convertFrom0to1(glide.getValue() > 0.5f ? 0.1f : 0.9f));
    restore(p, blockOf(*xml));
    EXPECT_EQ(ear.changes.size(), 1u);
    // The single report must belong to glide's own index.
    EXPECT_EQ(ear.changes.count(glide.getParameterIndex()), 1u);
    p.removeListener(&ear);
}

TEST(StateRestore, TheEarlierLayoutsHostedElementNeverBecomesPartOfTheTree)
{
    Zembrik2Processor donor;
    setPlain(donor, "glide", 2.0f);
    auto xml = xmlOf(savedState(donor));
    xml->deleteAllChildElementsWithTagName("RACK");
    auto* hosted = xml->createNewChildElement("HOSTED");
    hosted->setAttribute("name", "Old Synth");
    hosted->setAttribute("identifier", "/nowhere/Old.vst3");

    Zembrik2Processor p;
    // source starts at 1, so reading 0 after the restore shows the switch back to the built-in
    // engine happened even without a RACK child.
    setPlain(p, "source", 1.0f);
    restore(p, blockOf(*xml));
    EXPECT_FLOAT_EQ(plainValue(p, "glide"), 2.0f);
    // The old element must be dropped before it reaches the parameter tree, or the next save would
    // write it again.
    EXPECT_FALSE(p.parameters.state.getChildWithName("HOSTED").isValid());
    EXPECT_FLOAT_EQ(plainValue(p, "source"), 0.0f) << "the rack description was applied";
    const auto saved = xmlOf(savedState(p));
    EXPECT_EQ(saved->getChildByName("HOSTED"), nullptr);
}

TEST(StateRestore, BlocksAboveTheSizeLimitAreRefused)
{
    Zembrik2Processor donor;
    setPlain(donor, "glide", 2.0f);
    auto xml = xmlOf(savedState(donor));
    // Returns the saved document with a padding attribute of the given number of x characters, so
    // only the block's size changes between calls.
    const auto padded = [&](int bytes) {
        auto copy = std::make_unique<juce::XmlElement>(*xml);
        copy->setAttribute("padding", juce::String::repeatedString("x", bytes));
        return blockOf(*copy);
    };

    Zembrik2Processor p;
    restore(p, padded(9 * 1024 * 1024));
    // Restored into a fresh processor first, so glide still at its default shows the 9 MiB block
    // was refused.
    EXPECT_FLOAT_EQ(plainValue(p, "glide"), plainDefault(p, "glide"));
    // The same processor then takes the 7 MiB block, which proves the limit lies between the two
    // sizes.
    restore(p, padded(7 * 1024 * 1024));
    EXPECT_FLOAT_EQ(plainValue(p, "glide"), 2.0f) << "large states below the limit are read";
}

// Hosted plug-ins are never reloaded from a state, so their states, however large, are not
// read: the parameter tree, the table keys, the selection and the rack's own settings come back.
TEST(StateRestore, HostedStatesOfAnySizeLeaveTheRestOfTheStateWhole)
{
    Zembrik2Processor donor;
    moveEveryParameter(donor);
    ASSERT_TRUE(donor.setOscWave(0, "factory:AH OO"));
    selectProgression(donor.parameters, donor.link, 6);
    // The rack's own settings are set alongside the parameters, to show they survive even when the
    // hosted states inside the rack are skipped.
    donor.rack.builtinOn[2] = false;
    donor.rack.engineGain = 0.5f;
    {
        // rackOrder is guarded by rackLock, so it is only written and read while holding the lock.
        std::scoped_lock hold(donor.rack.rackLock);
        donor.rack.rackOrder = {101, 102, 100};
    }
    auto expected = normalisedValues(donor);
    expected["source"] = 0.0f;

    // A hosted state of 7 MiB in JUCE's text form, for an instrument and an effect.
    const int stateBytes = 7 * 1024 * 1024;
    // The text form is the byte count, a dot, then about four characters per three bytes. For
    // example, 7340032 / 3 * 4 = 2446677 * 4 = 9786708 characters.
    const juce::String hostedState = juce::String(stateBytes) + "." + juce::String::repeatedString("A", stateBytes / 3 * 4);
    auto xml = xmlOf(savedState(donor));
    auto* rack = xml->getChildByName("RACK");
    // One copy goes under a layer's HOSTED element and one under an effect's PLUGIN element, so
    // both places a rack keeps a hosted state are covered.
    rack->createNewChildElement("LAYER")->createNewChildElement("HOSTED")->setAttribute("state", hostedState);
    rack->createNewChildElement("FX")->createNewChildElement("PLUGIN")->setAttribute("state", hostedState);
    const juce::MemoryBlock block = blockOf(*xml);
    // The whole block is larger than 14 MiB, well beyond the 9 MiB block refused above, so only
    // skipping the hosted states can let it restore.
    ASSERT_GT(block.getSize(), 2u * static_cast<size_t>(stateBytes));

    Zembrik2Processor p;
    restore(p, block);
    for (const auto& [id, value] : normalisedValues(p))
        EXPECT_NEAR(value, expected.at(id), 1.0e-6f) << id;
    EXPECT_EQ(p.oscTables.keys(), donor.oscTables.keys());
    EXPECT_EQ(p.link.selectedProgression.load(), 6);
    EXPECT_FALSE(p.rack.builtinOn[2]);
    EXPECT_FLOAT_EQ(p.rack.engineGain.load(), 0.5f);
    {
        std::scoped_lock hold(p.rack.rackLock);
        EXPECT_EQ(p.rack.rackOrder, (std::vector<int>{101, 102, 100}));
    }

    // The earlier layout's HOSTED element with a state as large.
    xml->deleteAllChildElementsWithTagName("RACK");
    xml->createNewChildElement("HOSTED")->setAttribute("state", hostedState);
    Zembrik2Processor q;
    // As in the test above, source starts at 1, so the restore must bring it back to 0 even though
    // the document lacks a RACK.
    setPlain(q, "source", 1.0f);
    restore(q, blockOf(*xml));
    for (const auto& [id, value] : normalisedValues(q))
        EXPECT_NEAR(value, expected.at(id), 1.0e-6f) << id;
    EXPECT_EQ(q.oscTables.keys(), donor.oscTables.keys());
}

// A document that says two things where it should say one, or a value the parameter cannot
// take as it stands: after the restore the next save writes exactly what plays.
TEST(StateRestore, WhatPlaysIsWhatTheNextSaveWrites)
{
    Zembrik2Processor donor;
    moveEveryParameter(donor);
    // Single-line text, so that withValue can edit attributes with plain string searches.
    const juce::String text = xmlOf(savedState(donor))->toString(juce::XmlElement::TextFormat().singleLine());
    // The text with the value of a parameter (as JUCE writes it: id, then value) changed.
    const auto withValue = [&text](const juce::String& id, const juce::String& replacement) {
        // Relies on JUCE writing id before value. The returned text keeps everything up to the
        // opening quote, inserts the replacement, then resumes at the closing quote. For example,
        // glide with "1.75junk" gives value="1.75junk".
        const juce::String start = "id=\"" + id + "\" value=\"";
        const int at = text.indexOf(start) + start.length();
        return text.substring(0, at) + replacement + text.substring(text.indexOfChar(at, '"'));
    };
    struct Mutation {
        const char* what;
        juce::String document;
        const char* id;
        float plays; // the plain value the parameter takes
    };
    const Mutation cases[] = {
        {"a value given twice", withValue("glide", "0.3\" value=\"2.5"), "glide", 0.3f},
        {"junk after a number", withValue("glide", "1.75junk"), "glide", 1.75f},
        {"a parameter given twice",
         withValue("detune", "30").replace("<RACK", "<PARAM id=\"detune\" value=\"70\"/><RACK"), "detune", 30.0f},
        {"a step between the steps of a choice", withValue("key", "3.7"), "key", 4.0f},
        {"a value beyond the range", withValue("glide", "1e30"), "glide", parameter(donor, "glide").getNormalisableRange().end},
        {"a table key given twice",
         text.replace("osc1Wave=\"", "osc1Wave=\"factory:AH OO\" osc1Wave=\""), "glide", plainValue(donor, "glide")},
    };
    for (const auto& c : cases) {
        // The case only tests the restore if JUCE's parser accepts the altered text, which is why
        // a null result fails the case.
        const auto xml = juce::parseXML(c.document);
        ASSERT_NE(xml, nullptr) << c.what;
        Zembrik2Processor p;
        restore(p, blockOf(*xml));
        EXPECT_FLOAT_EQ(plainValue(p, c.id), c.plays) << c.what;

        const auto saved = xmlOf(savedState(p));
        // For each parameter, the next save holds exactly one element with its id, with exactly
        // two attributes, whose value maps back to what is playing.
        for (const auto& [id, value] : normalisedValues(p)) {
            int children = 0;
            for (auto* child : saved->getChildIterator())
                children += child->getStringAttribute("id") == id ? 1 : 0;
            EXPECT_EQ(children, 1) << c.what << ": " << id;
            const auto* element = paramElement(*saved, id);
            ASSERT_NE(element, nullptr) << c.what << ": " << id;
            EXPECT_EQ(element->getNumAttributes(), 2) << c.what << ": " << id;
            EXPECT_NEAR(parameter(p, id).convertTo0to1(static_cast<float>(element->getDoubleAttribute("value"))), value, 1.0e-6f)
                << c.what << ": " << id << " saved as " << element->getStringAttribute("value");
        }

        // A second restore from that save must reproduce the same values and table keys, so the
        // repair is stable over repeated saves.
        Zembrik2Processor q;
        restore(q, savedState(p));
        auto heard = normalisedValues(p);
        for (const auto& [id, value] : normalisedValues(q))
            EXPECT_NEAR(value, heard.at(id), 1.0e-6f) << c.what << ": " << id;
        EXPECT_EQ(q.oscTables.keys(), p.oscTables.keys()) << c.what;
    }
    Zembrik2Processor p;
    // cases[5] is the document with osc1Wave given twice, with "factory:AH OO" as the first
    // occurrence.
    restore(p, blockOf(*juce::parseXML(cases[5].document)));
    EXPECT_EQ(p.oscTables.keys()[0], "factory:AH OO") << "the first of a repeated key is the one that plays";
}

// Children the instrument does not read, and whatever the children it reads hold, are dropped
// by a restore and by a preset load, so that no save writes them again; a child of another tag
// that holds a parameter's value is the one the parameter reads, and stays.
TEST(StateRestore, WhatTheInstrumentDoesNotReadIsNotSavedAgain)
{
    TempHome home;
    Zembrik2Processor donor;
    setPlain(donor, "glide", 2.0f);
    setPlain(donor, "detune", 33.0f);
    auto xml = xmlOf(savedState(donor));
    // Adds a child element inside a read parameter, which the restore must strip.
    paramElement(*xml, "glide")->createNewChildElement("inner")->setAttribute("a", 1);
    // A different tag that still carries detune's id, which the restore reads and keeps.
    paramElement(*xml, "detune")->setTagName("SETTING");
    // Before the rack, which stays last.
    auto rack = std::make_unique<juce::XmlElement>(*xml->getChildByName("RACK"));
    xml->deleteAllChildElementsWithTagName("RACK");
    xml->createNewChildElement("FOO")->createNewChildElement("deep");
    // An id no parameter has, so nothing reads it and the restore must drop it.
    xml->createNewChildElement("PARAM")->setAttribute("id", "retired");
    xml->addTextElement("text");
    // 3000 extra children, each of which a save must not write back.
    for (int i = 0; i < 3000; ++i)
        xml->createNewChildElement("a");
    xml->addChildElement(rack.release());
    const juce::String stored = xml->toString(juce::XmlElement::TextFormat().singleLine());

    // The same stored text goes in once as a host state and once as a preset file, so both paths
    // must drop the same things.
    const std::function<void(Zembrik2Processor&)> readers[] = {
        [&](Zembrik2Processor& p) { restore(p, zembrik::test::stateBlockOf(stored.toStdString())); },
        [&](Zembrik2Processor& p) {
            const juce::File file = presetFolder().getChildFile("Extra.zembrik");
            zembrik::test::writeBytes(file, stored.toStdString());
            juce::String error;
            // Loads the preset file written just above. error must come back empty for the load to
            // count.
            loadPreset(p.parameters, p.engine, p.oscTables, p.soundLoad, p.link, error, file);
            EXPECT_EQ(error, "");
        },
    };
    for (const auto& read : readers) {
        Zembrik2Processor p;
        read(p);
        EXPECT_FLOAT_EQ(plainValue(p, "glide"), 2.0f);
        EXPECT_FLOAT_EQ(plainValue(p, "detune"), 33.0f);

        const auto saved = xmlOf(savedState(p));
        const auto values = normalisedValues(p);
        int children = 0;
        // Apart from the rack, each child must carry a live parameter's id and hold no children of
        // its own.
        for (const auto* child : saved->getChildIterator()) {
            ++children;
            if (child->hasTagName("RACK"))
                continue;
            EXPECT_EQ(values.count(child->getStringAttribute("id")), 1u) << child->toString().toStdString();
            EXPECT_EQ(child->getNumChildElements(), 0) << child->toString().toStdString();
        }
        EXPECT_EQ(children, static_cast<int>(values.size()) + 1) << "one child per parameter, and the rack";
        ASSERT_NE(saved->getChildByAttribute("id", "detune"), nullptr);
        EXPECT_TRUE(saved->getChildByAttribute("id", "detune")->hasTagName("SETTING"));
    }
}

// Sets the wrapper type the next processor made on this thread takes, as a wrapper does.
struct WrapperTypeScope {
    // The static setting applies to the next processor created, which is why the scope is made
    // before the processor.
    explicit WrapperTypeScope(juce::AudioProcessor::WrapperType type) { juce::AudioProcessor::setTypeOfNextNewPlugin(type); }
    // Resets to undefined, so processors created after the scope ends are not taken for the
    // standalone program.
    ~WrapperTypeScope() { juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined); }
};

TEST(StateRestore, TheStandaloneProgramIgnoresRestores)
{
    Zembrik2Processor donor;
    moveEveryParameter(donor);
    selectProgression(donor.parameters, donor.link, 2);
    const juce::MemoryBlock state = savedState(donor);

    WrapperTypeScope standalone(juce::AudioProcessor::wrapperType_Standalone);
    Zembrik2Processor p;
    ASSERT_EQ(p.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    const auto before = normalisedValues(p);
    restore(p, state);
    EXPECT_EQ(normalisedValues(p), before);
    // A fresh processor selects no progression, -1, and the standalone program must not take the
    // donor's 2.
    EXPECT_EQ(p.link.selectedProgression.load(), -1);
}

// Keys in a state are only ever absolute paths of regular table files: anything else,
// including a pipe whose opening would block, gives the default table.
TEST(StateRestore, TableKeysGoThroughTheRegularFileRule)
{
    TempHome home;
    // A directory whose name ends in .wav, so the extension alone cannot pass the rule.
    home.make("folder.wav/");
    // A named pipe with owner-only access. Opening it to read would block until a writer appears.
    ASSERT_EQ(::mkfifo((home.path() / "pipe.wav").c_str(), 0600), 0);
    Zembrik2Processor donor;
    auto xml = xmlOf(savedState(donor));
    xml->setAttribute("osc1Wave", zembrik::test::pathText(home.path() / "pipe.wav"));
    xml->setAttribute("osc2Wave", zembrik::test::pathText(home.path() / "folder.wav"));
    xml->setAttribute("osc3Wave", "relative/table.wav");

    Zembrik2Processor p;
    // Slot 1 holds a non-default table beforehand, so seeing the default afterwards shows the
    // rejected key replaced it.
    ASSERT_TRUE(p.setOscWave(1, "factory:AH OO"));
    restore(p, blockOf(*xml));
    for (int o = 0; o < 3; ++o) {
        EXPECT_EQ(p.oscTables.keys()[static_cast<size_t>(o)], "factory:SHAPES") << o;
        // The key stored in the parameter tree must be the default too, so the next save does not
        // write the rejected path.
        EXPECT_EQ(p.parameters.state.getProperty("osc" + juce::String(o + 1) + "Wave").toString(), "factory:SHAPES") << o;
    }
}

// A host restoring from another thread: the parameters change at once, the tables follow on
// the message thread.
TEST(StateRestore, FromAnotherThreadTheTablesFollowOnTheMessageThread)
{
    Zembrik2Processor donor;
    setPlain(donor, "glide", 2.5f);
    ASSERT_TRUE(donor.setOscWave(0, "factory:AH OO"));
    const juce::MemoryBlock state = savedState(donor);

    Zembrik2Processor p;
    float glide = 0.0f;
    juce::String table;
    // The callback reads glide and slot 0's key before deliverPostedCalls runs the steps the
    // restore posted.
    restoreFromHostThread(p, state, [&] {
        glide = plainValue(p, "glide");
        table = p.oscTables.keys()[0];
    });
    EXPECT_FLOAT_EQ(glide, 2.5f);
    EXPECT_EQ(table, "factory:SHAPES") << "no table is built off the message thread";
    // Runs the posted steps, which build the table on this thread.
    deliverPostedCalls();
    EXPECT_EQ(p.oscTables.keys()[0], "factory:AH OO");
}

TEST(StateRestore, PostedStepsDoNothingOnceTheProcessorIsGone)
{
    Zembrik2Processor donor;
    ASSERT_TRUE(donor.setOscWave(0, "factory:AH OO"));
    const juce::MemoryBlock state = savedState(donor);

    auto p = std::make_unique<Zembrik2Processor>();
    // Observes the processor's alive flag without keeping it alive. Only the posted calls' own
    // shared copies can keep it.
    std::weak_ptr<std::atomic<bool>> token = p->alive;
    bool held = false;
    bool aliveAfterwards = true;
    restoreFromHostThread(*p, state, [&] {
        // Destroys the processor before its posted steps run, so they find the flag cleared.
        p.reset(); // gone before the message thread runs what the restore posted
        const auto posted = token.lock();
        held = posted != nullptr;
        // The flag object still exists, held by the posted calls, but reads false once the
        // processor is gone.
        aliveAfterwards = posted != nullptr && posted->load();
    });
    EXPECT_TRUE(held) << "the posted calls hold the token";
    EXPECT_FALSE(aliveAfterwards);
    deliverPostedCalls();
    // After the posted calls run, they release their copies, and no owner of the flag is left.
    EXPECT_TRUE(token.expired()) << "the posted calls ran and let go of the token";
}

} // namespace
