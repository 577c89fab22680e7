// The quick-start tour as the editor starts it: fourteen cards whose anchors follow the
// layout at the window's scale, a blurred quarter-size backdrop, a resize while it is open.
#include "plugin/ui/editor/editor_fixture.h"

#include "ui/kit/FaceLayout.h"

namespace {

using namespace editor_test;

using EditorTour = EditorFixture;

juce::Rectangle<int> scaled(juce::Rectangle<float> grid, float s)
{
    // Scales a grid rectangle and takes the smallest integer rectangle containing it, so
    // fractional edges round outward. At 1.5, {214, 9, 30, 25} becomes x 321, y 13.5 floored to
    // 13, right 366 and bottom 51, giving {321, 13, 45, 38}.
    return grid.transformedBy(juce::AffineTransform::scale(s)).getSmallestIntegerContainer();
}

TEST_F(EditorTour, OpensAtTheFirstCardWithAnchorsFromTheLayout)
{
    auto& editor = openEditor();
    editor.setSize(1470, 1155);
    // A stale step is set first, to show that opening the tour always restarts it at card 0.
    editor.widgets().helpOverlay.step = 5;
    editor.widgets().topBar.onHelp();
    const auto& overlay = editor.widgets().helpOverlay;
    ASSERT_TRUE(overlay.isVisible());
    EXPECT_TRUE(editor.widgets().topBar.isHelpShowing());
    EXPECT_TRUE(editor.widgets().helpButton.isOn());
    EXPECT_EQ(overlay.step, 0);
    // The card has not begun to appear, while the transition between cards counts as finished.
    EXPECT_EQ(overlay.cardProgress, 0.0f);
    EXPECT_EQ(overlay.transitionProgress, 1.0f);
    EXPECT_TRUE(overlay.isTimerRunning());
    ASSERT_EQ(overlay.steps.size(), 14u);

    const float s = 1.5f;
    EXPECT_EQ(overlay.steps[0].title, "WELCOME TO ZEMBRIK");
    EXPECT_TRUE(overlay.steps[0].anchors.empty());
    ASSERT_EQ(overlay.steps[1].anchors.size(), 1u);
    // Card 1 highlights the whole row of pads, the union of the first and the last.
    EXPECT_EQ(overlay.steps[1].anchors[0], scaled(zembrik2ui::layout::pad(0).getUnion(zembrik2ui::layout::pad(6)), s));
    EXPECT_EQ(overlay.steps[2].anchors[0], scaled(zembrik2ui::layout::screen, s));
    ASSERT_EQ(overlay.steps[4].anchors.size(), 2u);
    EXPECT_EQ(overlay.steps[4].anchors[0], scaled({234, 570, 372, 86}, s));
    EXPECT_EQ(overlay.steps[4].anchors[1], scaled({156, 426, 52, 52}, s)) << "the move-time knob";
    EXPECT_EQ(overlay.steps[5].anchors[0], scaled({24, 204, 184, 274}, s)) << "glide, curve, cascade and move";
    ASSERT_EQ(overlay.steps[10].anchors.size(), 2u);
    EXPECT_EQ(overlay.steps[10].anchors[0], scaled({214, 9, 30, 25}, s));
    EXPECT_EQ(overlay.steps[12].anchors[0], scaled(zembrik2ui::layout::keyboard, s));
    EXPECT_EQ(overlay.steps[13].anchors[0], scaled({883, 10, 24, 24}, s));

    // The backdrop is a quarter of the window.
    ASSERT_TRUE(overlay.backdrop.isValid());
    EXPECT_EQ(overlay.backdrop.getWidth(), 1470 / 2 / 2);
    // Integer halving twice: 1155 / 2 = 577 and 577 / 2 = 288.
    EXPECT_EQ(overlay.backdrop.getHeight(), 1155 / 2 / 2);

    // The help control toggles, so a second press hides the overlay and stops its timer.
    editor.widgets().topBar.onHelp();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.isTimerRunning());
}

TEST_F(EditorTour, ResizeWhileOpenKeepsTheCardAndFollowsTheNewSize)
{
    auto& editor = openEditor();
    editor.showTour(true);
    auto& overlay = editor.widgets().helpOverlay;
    overlay.moveStep(1);
    overlay.moveStep(1);
    ASSERT_EQ(overlay.step, 2);

    editor.setSize(980, 770);
    EXPECT_EQ(overlay.step, 2);
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(overlay.isTimerRunning()) << "the highlight keeps moving and pulsing";
    EXPECT_EQ(overlay.getBounds(), editor.getLocalBounds());
    // At a scale of 1 the scaled anchor is the layout rectangle itself, rounded to integers.
    EXPECT_EQ(overlay.steps[2].anchors[0], zembrik2ui::layout::screen.toNearestInt());
    EXPECT_EQ(overlay.backdrop.getWidth(), 980 / 4);

    overlay.onClose();
    EXPECT_FALSE(overlay.isVisible());
}

TEST_F(EditorTour, AnchorOfAHiddenKeyboardIsStillTaken)
{
    auto& editor = openEditor();
    editor.widgets().soundFxButton.onClick();
    // Opening the lower panel hides the keyboard.
    ASSERT_FALSE(editor.widgets().keyboard->isVisible());
    editor.showTour(true);
    // The anchor is computed from the layout at the default scale of 0.75, not from the visible
    // keyboard component.
    EXPECT_EQ(editor.widgets().helpOverlay.steps[12].anchors[0], scaled(zembrik2ui::layout::keyboard, 0.75f));
}

} // namespace
