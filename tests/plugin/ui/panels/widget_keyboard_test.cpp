// The chord keyboard: where its keys lie, how they light, and that a click plays into the
// keyboard state the processor reads.
#include "ui/kit/FaceLayout.h"
#include "ui/panels/ChordKeyboard.h"
#include "plugin/ui/face/widget_support.h"

#include <gtest/gtest.h>

namespace {

using zembrik2ui::ChordKeyboard;
using namespace widget_test;
namespace layout = zembrik2ui::layout;

// Fixture shared by every keyboard test. The state is declared before the keyboard, so it is
// constructed first and already exists when the keyboard is built on it; a note switched on in the
// state is what the keyboard shows as held.
struct KeyboardTest : ::testing::Test {
    juce::MidiKeyboardState state;
    ChordKeyboard keyboard{state};

    // Every test starts with the keyboard on the face layout's keyboard rectangle, so all key
    // positions below are in that geometry.
    void SetUp() override { keyboard.setBounds(layout::keyboard.toNearestInt()); }

    // A point on a key: its horizontal centre, fromBottom units above the key's own bottom edge,
    // rounded to whole pixels.
    juce::Point<int> keyPoint(int note, float fromBottom)
    {
        const auto key = keyboard.getRectangleForKey(note);
        return juce::Point<float>(key.getCentreX(), key.getBottom() - fromBottom).roundToInt();
    }
};

TEST_F(KeyboardTest, KeysLieOnTheFaceGrid)
{
    struct Case {
        int note;
        float start, end;
    };
    // The numbers follow from a white key width of 19.6 counted from note 0: note 60 has 35 white
    // keys below it, 35 × 19.6 = 686; note 24 has 14, giving 274.4; note 107 has 62, giving 1215.2
    // to 1234.8. The black keys 61 and 30 are 10.584 wide.
    for (const Case c : {Case{60, 686.0f, 705.6f}, Case{61, 700.308f, 710.892f}, Case{24, 274.4f, 294.0f},
                         Case{30, 347.508f, 358.092f}, Case{107, 1215.2f, 1234.8f}}) {
        const auto range = keyboard.getKeyPosition(c.note, 19.6f);
        EXPECT_NEAR(range.getStart(), c.start, 1e-3f) << c.note;
        EXPECT_NEAR(range.getEnd(), c.end, 1e-3f) << c.note;
    }

    // Every key where the face images draw it.
    for (int note = layout::keyboardLowestNote; note <= layout::keyboardHighestNote; ++note) {
        const auto key = keyboard.getRectangleForKey(note);
        EXPECT_NEAR(key.getX(), layout::keyRange(note).getStart(), 1e-3f) << note;
        EXPECT_NEAR(key.getRight(), layout::keyRange(note).getEnd(), 1e-3f) << note;
    }

    // The 50 white keys fill the 980 units exactly, from note 24 on, without scrolling.
    EXPECT_EQ(keyboard.getLowestVisibleKey(), 24);
    // Because note 24 is the lowest visible key, keyboard coordinates are the absolute ones less
    // 274.4, so note 60 starts at 686 − 274.4 = 411.6.
    EXPECT_NEAR(keyboard.getRectangleForKey(24).getX(), 0.0f, 1e-3f);
    EXPECT_NEAR(keyboard.getRectangleForKey(108).getRight(), 980.0f, 1e-3f);
    EXPECT_NEAR(keyboard.getRectangleForKey(60).getX(), 686.0f - 274.4f, 1e-3f);
    // Black keys are 73 units tall and 10.584 wide, which is 0.54 of a white key.
    EXPECT_NEAR(keyboard.getRectangleForKey(61).getHeight(), 73.0f, 1e-3f);
    EXPECT_NEAR(keyboard.getRectangleForKey(61).getWidth(), 10.584f, 1e-3f);
}

TEST_F(KeyboardTest, AClickPlaysIntoTheKeyboardState)
{
    // The keyboard asks its window which key lies under the pointer.
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // A parent window on the desktop gives the keyboard a peer to ask which key is under the
    // pointer.
    juce::Component face;
    face.setBounds(0, 0, 980, 770);
    face.addAndMakeVisible(keyboard);
    face.addToDesktop(0);
    face.setVisible(true);

    // 15 units above the bottom of key 60 the test expects only note 60 to sound.
    const auto white = keyPoint(60, 15).toFloat();
    keyboard.mouseDown(mouseAt(keyboard, white));
    EXPECT_TRUE(state.isNoteOn(1, 60));
    keyboard.mouseUp(mouseAt(keyboard, white));
    EXPECT_FALSE(state.isNoteOn(1, 60));

    const auto black = keyPoint(61, 20).toFloat();
    keyboard.mouseDown(mouseAt(keyboard, black));
    EXPECT_TRUE(state.isNoteOn(1, 61));
    // The point lies on key 61, which is drawn over the white keys beside it, so only 61 may
    // sound.
    EXPECT_FALSE(state.isNoteOn(1, 60)) << "the black key is on top of its white neighbours";
    keyboard.mouseUp(mouseAt(keyboard, black));
    EXPECT_FALSE(state.isNoteOn(1, 61));
    // The keyboard belongs to the fixture and outlives this local window, so it is detached from
    // the window before the window is destroyed.
    face.removeChildComponent(&keyboard);
}

TEST_F(KeyboardTest, SoundingKeysGlowAndHeldKeysDarken)
{
    const auto rest = paintToImage(keyboard);
    const auto white = keyPoint(60, 40), black = keyPoint(61, 20), other = keyPoint(64, 40);
    EXPECT_EQ(rest.getPixelAt(white.x, white.y).getAlpha(), 255) << "the plate shows every key";

    // Lights are indexed by note. Key 64 stays unlit and must keep its resting pixel, so a light
    // only changes its own key.
    keyboard.lights[60] = 1.0f;
    keyboard.lights[61] = 1.0f;
    const auto glowing = paintToImage(keyboard);
    EXPECT_NE(glowing.getPixelAt(white.x, white.y), rest.getPixelAt(white.x, white.y));
    EXPECT_NE(glowing.getPixelAt(black.x, black.y), rest.getPixelAt(black.x, black.y));
    EXPECT_EQ(glowing.getPixelAt(other.x, other.y), rest.getPixelAt(other.x, other.y));

    // A light exactly at the threshold paints like rest, so a key glows only when its light is
    // above the threshold.
    keyboard.lights[60] = ChordKeyboard::lightThreshold;
    keyboard.lights[61] = 0.0f;
    EXPECT_EQ(paintToImage(keyboard).getPixelAt(white.x, white.y), rest.getPixelAt(white.x, white.y));

    // A note held in the shared state darkens key 64. Turning all notes off afterwards leaves the
    // state clean.
    state.noteOn(1, 64, 0.8f);
    const auto held = paintToImage(keyboard).getPixelAt(other.x, other.y);
    EXPECT_LT(held.getBrightness(), rest.getPixelAt(other.x, other.y).getBrightness());
    state.allNotesOff(1);
}

TEST_F(KeyboardTest, LabelsAreDrawnOnTheirKeys)
{
    const auto plain = paintToImage(keyboard);
    keyboard.keyLabels[60] = "A";
    keyboard.keyLabels[61] = "W";
    const auto labelled = paintToImage(keyboard);

    // Compares a 9 × 9 block around the point, so a label drawn slightly off centre still counts
    // as a change.
    const auto differsAround = [&](juce::Point<int> p) {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if (plain.getPixelAt(p.x + dx, p.y + dy) != labelled.getPixelAt(p.x + dx, p.y + dy))
                    return true;
        return false;
    };
    EXPECT_TRUE(differsAround(keyPoint(60, 30)));
    EXPECT_TRUE(differsAround(keyPoint(61, 10)));
    // Key 62 has no label, so its area must be untouched.
    EXPECT_FALSE(differsAround(keyPoint(62, 30)));
}

} // namespace
