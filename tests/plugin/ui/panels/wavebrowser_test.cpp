// The wavetable browser without a screen, over a temporary home: banks and rows from the
// library, the search, the keys, choosing a table, and the player's own folders.
#include "plugin/wavetables/wavetable_fixtures.h"

#include "processor/Zembrik2Processor.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/JuceCompat.h"
#include "ui/kit/Settings.h"
#include "ui/panels/WaveBrowser.h"
#include "wavetables/WavetableLibrary.h"

#include <gtest/gtest.h>

namespace {

using zembrik2ui::WaveBrowser;
namespace fs = std::filesystem;

juce::MouseEvent mouseAt(juce::Component& component, juce::Point<int> position)
{
    const auto p = position.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component,
            now, p, now, 1, false};
}

juce::String storedFolders()
{
    return zembrik2ui::openSettings()->getValue(zembrik2ui::wavetableFoldersKey);
}

class Browser : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTable("Music/Zembrik/Wavetables/Mine/My Saw.wav");
        writeTable("Music/Zembrik/Wavetables/Mine/bright.wav");
        extra = home.make("Synth Stuff/Tables/");
        writeTable("Synth Stuff/Tables/Grit.wav");
        browser.setBounds(0, 0, 980, 770);
    }

    juce::String writeTable(const std::string& rel)
    {
        const fs::path path = home.make(rel);
        const auto bytes = zembrik::test::floatWav({zembrik::test::sineFrame(2, 0.5f)});
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return zembrik::test::pathText(path);
    }

    std::vector<juce::String> rowNames() const
    {
        std::vector<juce::String> names;
        for (const auto& r : browser.rows)
            names.push_back(r.name);
        return names;
    }

    void type(const juce::String& text)
    {
        browser.search.setText(text, false);
        browser.textEditorTextChanged(browser.search);
    }

    zembrik::test::TempHome home;
    fs::path extra;
    zembrik2::Zembrik2Processor processor;
    WaveBrowser browser{processor};
};

TEST_F(Browser, OpensOnTheBankOfTheCurrentTable)
{
    browser.setVisible(false);
    browser.open(1);
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.oscillator, 1);
    ASSERT_GE(browser.banks.size(), 3);
    EXPECT_EQ(browser.banks[0], "ALL");
    EXPECT_TRUE(browser.banks.contains("YOUR TABLES"));
    EXPECT_FALSE(browser.banks.contains("ON THIS COMPUTER")); // no folder added yet

    // Oscillator 2 starts on the factory SHAPES table: its bank is chosen, its row selected.
    const auto entries = zembrik2::wt::WavetableLibrary::instance().entries();
    const auto shapes = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.key == "factory:SHAPES"; });
    ASSERT_NE(shapes, entries.end());
    EXPECT_EQ(browser.banks[browser.bank], shapes->group);
    for (const auto& row : browser.rows)
        EXPECT_EQ(row.group, shapes->group);
    const int selected = browser.tableList.getSelectedRow();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(browser.rows[static_cast<size_t>(selected)].key, "factory:SHAPES");
    EXPECT_EQ(browser.tableList.getNumSelectedRows(), 1);

    // Bank rows are chosen by a click; a click below the add-folder row does nothing.
    const int yours = browser.banks.indexOf("YOUR TABLES");
    browser.bankList.mouseUp(mouseAt(browser.bankList, {30, 24 * yours + 12}));
    EXPECT_EQ(browser.bank, yours);
    EXPECT_EQ(rowNames(), (std::vector<juce::String>{"bright", "My Saw"}));
    EXPECT_EQ(browser.tableList.getSelectedRow(), -1);
    browser.bankList.mouseUp(mouseAt(browser.bankList, {30, 24 * (browser.banks.size() + 1) + 5}));
    EXPECT_EQ(browser.bank, yours);

    browser.bankList.mouseUp(mouseAt(browser.bankList, {30, 5}));
    EXPECT_EQ(browser.bank, 0);
    EXPECT_EQ(browser.rows.size(), entries.size());
}

// The search looks at name, folder and group without regard to case, in every bank.
TEST_F(Browser, SearchIgnoresCase)
{
    browser.open(0);
    browser.bank = 0;
    type("  saw ");
    ASSERT_FALSE(browser.rows.empty());
    bool foundMine = false;
    for (const auto& row : browser.rows) {
        EXPECT_TRUE(row.name.containsIgnoreCase("saw") || row.folder.containsIgnoreCase("saw")
                    || row.group.containsIgnoreCase("saw"))
            << row.name;
        foundMine |= row.name == "My Saw";
    }
    EXPECT_TRUE(foundMine);

    type("your tables");
    EXPECT_EQ(rowNames(), (std::vector<juce::String>{"bright", "My Saw"}));

    type("no table is called this");
    EXPECT_TRUE(browser.rows.empty());
    EXPECT_EQ(browser.getNumRows(), 0);
    EXPECT_EQ(browser.titleText(), "WAVETABLE FOR OSC 1  -  0 TABLES");
    type("my saw");
    EXPECT_EQ(browser.titleText(), "WAVETABLE FOR OSC 1  -  1 TABLE");
}

// A user table's small print: group and folder under "ALL", the folder alone in its bank.
TEST_F(Browser, RowDetailDependsOnTheBank)
{
    browser.open(0);
    browser.bank = 0;
    type("my saw");
    ASSERT_EQ(browser.rows.size(), 1u);
    const auto& entry = browser.rows[0];
    ASSERT_TRUE(entry.folder.isNotEmpty());
    EXPECT_EQ(browser.detailText(entry), "YOUR TABLES  " + entry.folder);
    browser.bank = browser.banks.indexOf("YOUR TABLES");
    EXPECT_EQ(browser.detailText(entry), entry.folder);
}

TEST_F(Browser, EscapeAloneCloses)
{
    int closes = 0;
    browser.onClose = [&closes] { ++closes; };
    EXPECT_FALSE(browser.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE(browser.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE(browser.keyPressed(juce::KeyPress('a')));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(browser.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(closes, 1);
}

// A click on a row installs that table into the browser's oscillator and no other.
TEST_F(Browser, ChoosingARowInstallsTheTable)
{
    int clicks = 0;
    browser.onRowClicked = [&clicks] { ++clicks; };
    browser.open(2);
    browser.bank = browser.banks.indexOf("YOUR TABLES");
    browser.refreshRows();
    ASSERT_EQ(browser.rows.size(), 2u);
    const auto key = browser.rows[1].key;

    browser.listBoxItemClicked(1, mouseAt(browser.tableList, {20, 33}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(processor.oscTables.keys()[2], key);
    EXPECT_EQ(processor.oscTables.keys()[0], "factory:SHAPES");
    EXPECT_EQ(processor.oscTables.keys()[1], "factory:SHAPES");
    const auto installed = processor.oscTables.table(2);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->key, key);

    // Rows outside the list do nothing.
    browser.listBoxItemClicked(7, mouseAt(browser.tableList, {20, 33}));
    EXPECT_EQ(clicks, 1);
}

// A table that cannot be read leaves the oscillator as it was and says so.
TEST_F(Browser, UnreadableTableIsReported)
{
    const fs::path broken = home.make("Music/Zembrik/Wavetables/broken.wav");
    std::ofstream(broken) << "not a wave file";
    browser.open(0);
    browser.bank = 0;
    type("broken");
    ASSERT_EQ(browser.rows.size(), 1u);

    juce::StringArray warnings;
    browser.showWarning = [&warnings](const juce::String& title, const juce::String& text) { warnings.add(title + ": " + text); };
    browser.listBoxItemClicked(0, mouseAt(browser.tableList, {20, 10}));
    EXPECT_EQ(processor.oscTables.keys()[0], "factory:SHAPES");
    EXPECT_EQ(warnings, juce::StringArray("broken: Zembrik could not read this table."));
}

// A folder added twice is stored once and rescanned; its tables join the list.
TEST_F(Browser, AddedFolderIsStoredOnceAndListed)
{
    browser.open(0);
    const juce::File folder(zembrik::test::pathText(extra));
    browser.addFolder(folder);
    browser.addFolder(folder);
    EXPECT_EQ(storedFolders(), folder.getFullPathName());
    EXPECT_TRUE(browser.banks.contains("ON THIS COMPUTER"));
    EXPECT_EQ(browser.bank, 0); // no bank is named like the folder
    type("grit");
    ASSERT_EQ(browser.rows.size(), 1u);
    EXPECT_EQ(browser.rows[0].group, "ON THIS COMPUTER");

    // A cancelled dialog or a file instead of a folder changes nothing.
    browser.addFolder(juce::File());
    browser.addFolder(folder.getChildFile("Grit.wav"));
    EXPECT_EQ(storedFolders(), folder.getFullPathName());
}

// Folders stored in the settings that vanished are skipped (and kept in the setting); a
// folder stored twice is scanned once.
TEST_F(Browser, StoredFoldersThatVanishedAreSkipped)
{
    const auto path = juce::File(zembrik::test::pathText(extra)).getFullPathName();
    const auto gone = path + "-gone";
    const auto stored = gone + "|" + path + "|" + path;
    zembrik2ui::saveSetting(zembrik2ui::wavetableFoldersKey, stored);

    browser.open(0);
    browser.bank = 0;
    type("grit");
    EXPECT_EQ(browser.rows.size(), 1u);
    EXPECT_EQ(storedFolders(), stored);
}

// The browser paints its title, banks and rows without a screen.
TEST_F(Browser, Paints)
{
    browser.open(0);
    juce::Image image(juce::Image::ARGB, 980, 770, true);
    juce::Graphics g(image);
    browser.paintEntireComponent(g, false);
    EXPECT_EQ(image.getPixelAt(500, 760), juce::Colour(0xfffafaf7));
    // The chosen bank's row is dark.
    const int chosenY = browser.bankList.getY() + 24 * browser.bank + 12;
    EXPECT_EQ(image.getPixelAt(browser.bankList.getX() + 5, chosenY), juce::Colour(0xff121212));
}

// At the browser's only size, over the screen, the title sits beside the search field and
// the close mark, never under them, with room for a title of a thousand tables.
TEST_F(Browser, TitleStaysClearOfTheSearchFieldAndTheCloseMark)
{
    browser.setBounds(zembrik2ui::layout::screen.toNearestInt());
    const auto title = browser.titleArea();
    EXPECT_FALSE(title.intersects(browser.search.getBounds()));
    EXPECT_FALSE(title.intersects(browser.closeMarkArea()));
    EXPECT_GE(browser.search.getWidth(), 150) << "room to type a search";

    const auto font = zembrik2ui::monoFont(10.0f, 2).withExtraKerningFactor(0.12f);
    EXPECT_LE(zembrik2ui::compat::stringWidth(font, "WAVETABLE FOR OSC 3  -  1000 TABLES"), (float) title.getWidth());
}

} // namespace
