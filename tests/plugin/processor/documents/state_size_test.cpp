// The bounds of a stored parameter tree: the largest state or preset a restore accepts,
// restored and saved again, reads back equal, also when the stored tree lacks what a restore
// or a save adds to it (parameters, table keys, the rack, the selected progression, a preset's
// name) or writes its numbers shorter than the next save does.
#include "plugin/processor/documents/state_fixture.h"
#include "plugin/wavetables/wavetable_fixtures.h"

#include "processor/chords/Progressions.h"
#include "processor/documents/DocumentGuard.h"
#include "processor/documents/StoredDocument.h"
#include "processor/documents/UserPresets.h"

#include <functional>
#include <string>

namespace {

using namespace zembrik2;
using namespace zembrik2::test;
using zembrik::test::TempHome;

const juce::Identifier paddingProperty{"pad"};

// The text of a saved state's parameter tree, edited, with a padding attribute on the root
// whose value is `$`.
std::string shapeOf(const juce::XmlElement& tree, const std::function<void(juce::XmlElement&)>& edit)
{
    juce::XmlElement edited(tree);
    if (edit)
        edit(edited);
    edited.setAttribute(paddingProperty, "$");
    return edited.toString(juce::XmlElement::TextFormat().singleLine()).toStdString();
}

// The shape with its padding made the most a restore accepts: `piece` repeated, as many as a
// restore accepts, searched from `least`, which it accepts.
std::string largestAccepted(const std::string& shape, char piece, size_t least)
{
    const size_t at = shape.find("\"$\"");
    const auto padded = [&](size_t pieces) {
        return shape.substr(0, at) + "'" + std::string(pieces, piece) + "'" + shape.substr(at + 3);
    };
    const auto accepted = [](const std::string& text) { return parseStoredTree(text.data(), text.size()) != nullptr; };
    EXPECT_TRUE(accepted(padded(least)));
    size_t most = least, refused = static_cast<size_t>(maxDocumentBytes) + 1;
    while (refused - most > 1) {
        const size_t middle = (most + refused) / 2;
        (accepted(padded(middle)) ? most : refused) = middle;
    }
    return padded(most);
}

// What a restore or a preset load brings back, to compare a tree restored twice.
struct Restored {
    std::map<juce::String, float> values;
    std::array<juce::String, 3> tableKeys;
    juce::String padding;

    explicit Restored(Zembrik2Processor& p)
        : values(normalisedValues(p)), tableKeys(p.oscTables.keys()),
          padding(p.parameters.state.getProperty(paddingProperty).toString())
    {
    }
};

void expectEqual(const Restored& again, const Restored& first, const char* what)
{
    EXPECT_EQ(again.padding.length(), first.padding.length()) << what;
    EXPECT_TRUE(again.padding == first.padding) << what;
    EXPECT_EQ(again.tableKeys, first.tableKeys) << what;
    for (const auto& [id, value] : first.values)
        EXPECT_NEAR(again.values.at(id), value, 1.0e-6f) << what << ": " << id;
}

// A saved state as it is, and one that lacks what a restore or a save adds or writes longer
// (parameters, table keys, the rack, the progression, a preset's name, numbers written short),
// each padded as far as a restore accepts (in size, or in the work of reading entities): it
// restores, saves as a state and as a preset (under a long name, with a progression
// selected), and each save reads back equal.
TEST(StoredTreeSize, TheLargestTreeAcceptedSavesAndReadsBackEqual)
{
    TempHome home;
    Zembrik2Processor donor;
    moveEveryParameter(donor);
    ASSERT_TRUE(donor.setOscWave(0, "factory:AH OO"));
    selectProgression(donor.parameters, donor.link, 2);
    const auto tree = xmlOf(savedState(donor));
    const int lastProgression = static_cast<int>(buildProgressions().size()) - 1;
    // A long preset name a file name here holds, each character written in ten bytes.
    const juce::String longName = juce::String::repeatedString(juce::String::charToString(0x10FFFF), 50);

    const auto numbersWrittenShort = [](juce::XmlElement& xml) {
        for (auto* child : xml.getChildWithTagNameIterator("PARAM"))
            child->setAttribute("value", "0.1");
    };
    const auto lackingAll = [](juce::XmlElement& xml) {
        for (auto* child = xml.getFirstChildElement(); child != nullptr;) {
            auto* next = child->getNextElement();
            if (child->getStringAttribute("id") != "glide")
                xml.removeChildElement(child, true);
            child = next;
        }
        paramElement(xml, "glide")->setAttribute("value", "0.1");
        for (const char* name : {"osc1Wave", "osc2Wave", "osc3Wave", "progression"})
            xml.removeAttribute(name);
    };
    struct Case {
        const char* what;
        std::function<void(juce::XmlElement&)> edit;
        char piece; // 'x' meets the size bound, '"' (an entity when written) the work bound
        size_t least;
    };
    const size_t nearTheSizeBound = static_cast<size_t>(maxDocumentBytes) - 65536;
    const Case cases[] = {
        {"a saved state, as large as it may be", {}, 'x', nearTheSizeBound},
        {"a saved state lacking what a save adds, as large as it may be", lackingAll, 'x', nearTheSizeBound},
        {"a saved state with its numbers written shorter than a save writes them", numbersWrittenShort, 'x',
         nearTheSizeBound},
        {"a saved state whose value takes the most work to read", {}, '"', 0},
    };
    for (const auto& c : cases) {
        const std::string largest = largestAccepted(shapeOf(*tree, c.edit), c.piece, c.least);

        Zembrik2Processor p;
        restore(p, zembrik::test::stateBlockOf(largest));
        const Restored first(p);
        ASSERT_GT(first.padding.length(), 10000) << c.what << ": the restore took the document";

        const juce::MemoryBlock state = savedState(p);
        Zembrik2Processor q;
        restore(q, state);
        expectEqual(Restored(q), first, c.what);

        // The same tree as a preset: loaded with a progression selected, saved under a long name.
        const juce::File file = presetFolder().getChildFile("Largest.zembrik");
        zembrik::test::writeBytes(file, largest);
        Zembrik2Processor r;
        selectProgression(r.parameters, r.link, lastProgression);
        juce::String error;
        loadPreset(r.parameters, r.engine, r.oscTables, r.soundLoad, r.link, error, file);
        ASSERT_EQ(error, "") << c.what;
        savePreset(r.parameters, r.soundLoad, error, longName);
        ASSERT_EQ(error, "") << c.what;
        const juce::File saved = presetFolder().getChildFile(longName + presetExtension);
        Zembrik2Processor s;
        loadPreset(s.parameters, s.engine, s.oscTables, s.soundLoad, s.link, error, saved);
        EXPECT_EQ(error, "") << c.what;
        expectEqual(Restored(s), Restored(r), c.what);
        EXPECT_TRUE(saved.deleteFile());
    }
}

} // namespace
