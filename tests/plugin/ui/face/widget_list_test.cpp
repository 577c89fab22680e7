// Popup lists: balanced columns that never split a section, the list look's sizes and
// colours, and the answer of a shown list reaching its component (or not, once it is gone).
#include "ui/kit/JuceCompat.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"
#include "ui/face/ColumnSplit.h"
#include "ui/face/ListLook.h"
#include "ui/face/ListPicker.h"
#include "ui/face/ShowList.h"
#include "plugin/ui/face/widget_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

namespace {

using namespace zembrik2ui::face;
using namespace widget_test;

// The height an item adds to a column: 30 for a header, 12 for a separator, otherwise the look's
// item height with its fraction dropped by the int cast (28.5 becomes 28).
int truncatedHeight(const juce::PopupMenu::Item& item, const ListStyle& style)
{
    return item.isSectionHeader ? 30 : item.isSeparator ? 12 : (int) listItemHeight(style);
}

// Columns as read back from a menu that has been split: entries and summed heights per column, and
// whether any column starts inside a section.
struct Split {
    std::vector<int> itemsPerColumn;
    std::vector<long> heights;
    bool cutsASection = false;
};

// Reads columns back from the break flags: it starts with one empty column and opens a new one on
// the item after any item with shouldBreakAfter set, so a break flag on the last item adds no
// column.
Split columnsOf(juce::PopupMenu& menu, const ListStyle& style)
{
    // One column of zero entries and zero height, so the first item already has a column to land
    // in.
    Split split{{0}, {0}};
    // First pass: a plain list without headers has no sections, so no column can cut one.
    bool hasHeaders = false;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        hasHeaders = hasHeaders || it.getItem().isSectionHeader;

    // The break is held until the next item arrives, which makes a trailing flag harmless.
    bool breakPending = false;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto& item = it.getItem();
        if (breakPending) {
            split.itemsPerColumn.push_back(0);
            split.heights.push_back(0);
            // A column that opens on anything but a header has split a section, but only when the
            // menu has headers at all.
            split.cutsASection = split.cutsASection || (hasHeaders && ! item.isSectionHeader);
        }
        ++split.itemsPerColumn.back();
        split.heights.back() += truncatedHeight(item, style);
        breakPending = item.shouldBreakAfter;
    }
    return split;
}

// The shortest tallest column over every way of cutting the blocks into `columns` runs.
long bestTallest(const std::vector<long>& blocks, int columns, size_t from = 0)
{
    // Height of every block from `from` on, which is the whole answer when one column is left.
    long rest = 0;
    for (size_t i = from; i < blocks.size(); ++i)
        rest += blocks[i];
    if (columns == 1)
        return rest;
    // Tries each length for the first column and recurses on the rest, keeping the smallest
    // tallest column found.
    long best = LONG_MAX;
    long first = 0;
    // Leaves at least `columns - 1` blocks for the remaining columns, so no column is empty; with
    // blocks {3, 5, 2} and 2 columns it tries {3 | 5, 2} giving 7 and {3, 5 | 2} giving 8, and
    // returns 7.
    for (size_t end = from + 1; blocks.size() - end >= (size_t) columns - 1; ++end) {
        first += blocks[end - 1];
        best = std::min(best, std::max(first, bestTallest(blocks, columns - 1, end)));
    }
    return best;
}

// The pieces a column split may not break: with headers, each section (header, items and any
// separators) is one block; without headers, each item is its own block.
std::vector<long> blockHeights(juce::PopupMenu& menu, const ListStyle& style)
{
    bool hasHeaders = false;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        hasHeaders = hasHeaders || it.getItem().isSectionHeader;
    std::vector<long> blocks;
    bool first = true;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto& item = it.getItem();
        // The first item always opens a block, so items before the first header still form one.
        if (first || ! hasHeaders || item.isSectionHeader)
            blocks.push_back(0);
        blocks.back() += truncatedHeight(item, style);
        first = false;
    }
    return blocks;
}

// Builds sections named "Section 0", "Section 1", ..., with item ids running on from 1 across
// sections; with separators, one follows each section's first item, so separators sit inside
// sections and the block heights mix 12s in.
juce::PopupMenu sections(const std::vector<int>& sizes, bool withSeparators = false)
{
    juce::PopupMenu menu;
    int id = 1;
    for (size_t s = 0; s < sizes.size(); ++s) {
        menu.addSectionHeader("Section " + juce::String((int) s));
        for (int i = 0; i < sizes[s]; ++i) {
            menu.addItem(id, "Item " + juce::String(id));
            ++id;
            if (withSeparators && i == 0)
                menu.addSeparator();
        }
    }
    return menu;
}

// A list without headers, ids and texts 1 to count, so every item is a block of its own.
juce::PopupMenu plainItems(int count)
{
    juce::PopupMenu menu;
    for (int i = 1; i <= count; ++i)
        menu.addItem(i, juce::String(i));
    return menu;
}

// Entries counted per column include headers: sections of 5 and 1 make blocks of 6 and 2 entries,
// and two sections allow only two columns even when four are allowed.
TEST(ColumnSplit, BalancesPlainListsAndKeepsSectionsWhole)
{
    struct Case {
        const char* name;
        juce::PopupMenu menu;
        ListStyle style;
        std::vector<int> expectedItemsPerColumn;
    };
    std::vector<Case> cases;
    // The fourth style field is the column count, as the next test passes its column count there.
    cases.push_back({"30 items, 3 columns", plainItems(30), {0, 10, 1, 3, false, 0}, {10, 10, 10}});
    cases.push_back({"sections of 5 and 1, 2 columns", sections({5, 1}), {0, 10, 1, 2, false, 0}, {6, 2}});
    cases.push_back({"2 sections, 4 columns allowed", sections({3, 3}), {1, 10.5f, 1.3f, 4, false, 0}, {4, 4}});
    cases.push_back({"the key list", plainItems(12), {0, 16, 1, 4, false, 0}, {3, 3, 3, 3}});
    cases.push_back({"size 15 items, 28.5 high", plainItems(9), {0, 15, 1, 3, false, 0}, {3, 3, 3}});
    cases.push_back({"one column", plainItems(8), {1, 10.5f, 1.3f, 1, false, 0}, {8}});

    // splitIntoColumns marks breaks on the menu in place; columnsOf reads those marks back.
    for (auto& c : cases) {
        splitIntoColumns(c.menu, c.style);
        EXPECT_EQ(columnsOf(c.menu, c.style).itemsPerColumn, c.expectedItemsPerColumn) << c.name;
    }
}

TEST(ColumnSplit, TallestColumnIsTheShortestPossibleWithoutCuttingASection)
{
    struct Case {
        std::vector<int> sectionSizes;
        bool separators;
        int columns;
    };
    // Uneven, equal and single huge sections, some with separators inside, so the best cut is not
    // just an even count of entries.
    const std::vector<Case> cases{
        {{3, 7, 2, 5, 1, 4}, false, 3}, {{10, 1, 1, 1, 9}, true, 2}, {{4, 4, 4, 4, 4}, false, 3},
        {{1, 12, 2}, true, 3},          {{2, 3, 2, 3, 2, 3, 2}, false, 4},
    };
    for (const auto& c : cases) {
        const ListStyle style{1, 10.5f, 1.3f, c.columns, false, 0};
        auto menu = sections(c.sectionSizes, c.separators);
        // Blocks are measured from the same menu and style, so heights compare one to one.
        const auto blocks = blockHeights(menu, style);
        splitIntoColumns(menu, style);
        const auto split = columnsOf(menu, style);
        // Sections stay whole, so there are never more columns than blocks; three sections asked
        // for four columns give three.
        const int expectedColumns = std::min(c.columns, (int) blocks.size());
        EXPECT_EQ((int) split.heights.size(), expectedColumns);
        EXPECT_FALSE(split.cutsASection);
        // The split must match the brute-force optimum, not just some balanced split.
        EXPECT_EQ(*std::max_element(split.heights.begin(), split.heights.end()),
                  bestTallest(blocks, expectedColumns));
    }
}

TEST(ListLook, SizesItemsNumbersBadgesAndSectionHeaders)
{
    // The two looks differ only in the fifth and sixth fields, so the width difference below comes
    // from those alone.
    const ListLook plain({0, 15, 1.02f, 1, false, 0});
    const ListLook numberedWithBadge({0, 15, 1.02f, 1, true, 48});
    const auto a = plain.itemSize("Autumn Leaves", false);
    const auto b = numberedWithBadge.itemSize("Autumn Leaves", false);
    // The numbered look with a badge field of 48 must be 24 + 48 + 18 = 90 pixels wider, within
    // one pixel.
    EXPECT_NEAR(b.x - a.x, 24 + 48 + 18, 1);
    EXPECT_EQ(a.y, 28);
    EXPECT_EQ(ListLook({1, 10.5f, 1.3f, 1, false, 0}).itemSize("x", false).y, 25);
    // An empty text with the second argument true answers 40 by 12, the same 12 that
    // truncatedHeight counts for separators.
    EXPECT_EQ(plain.itemSize({}, true), juce::Point<int>(40, 12));

    // JUCE grows what the look answers for a header by half its height and a quarter of its
    // width; what it ends with is the header's own size, at most one pixel wider.
    for (const auto* name : {"Factory", "Sounds", "User presets", "A", "A much longer section name"}) {
        const auto wanted = ListLook::sectionHeaderSize(name);
        const auto asked = ListLook::sizeBeforeHeaderGrowth(wanted);
        EXPECT_EQ(wanted.y, 30);
        // Integer halving: an asked height of 20 grows by 10 to exactly 30.
        EXPECT_EQ(asked.y + asked.y / 2, 30) << name;
        // A quarter of the width is also rounded down, so an exact inverse is not always possible
        // and one extra pixel is allowed.
        EXPECT_GE(asked.x + asked.x / 4, wanted.x) << name;
        EXPECT_LE(asked.x + asked.x / 4, wanted.x + 1) << name;
    }
}

TEST(ListLook, CardFollowsTheThemeAndTheTickedItemGetsTheRedDot)
{
    ListLook look({1, 10.5f, 1.3f, 1, false, 0});
    const juce::PopupMenu::Options options;
    for (const bool night : {false, true}) {
        // The night flag is global, so it is put back to day after the loop for the tests that
        // follow.
        zembrik2ui::setNightFlag(night);
        juce::Image image(juce::Image::ARGB, 200, 120, true);
        juce::Graphics g(image);
        look.drawPopupMenuBackgroundWithOptions(g, 200, 120, options);
        const auto middle = image.getPixelAt(100, 60);
        EXPECT_TRUE(closeTo(middle, night ? juce::Colour(0xff282829) : juce::Colour(0xfff1f1f2), 4))
            << middle.toDisplayString(true).toStdString();
        // A corner pixel stays transparent, so the card does not fill the whole image.
        EXPECT_EQ(image.getPixelAt(4, 4).getAlpha(), 0) << "outside the card and its shadow";
    }
    zembrik2ui::setNightFlag(false);

    juce::PopupMenu::Item ticked("C");
    ticked.itemID = 1;
    ticked.isTicked = true;
    juce::PopupMenu::Item plain("D");
    plain.itemID = 2;
    for (const auto* item : {&ticked, &plain}) {
        juce::Image image(juce::Image::ARGB, 200, 28, true);
        juce::Graphics g(image);
        look.drawPopupMenuItemWithOptions(g, {0, 0, 200, 28}, false, *item, options);
        const auto marker = image.getPixelAt(29, 14);   // left + 5, middle
        if (item->isTicked)
            EXPECT_TRUE(closeTo(marker, juce::Colour(0xffe24a46), 8));
        else
            EXPECT_LT(marker.getAlpha(), 0x40);
    }
}

// The current index and item count given to the picker, and the indices the left and the right
// arrow must choose.
struct PickerCase {
    int current;
    int count;
    int left, right;
};

TEST(ListPicker, ArrowsStepAroundTheList)
{
    // 0 of 5 wraps left to 4; with no current item (-1) left goes to the last and right to the
    // first; 4 of 5 wraps right to 0; a single item answers 0 both ways.
    const std::vector<PickerCase> cases{{0, 5, 4, 1}, {-1, 5, 4, 0}, {4, 5, 3, 0}, {2, 1, 0, 0}};
    for (const auto& c : cases) {
        ListPicker picker;
        // Bounds and areas are in the same grid coordinates, so the left arrow starts exactly at
        // the picker's left edge.
        picker.setBounds(240, 9, 480, 25);
        picker.prevArea = {240, 9, 25, 25};
        picker.nextArea = {690, 9, 25, 25};
        picker.nameArea = {268, 9, 400, 25};
        std::vector<int> chosen;
        picker.currentIndex = [&] { return c.current; };
        picker.itemCount = [&] { return c.count; };
        picker.onChoose = [&](int i) { chosen.push_back(i); };

        // Local x 10 is grid x 250, inside the left arrow.
        picker.mouseDown(mouseAt(picker, {10, 12}));
        EXPECT_EQ(picker.pressedArrow, -1);
        // Releasing clears the held arrow back to 0.
        picker.mouseUp(mouseAt(picker, {10, 12}));
        EXPECT_EQ(picker.pressedArrow, 0);
        picker.mouseDown(mouseAt(picker, {460, 12}));   // grid x 700: the right arrow
        EXPECT_EQ(picker.pressedArrow, 1);
        // Both choices are recorded before any release of the right arrow, so a choice is made on
        // the press.
        EXPECT_EQ(chosen, (std::vector<int>{c.left, c.right})) << c.current << " of " << c.count;
    }
}

TEST(ListPicker, WithoutItemsNothingIsChosenButTheArrowStillShowsPressed)
{
    ListPicker picker;
    picker.setBounds(240, 9, 480, 25);
    picker.prevArea = {240, 9, 25, 25};
    int calls = 0;
    picker.onChoose = [&](int) { ++calls; };
    picker.currentIndex = [] { return 0; };
    // Pressing before itemCount is set still marks the left arrow as held.
    picker.mouseDown(mouseAt(picker, {10, 12}));
    EXPECT_EQ(picker.pressedArrow, -1);
    picker.itemCount = [] { return 0; };
    picker.mouseDown(mouseAt(picker, {10, 12}));
    // Neither the press without a count nor the press with a count of zero chooses anything.
    EXPECT_EQ(calls, 0);
}

TEST(ListPicker, NameShrinksUntilItFitsButNotBelowSix)
{
    ListPicker picker;
    picker.nameArea = {0, 0, 120, 25};
    // A name that fits keeps the full size of 10.5.
    EXPECT_EQ(picker.fittedNameSize("Short"), 10.5f);

    const juce::String longName = "Slowly Drifting Choir Pad";
    const float size = picker.fittedNameSize(longName);
    EXPECT_LT(size, 10.5f);
    EXPECT_GT(size, 6.0f);
    const auto width = [&](float s) {
        return zembrik2ui::compat::stringWidth(zembrik2ui::labelFont(true, s, 1.3f), longName);
    };
    // The fitted size fits within 116 pixels while half a point more does not, so shrinking stops
    // within half a point of the largest size that fits.
    EXPECT_LE(width(size), 116.0f);
    EXPECT_GT(width(size + 0.5f), 116.0f);

    // Four copies do not fit even at the floor, so the answer is clamped to 6.
    EXPECT_EQ(picker.fittedNameSize(longName + longName + longName + longName), 6.0f);
}

TEST(ListPicker, ListHasSectionsBadgesAndTicksTheCurrentItemUnlessAPresetIsShown)
{
    ListPicker picker;
    juce::String preset;
    picker.currentIndex = [] { return 2; };
    picker.itemCount = [] { return 4; };
    picker.itemName = [](int i) { return "Sound " + juce::String(i); };
    picker.sectionName = [](int i) { return i < 2 ? juce::String("Keys") : juce::String("Pads"); };
    picker.itemBadge = [](int i) { return i == 3 ? juce::String("NEW") : juce::String(); };
    picker.displayText = [&] { return preset; };
    picker.addExtraItems = [](juce::PopupMenu& m) { m.addItem(ListPicker::firstExtraId, "Save preset..."); };

    const auto describe = [&] {
        juce::StringArray lines;
        // The menu is built again on each call, so the change of display text below shows in the
        // second description.
        auto menu = picker.listMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const auto& item = it.getItem();
            // A header is shown in brackets; an item as its id and text, then " *" when ticked and
            // a badge in square brackets.
            lines.add(item.isSectionHeader ? "(" + item.text + ")"
                                           : juce::String(item.itemID) + " " + item.text + (item.isTicked ? " *" : "")
                                                 + (item.shortcutKeyDescription.isNotEmpty()
                                                        ? " [" + item.shortcutKeyDescription + "]"
                                                        : juce::String()));
        }
        return lines.joinIntoString(", ");
    };
    // Item ids are index + 1, a header appears where the section name changes, the badge travels
    // as the shortcut text, the current index 2 ticks id 3, and the extra item keeps firstExtraId.
    EXPECT_EQ(describe(), "(Keys), 1 Sound 0, 2 Sound 1, (Pads), 3 Sound 2 *, 4 Sound 3 [NEW], 10000 Save preset...");
    preset = "My Pad";
    // With a preset name shown, no item is ticked.
    EXPECT_EQ(describe(), "(Keys), 1 Sound 0, 2 Sound 1, (Pads), 3 Sound 2, 4 Sound 3 [NEW], 10000 Save preset...");
}

TEST(ListPicker, PaintsAHeldArrowLitAndTheShownName)
{
    juce::Component face;
    ListPicker picker;
    face.setBounds(0, 0, 980, 44);
    face.addAndMakeVisible(picker);
    // Local x 12 falls in the left arrow (grid 460 to 485) and local x 240 in the right arrow
    // (grid 688 to 713).
    picker.setBounds(460, 9, 260, 25);
    picker.prevArea = {460, 9, 25, 25};
    picker.nextArea = {688, 9, 25, 25};
    picker.nameArea = {488, 9, 197, 25};
    picker.currentIndex = [] { return 0; };
    picker.itemCount = [] { return 1; };
    picker.itemName = [](int) { return juce::String("Autumn"); };

    const auto blank = paintToImage(picker);
    // At rest the arrows draw nothing: the plate behind them shows through.
    EXPECT_TRUE(isClear(blank, 12, 12)) << "arrows at rest are the plate's";
    bool nameDrawn = false;
    // Any ink in the middle band counts as the name being drawn.
    for (int x = 30; x < 225 && ! nameDrawn; ++x)
        for (int y = 5; y < 20 && ! nameDrawn; ++y)
            nameDrawn = ! isClear(blank, x, y);
    EXPECT_TRUE(nameDrawn);

    // -1 lights only the left arrow and 1 only the right one.
    picker.pressedArrow = -1;
    EXPECT_FALSE(isClear(paintToImage(picker), 12, 12));
    EXPECT_TRUE(isClear(paintToImage(picker), 240, 12));
    picker.pressedArrow = 1;
    EXPECT_TRUE(isClear(paintToImage(picker), 12, 12));
    EXPECT_FALSE(isClear(paintToImage(picker), 240, 12));
    face.removeAllChildren();
}

// ---- shown lists (they need a desktop) ---------------------------------------------------

struct ShownList : ::testing::Test {
    void SetUp() override
    {
        // Shown lists open desktop windows, so without a display the test is skipped.
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    void TearDown() override
    {
        // Closes any list a failed test left open and lets its closing messages run, so the next
        // test finds no stale window.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessagesFor(50);
    }
};

TEST_F(ShownList, HeadersAndItemsTakeTheirHeightsAndTheAnswerArrivesOnce)
{
    juce::Component target;
    target.setBounds(100, 100, 40, 20);
    juce::PopupMenu menu;
    menu.addSectionHeader("Factory");
    menu.addItem(1, "First");
    menu.addItem(2, "Second");
    std::vector<int> results;
    // The answer comes back through the callback, not as a return value.
    showList(menu, target, {1, 10.5f, 1.3f, 1, false, 0}, [&](int r) { results.push_back(r); });

    // The list opens asynchronously, so the message loop runs until its window exists.
    ASSERT_TRUE(runMessagesUntil([] { return openListWindow() != nullptr; }));
    std::vector<int> heights;
    for (auto* child : openListWindow()->getChildren())
        if (child->isVisible() && child->getHeight() > 0)
            heights.push_back(child->getHeight());
    // With this style the header takes 30 and each item 25, the same 25 the list look test expects
    // for this style.
    EXPECT_EQ(heights, (std::vector<int>{30, 25, 25}));

    // The header cannot be selected, so the second enabled item is id 2.
    ASSERT_TRUE(pickFromOpenList(2));
    ASSERT_TRUE(runMessagesUntil([&] { return ! results.empty(); }));
    // A further 50 ms would let a second answer arrive; exactly one must be there.
    runMessagesFor(50);
    EXPECT_EQ(results, (std::vector<int>{2}));
}

TEST_F(ShownList, ADismissedListAnswersZero)
{
    juce::Component target;
    target.setBounds(100, 100, 40, 20);
    juce::PopupMenu menu;
    menu.addItem(1, "Only");
    std::vector<int> results;
    showList(menu, target, {1, 10.5f, 1.3f, 1, false, 0}, [&](int r) { results.push_back(r); });
    ASSERT_TRUE(runMessagesUntil([] { return openListWindow() != nullptr; }));
    // Closing the list without a choice still calls back, with 0.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(runMessagesUntil([&] { return ! results.empty(); }));
    EXPECT_EQ(results, (std::vector<int>{0}));
}

TEST_F(ShownList, PickerListChoosesItemsAndExtras)
{
    juce::Component parent;
    parent.setBounds(0, 0, 980, 100);
    ListPicker picker;
    picker.setBounds(240, 9, 480, 25);
    picker.nameArea = {268, 9, 400, 25};
    parent.addAndMakeVisible(picker);
    std::vector<int> chosen, extras;
    picker.currentIndex = [] { return 1; };
    picker.itemCount = [] { return 3; };
    picker.sectionName = [](int i) { return i < 2 ? juce::String("Warm") : juce::String("Cold"); };
    picker.onChoose = [&](int i) { chosen.push_back(i); };
    picker.addExtraItems = [](juce::PopupMenu& m) { m.addItem(ListPicker::firstExtraId, "Save preset..."); };
    picker.onExtraChosen = [&](int id) { extras.push_back(id); };

    // Local x 100 is grid x 340, inside the name area (268 to 668), which opens the list instead
    // of stepping.
    picker.mouseDown(mouseAt(picker, {100, 12}));   // the name field
    ASSERT_TRUE(runMessagesUntil([] { return openListWindow() != nullptr; }));
    // The third enabled item has id 3, which reaches onChoose as index 2.
    ASSERT_TRUE(pickFromOpenList(3));
    ASSERT_TRUE(runMessagesUntil([&] { return ! chosen.empty(); }));
    EXPECT_EQ(chosen, (std::vector<int>{2}));

    // Opening the list directly must behave like a press on the name.
    picker.openList();
    ASSERT_TRUE(runMessagesUntil([] { return openListWindow() != nullptr; }));
    // The fourth enabled entry is the extra item, whose id goes to onExtraChosen and not to
    // onChoose.
    ASSERT_TRUE(pickFromOpenList(4));
    ASSERT_TRUE(runMessagesUntil([&] { return ! extras.empty(); }));
    EXPECT_EQ(extras, (std::vector<int>{ListPicker::firstExtraId}));
}

} // namespace
