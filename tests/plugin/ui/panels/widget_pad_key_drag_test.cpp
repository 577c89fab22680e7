// Chord pads, the key display and the drag-out button, driven alone as the editor drives them.
#include "ui/kit/FaceImages.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/Palette.h"
#include "ui/panels/DragMidiButton.h"
#include "ui/panels/FacePad.h"
#include "ui/panels/KeyDisplay.h"
#include "plugin/ui/face/widget_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace zembrik2ui;
using namespace widget_test;

// ---- pads --------------------------------------------------------------------------------

struct PadTest : ::testing::Test {
    FacePad pad;
    int presses = 0;

    // Pad 2 gets its face-layout bounds, a label and a chord, so the text tests have something to
    // draw. Every reported press is counted.
    void SetUp() override
    {
        pad.setBounds(layout::pad(2).toNearestInt());
        pad.label = "IV";
        pad.chord = "Fmaj7";
        pad.onPress = [this] { ++presses; };
    }
    // The night flag is global, so it is reset after each test and cannot leak into the next one.
    void TearDown() override { setNightFlag(false); }
};

// The first row in which two pictures differ, or -1.
int firstDifferentRow(const juce::Image& a, const juce::Image& b)
{
    // Scans row by row from the top, so the first mismatch gives the highest row that differs.
    // Image b must be at least as large as a.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return y;
    return -1;
}

// Looks for any pixel in the area within 6 per channel of the colour, so anti-aliased text still
// matches.
bool anyPixelLike(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (closeTo(image.getPixelAt(x, y), colour, 6))
                return true;
    return false;
}

TEST_F(PadTest, AReleaseInsideReportsOnePressAndOutsideNone)
{
    // A press and a release at the same point report exactly one press and clear the pressed
    // state.
    pad.mouseDown(mouseAt(pad, {30, 40}));
    EXPECT_TRUE(pad.pressed);
    pad.mouseUp(mouseAt(pad, {30, 40}));
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(pad.pressed);

    pad.mouseDown(mouseAt(pad, {30, 40}));
    // The release lands at y 140, outside the pad, with the press recorded at (30, 40). The pad
    // must clear its pressed state without reporting a press.
    pad.mouseUp(mouseAt(pad, {30, 140}, {30, 40}));
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(pad.pressed);
    EXPECT_TRUE(isClear(paintToImage(pad), 3, 3)) << "drawn unlit again";
}

TEST_F(PadTest, ALitPadPaintsItsPieceOfTheLitFace)
{
    EXPECT_TRUE(isClear(paintToImage(pad), 3, 3));
    pad.active = true;
    const auto lit = paintToImage(pad);
    // The lit face at half size: each pad pixel is the mean of a 2 x 2 block of the image.
    const auto face = faceImage(1, false);
    // The face image is at twice editor scale, so the pad's pixel (3, 3) maps to the 2 × 2 block
    // at twice its editor position. For a pad at x 100, fx is 206 and the block covers columns 206
    // and 207.
    const int fx = 2 * (pad.getX() + 3), fy = 2 * (pad.getY() + 3);
    int r = 0, g = 0, b = 0;
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        const auto c = face.getPixelAt(fx + dx, fy + dy);
        r += c.getRed(), g += c.getGreen(), b += c.getBlue();
    }
    // The four samples are averaged per channel, and a tolerance of 8 allows for resampling.
    EXPECT_TRUE(closeTo(lit.getPixelAt(3, 3), juce::Colour((juce::uint8) (r / 4), (juce::uint8) (g / 4), (juce::uint8) (b / 4)), 8));
}

TEST_F(PadTest, ActiveTextsAreAmberPressedTextsKeepTheMainColour)
{
    // Rows 20 to 49 across 78 columns, where the label and chord texts lie.
    const juce::Rectangle<int> labelBand(0, 20, 78, 30);
    pad.active = true;
    // Amber differs between day and night: one value by day, the other once the night flag is set.
    EXPECT_TRUE(anyPixelLike(paintToImage(pad), labelBand, juce::Colour(0xffd08e25)));
    setNightFlag(true);
    EXPECT_TRUE(anyPixelLike(paintToImage(pad), labelBand, juce::Colour(0xffecac45)));
    setNightFlag(false);

    // Pressed without being active, the texts keep the palette's first colour and show no day
    // amber.
    pad.active = false;
    pad.pressed = true;
    const auto pressed = paintToImage(pad);
    EXPECT_TRUE(anyPixelLike(pressed, labelBand, palette()[0]));
    EXPECT_FALSE(anyPixelLike(pressed, labelBand, juce::Colour(0xffd08e25)));
}

TEST_F(PadTest, TextsOfALitPadSitTwoUnitsLower)
{
    // Paints with and without the texts. The first row that differs is the top of the drawn text.
    // The label and chord are then restored for the next call.
    const auto textTop = [this](bool lit) {
        pad.active = lit;
        const auto withText = paintToImage(pad);
        const auto label = pad.label, chord = pad.chord;
        pad.label = pad.chord = {};
        const auto without = paintToImage(pad);
        pad.label = label, pad.chord = chord;
        return firstDifferentRow(withText, without);
    };
    const int unlit = textTop(false);
    ASSERT_GT(unlit, 0);
    // Being active alone moves the text top down by exactly two rows.
    EXPECT_EQ(textTop(true), unlit + 2);
}

// ---- key display -------------------------------------------------------------------------

struct KeyDisplayTest : ::testing::Test {
    KeyDisplay display;
    std::vector<int> turns, picks;

    void SetUp() override
    {
        // The display always names key A, and every turn and pick is recorded in order.
        display.setBounds(layout::keyDisplay.toNearestInt());
        display.keyName = [] { return juce::String("A"); };
        display.onTurn = [this](int n) { turns.push_back(n); };
        display.onPick = [this](int k) { picks.push_back(k); };
    }
    void TearDown() override
    {
        // Closes any key list a test left open and runs the message loop briefly, so no menu
        // outlives its test.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessagesFor(30);
    }
    // A press at a point given in editor coordinates.
    void pressAt(float gridX, float gridY)
    {
        // Converts from editor coordinates to the display's own coordinates by subtracting its
        // position.
        display.mouseDown(mouseAt(display, juce::Point<float>(gridX, gridY) - display.getPosition().toFloat()));
    }
    void dragBy(float dy)
    {
        // Each drag is measured from the last y the display recorded, so successive dragBy calls
        // add up like one continuous drag.
        const juce::Point<float> from(20, display.lastY);
        display.mouseDrag(mouseAt(display, from + juce::Point<float>(0, dy), from));
    }
    void wheel(float deltaY, bool reversed = false)
    {
        // Only the vertical delta and the reversed flag are set; the event is neither smooth nor
        // inertial.
        juce::MouseWheelDetails details{0.0f, deltaY, reversed, false, false};
        display.mouseWheelMove(mouseAt(display, {20, 20}), details);
    }
};

TEST_F(KeyDisplayTest, TheCrownTurnsUpAboveItsSplitAndDownFromIt)
{
    // The crown splits between editor rows 208 and 209: a press at 208 turns +1 and at 209 turns
    // −1. Each press also clears the drag accumulator.
    pressAt(943, 208);
    pressAt(943, 209);
    pressAt(960, 190);
    EXPECT_EQ(turns, (std::vector<int>{1, -1, 1}));
    EXPECT_EQ(display.dragAcc, 0.0f);
}

TEST_F(KeyDisplayTest, DragsTurnOneStepPerFourteenUnits)
{
    // Every drag starts with a press; here on the crown, whose own turn is left out.
    const auto press = [this](float gridY) {
        // The press itself may turn the crown, so its turn is cleared before the drag is measured.
        pressAt(950, gridY);
        turns.clear();
    };
    press(220);
    // Dragging up by 14 is not enough. By 14.5 it is one +1 turn, with 0.5 left in the
    // accumulator.
    dragBy(-14.0f);
    EXPECT_TRUE(turns.empty()) << "exactly 14 turns nothing yet";
    press(220);
    dragBy(-14.5f);
    EXPECT_EQ(turns, (std::vector<int>{1}));
    EXPECT_FLOAT_EQ(display.dragAcc, 0.5f);

    // Down by 10 leaves −10 in the accumulator. Down by 19 more makes −29, which gives two −1
    // turns and leaves −1.
    press(200);
    dragBy(10.0f);
    dragBy(19.0f);
    EXPECT_EQ(turns, (std::vector<int>{-1, -1}));
    EXPECT_FLOAT_EQ(display.dragAcc, -1.0f);

    display.onTurn = nullptr;   // the accumulator is reduced all the same
    // −1 − 20 = −21 drops to −7 even with no listener. Only one step of 14 is removed because −7
    // is within range.
    dragBy(20.0f);
    EXPECT_FLOAT_EQ(display.dragAcc, -7.0f);
}

TEST_F(KeyDisplayTest, WheelStepsAccumulateAndCarryOver)
{
    // 0.1 gives no turn and 0.15 gives one, with 0.03 left over, which fits a step of 0.12.
    wheel(0.05f);
    wheel(0.05f);
    EXPECT_TRUE(turns.empty());
    wheel(0.05f);
    EXPECT_EQ(turns, (std::vector<int>{1}));
    EXPECT_NEAR(display.wheelAcc, 0.03f, 1e-5f);

    // A reversed 0.2 takes the accumulator from 0.03 to −0.17. That is one −1 turn, leaving −0.05.
    wheel(0.2f, true);   // a reversed wheel turns the other way
    EXPECT_EQ(turns, (std::vector<int>{1, -1}));
    EXPECT_NEAR(display.wheelAcc, -0.05f, 1e-5f);
}

TEST_F(KeyDisplayTest, TheKeyListHasTwelveKeysAndTicksOnlyAnExactName)
{
    // Walks the menu built for a given key name. It checks the twelve spellings and the ids 1 to
    // 12, then returns the ticked texts.
    const auto ticked = [](const juce::String& current) {
        juce::StringArray texts, ticks;
        juce::Array<int> ids;
        auto menu = KeyDisplay::keyList(current);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            texts.add(it.getItem().text);
            ids.add(it.getItem().itemID);
            if (it.getItem().isTicked)
                ticks.add(it.getItem().text);
        }
        EXPECT_EQ(texts.joinIntoString(" "), "C Db D Eb E F F# G Ab A Bb B");
        EXPECT_EQ(ids.getFirst(), 1);
        EXPECT_EQ(ids.getLast(), 12);
        return ticks.joinIntoString(" ");
    };
    EXPECT_EQ(ticked("A"), "A");
    // Only an exact match is ticked; "C#" is not matched to the list's "Db".
    EXPECT_EQ(ticked("C#"), "") << "the list spells it Db";
    EXPECT_EQ(ticked(""), "");
}

TEST_F(KeyDisplayTest, TheWindowOpensTheListAndAPickArrivesOnce)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // This press, left of the crown, opens the key list instead of turning.
    pressAt(942, 209);
    EXPECT_TRUE(turns.empty());
    ASSERT_TRUE(runMessagesUntil([] { return openListWindow() != nullptr; }));

    std::set<int> columns;
    for (auto* item : openListWindow()->getChildren())
        if (item->isVisible())
            columns.insert(item->getX());
    // The visible items sit at four distinct x positions, so the list is laid out in four columns.
    EXPECT_EQ(columns.size(), 4u);

    ASSERT_TRUE(pickFromOpenList(1));
    ASSERT_TRUE(runMessagesUntil([this] { return ! picks.empty(); }));
    runMessagesFor(30);
    // Choosing item 1 reaches onPick once, as 0.
    EXPECT_EQ(picks, (std::vector<int>{0}));

    display.openKeys();
    ASSERT_TRUE(runMessagesUntil([] { return openListWindow() != nullptr; }));
    juce::PopupMenu::dismissAllActiveMenus();
    runMessagesFor(100);
    EXPECT_EQ(picks, (std::vector<int>{0})) << "a dismissed list picks nothing";
}

// Destroys the display while its list is still open. A later pick must not reach the destroyed
// display's callback.
TEST(KeyDisplayGone, ADisplayDestroyedWhileItsListIsOpenIgnoresThePick)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    int picks = 0;
    {
        KeyDisplay display;
        display.setBounds(layout::keyDisplay.toNearestInt());
        display.onPick = [&](int) { ++picks; };
        display.openKeys();
        ASSERT_TRUE(runMessagesUntil([] { return openListWindow() != nullptr; }));
    }
    // The list may already have closed with its display, so a pick is made only if it is still
    // there.
    if (openListWindow() != nullptr)
        pickFromOpenList(1);
    runMessagesFor(100);
    juce::PopupMenu::dismissAllActiveMenus();
    runMessagesFor(30);
    EXPECT_EQ(picks, 0);
}

// ---- drag-out button ---------------------------------------------------------------------

struct DragButtonTest : ::testing::Test {
    DragMidiButton button;
    // A temporary .mid file. SetUp writes text to it so that it exists on disk.
    juce::TemporaryFile midi{".mid"};
    juce::File offered;
    int fileRequests = 0;
    juce::StringArray warnings; // "title: text" of every failure shown

    void SetUp() override
    {
        button.setBounds(layout::topBarAreas.drag.toNearestInt());
        ASSERT_TRUE(midi.getFile().replaceWithText("MThd"));
        offered = midi.getFile();
        // Counts every request, so the tests can tell when the button asks for the file.
        button.getFile = [this] {
            ++fileRequests;
            return offered;
        };
        button.showWarning = [this](const juce::String& title, const juce::String& text) {
            warnings.add(title + ": " + text);
        };
    }
    void drag(const std::vector<float>& distances)
    {
        // Presses at (12, 12). Each distance is a horizontal drag measured from that press.
        const juce::Point<float> down(12, 12);
        button.mouseDown(mouseAt(button, down));
        for (const float d : distances)
            button.mouseDrag(mouseAt(button, down + juce::Point<float>(d, 0), down));
    }
};

TEST_F(DragButtonTest, ADragStartsOnceTheRoundedDistanceReachesFour)
{
    // 2.5 and 3.4 round to 2 and 3, both below four, so no drag starts and no file is requested.
    drag({2.5f, 3.4f});
    EXPECT_FALSE(button.dragged);
    EXPECT_EQ(fileRequests, 0);

    drag({3.5f, 8.0f, 20.0f});   // 3.5 rounds (to even) to 4
    EXPECT_TRUE(button.dragged);
    EXPECT_EQ(fileRequests, 1) << "one drag at most per press";
    // A release after a drag does not request the file again.
    button.mouseUp(mouseAt(button, {12, 12}, {12, 12}));
    EXPECT_EQ(fileRequests, 1) << "the release after a drag shows nothing";
    EXPECT_FALSE(button.pressed);
}

TEST_F(DragButtonTest, PressedPaintsTheLitFaceAndReleasedNothing)
{
    EXPECT_TRUE(isClear(paintToImage(button), 12, 12));
    button.mouseDown(mouseAt(button, {12, 12}));
    EXPECT_FALSE(isClear(paintToImage(button), 12, 12));
    // The release at x 40 is outside the button, so nothing is requested.
    button.mouseUp(mouseAt(button, {40, 12}, {12, 12}));
    EXPECT_TRUE(isClear(paintToImage(button), 12, 12));
    EXPECT_EQ(fileRequests, 0) << "released outside: nothing shown";
}

TEST_F(DragButtonTest, NoProgressionOrNoFileOffersNothing)
{
    // An existing file is offered as it is.
    EXPECT_EQ(button.fileToOffer(), midi.getFile());

    offered = juce::File();   // no progression selected
    EXPECT_EQ(button.fileToOffer(), juce::File());
    drag({10.0f});
    EXPECT_TRUE(button.dragged);
    button.mouseUp(mouseAt(button, {22, 12}, {12, 12}));
    EXPECT_TRUE(warnings.isEmpty()) << "nothing to offer is no failure";

    // With no getFile callback, a drag does not start at all.
    button.getFile = nullptr;
    drag({10.0f});
    EXPECT_FALSE(button.dragged);
    button.mouseUp(mouseAt(button, {12, 12}, {12, 12}));
}

// A file the writer could not write is neither dragged nor shown, at the drag or at the click;
// the button's caller, which has the writer's text, reports it (the editor's wiring tests).
TEST_F(DragButtonTest, AFileThatCouldNotBeWrittenIsNeitherDraggedNorShown)
{
    // The loop tries two failed files: an empty file, and a sibling path that was never created.
    // fileToOffer returns an empty file for both.
    for (const auto& failed : {juce::File(), midi.getFile().getSiblingFile("never written.mid")}) {
        offered = failed;
        fileRequests = 0;
        EXPECT_EQ(button.fileToOffer(), juce::File());
        drag({10.0f});
        EXPECT_TRUE(button.dragged);
        button.mouseUp(mouseAt(button, {22, 12}, {12, 12}));

        button.mouseDown(mouseAt(button, {12, 12}));
        button.mouseUp(mouseAt(button, {12, 12}, {12, 12}));
        // Three requests: one from fileToOffer, one from the drag and one from the plain click.
        EXPECT_EQ(fileRequests, 3) << "asked once at each offer, drag and click";
        EXPECT_TRUE(warnings.isEmpty());
    }
}

} // namespace
