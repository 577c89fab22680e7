// The editor's size from the settings file, its limits and aspect, and how every child keeps
// its design-grid bounds while the whole face is scaled by one transform.
#include "plugin/ui/editor/editor_fixture.h"

#include "ui/editor/EditorRules.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/KnobTable.h"

namespace {

using namespace editor_test;
namespace layout = zembrik2ui::layout;

using EditorSize = EditorFixture;

TEST_F(EditorSize, FirstStartOpensAtThreeQuartersInDayWithTheClosedKnobView)
{
    auto& editor = openEditor();
    // The face is designed on a 980 by 770 grid; at the default scale of 0.75 that is 735 by
    // 577.5, rounded to 578.
    EXPECT_EQ(editor.getWidth(), 735);
    EXPECT_EQ(editor.getHeight(), 578);
    EXPECT_FLOAT_EQ(editor.view().scale, 0.75f);
    EXPECT_FLOAT_EQ(editor.view().savedScale, 0.75f);
    EXPECT_FALSE(zembrik2ui::nightFlag());
    EXPECT_FALSE(editor.isFxOpen());
    EXPECT_FALSE(editor.isFxIcons());
    EXPECT_FALSE(editor.isFxNoteFx());
    // Opening writes nothing.
    EXPECT_FALSE(settingsFile().exists());
}

// Stored scales are clamped to the range 0.6 to 1.5. A stored 2.0 becomes 1.5 (1470 by 1155), a
// stored 0.3 becomes 0.6 (588 by 462), and values inside the range pass unchanged.
TEST_F(EditorSize, StoredScaleIsClampedIntoTheLimits)
{
    struct Case {
        double stored;
        int width, height;
    };
    for (const Case c : {Case{2.0, 1470, 1155}, Case{0.3, 588, 462}, Case{1.0, 980, 770}, Case{1.2, 1176, 924}}) {
        zembrik2ui::saveSetting(zembrik2ui::uiScaleKey, c.stored);
        // Destroying the old editor makes the next openEditor build a fresh one, which reads the
        // setting just stored.
        openedEditor.reset();
        auto& opened = openEditor();
        EXPECT_EQ(opened.getWidth(), c.width) << c.stored;
        EXPECT_EQ(opened.getHeight(), c.height) << c.stored;
        // savedScale holds the scale after clamping, not the stored value: a stored 2.0 gives 1470
        // / 980 = 1.5.
        EXPECT_FLOAT_EQ(opened.view().savedScale, (float) c.width / 980.0f) << c.stored;
    }
}

TEST_F(EditorSize, HostResizesStayWithinTheLimitsAndTheDesignAspect)
{
    auto& editor = openEditor();
    ASSERT_TRUE(editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 588);
    EXPECT_EQ(constrainer->getMinimumHeight(), 462);
    EXPECT_EQ(constrainer->getMaximumWidth(), 1470);
    EXPECT_EQ(constrainer->getMaximumHeight(), 1155);
    // With the aspect locked to 980 / 770, a host can only resize the width and height together.
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 980.0 / 770.0);

    // A host asking for more than the limits gets the largest face.
    auto bounds = juce::Rectangle<int>(0, 0, 3000, 3000);
    // The last four flags stretch the bottom and right edges, as a drag on the lower-right corner
    // does. The limits passed in are all displays together, so the result is only bounded above.
    constrainer->checkBounds(bounds, editor.getBounds(),
                             juce::Desktop::getInstance().getDisplays().getTotalBounds(true), false, false, true, true);
    EXPECT_LE(bounds.getWidth(), 1470);
    EXPECT_LE(bounds.getHeight(), 1155);
}

// Each parameter is a window width; the height follows the design aspect.
class EditorScaling : public EditorFixture, public ::testing::WithParamInterface<int> {};

TEST_P(EditorScaling, ChildrenKeepGridBoundsUnderOneScaleTransform)
{
    auto& editor = openEditor();
    const int width = GetParam();
    const float s = (float) width / 980.0f;
    // At 735 the scale is 0.75 and the height is round(577.5) = 578; at 1470 the scale is 1.5 and
    // the height is 1155.
    editor.setSize(width, juce::roundToInt(770.0f * s));
    EXPECT_FLOAT_EQ(editor.view().scale, s);

    // Each child keeps its bounds in design-grid units, and only its transform scales it. Its
    // bounds in the parent must land within one pixel of grid times scale; the screen's left edge
    // at 0.75, for example, is 244 * 0.75 = 183.
    const auto expectScaled = [&](juce::Component& c, juce::Rectangle<int> grid, const char* name) {
        EXPECT_EQ(c.getBounds(), grid) << name;
        EXPECT_TRUE(c.getTransform() == juce::AffineTransform::scale(s)) << name;
        const auto onScreen = c.getBoundsInParent();
        EXPECT_NEAR(onScreen.getX(), grid.getX() * s, 1.0) << name;
        EXPECT_NEAR(onScreen.getRight(), grid.getRight() * s, 1.0) << name;
    };
    expectScaled(editor.widgets().screen, {244, 214, 572, 316}, "screen");
    expectScaled(editor.widgets().topBar, {0, 0, 980, 44}, "topBar");
    for (int i = 0; i < 7; ++i)
        expectScaled(editor.widgets().pads[(size_t) i], {235 + 82 * i, 96, 78, 102}, "pad");
    expectScaled(*editor.widgets().keyboard, {0, 654, 980, 116}, "keyboard");
    expectScaled(editor.widgets().keyDisplay, {876, 186, 87, 46}, "keyDisplay");
    expectScaled(editor.widgets().oneFingerButton, {873, 425, 86, 49}, "oneFinger");
    expectScaled(editor.widgets().engineButton, {873, 479, 86, 37}, "engine");
    expectScaled(editor.widgets().soundFxButton, {30, 628, 124, 32}, "soundFx");
    expectScaled(editor.widgets().listLayer, {0, 0, 980, 770}, "lists");
    expectScaled(editor.widgets().playButton, {214, 9, 30, 25}, "play");
    expectScaled(editor.widgets().soundPicker, {256, 9, 420, 25}, "soundPicker");
    expectScaled(*editor.widgets().knobs[zembrik2ui::glideKnob], {38, 204, 156, 156}, "glide");
    // One 56-wide lead plus four 74-wide cells gives 352.
    expectScaled(*editor.widgets().moveRadio, {234, 572, 56 + 4 * 74, 82}, "move");

    // The tour overlay covers the editor in its own pixels, untransformed.
    EXPECT_TRUE(editor.widgets().helpOverlay.getTransform().isIdentity());
    EXPECT_EQ(editor.widgets().helpOverlay.getBounds(), editor.getLocalBounds());
    // The overlay carries the scale as a field, so it can draw its cards at the scale while its
    // own pixels stay untransformed.
    EXPECT_FLOAT_EQ(editor.widgets().helpOverlay.scale, s);
    EXPECT_TRUE(editor.widgets().tooltipWindow.getTransform().isIdentity());
    int corners = 0;
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*>(child) != nullptr) {
            ++corners;
            EXPECT_TRUE(child->getTransform().isIdentity()) << "the resizer corner keeps the host's pixels";
        }
    // Exactly one resizer corner exists among the editor's children.
    EXPECT_EQ(corners, 1);
}

// These widths are the default scale (0.75), unity (1.0) and the upper limit (1.5).
INSTANTIATE_TEST_SUITE_P(Widths, EditorScaling, ::testing::Values(735, 980, 1470));

TEST_F(EditorSize, KnobFaceFieldsFollowTheLayoutTables)
{
    auto& editor = openEditor();
    const auto& glide = *editor.widgets().knobs[zembrik2ui::glideKnob];
    EXPECT_EQ(glide.kind, zembrik2ui::face::Knob::large);
    // The centre is the middle of the 156-square grid bounds at 38, 204: 38 + 78 = 116 and 204 +
    // 78 = 282. The radius, 74, sits 4 inside the half width.
    EXPECT_EQ(glide.centre, juce::Point<float>(116, 282));
    EXPECT_FLOAT_EQ(glide.radius, 74.0f);
    EXPECT_EQ(glide.slider.getMouseDragSensitivity(), 320);

    // Every sound knob fits the 45-wide column around its centre; the ping-pong is a switch.
    for (size_t i = 0; i < layout::soundKnobs.size(); ++i) {
        const auto& place = layout::soundKnobs[i];
        const auto& knob = *editor.widgets().knobs[place.index];
        EXPECT_EQ(knob.getWidth(), 45) << i;
        EXPECT_EQ(knob.getBounds().getY(), 680) << i;
        EXPECT_EQ(knob.valuePos, juce::Point<float>(place.x, 750.0f)) << i;
        EXPECT_FLOAT_EQ(knob.radius, place.dark ? 14.0f : 12.0f) << i;
        // Slot 15 is the ping-pong switch; every other sound knob is circular.
        EXPECT_EQ(knob.kind, i == 15 ? zembrik2ui::face::Knob::onOff : zembrik2ui::face::Knob::circular) << i;
    }
    const auto& nlNote = *editor.widgets().knobs[32];
    EXPECT_EQ(nlNote.getBounds(), juce::Rectangle<int>(556, 680, 45, 80));
    EXPECT_EQ(nlNote.faceKind, 7);
    EXPECT_TRUE(nlNote.dark);
}

TEST(EditorRules, GlideReadoutText)
{
    struct Case {
        float seconds;
        const char* number;
        const char* unit;
    };
    // Below one second the readout shows whole milliseconds. 0.9994 s gives 999.4, shown as 999,
    // but 0.9995 s would round to 1000, so it switches to seconds as 1.00. Seconds keep three
    // significant digits, so 12.34 shows as 12.3.
    for (const Case c : {Case{0.0f, "0", "MS"}, Case{0.25f, "250", "MS"}, Case{0.9994f, "999", "MS"},
                         Case{0.9995f, "1.00", "S"}, Case{1.0f, "1.00", "S"}, Case{2.5f, "2.50", "S"},
                         Case{9.94f, "9.94", "S"}, Case{12.34f, "12.3", "S"}}) {
        const auto text = zembrik2ui::glideReadoutText(c.seconds);
        EXPECT_EQ(text.number, c.number) << c.seconds;
        EXPECT_EQ(text.unit, c.unit) << c.seconds;
    }
}

TEST(EditorRules, SizeForScale)
{
    EXPECT_EQ(zembrik2ui::editorSizeForScale(0.75), juce::Rectangle<int>(735, 578));
    // 5.0 clamps to the upper limit of 1.5 and 0.0 to the lower limit of 0.6, while NaN falls back
    // to the default size of 0.75.
    EXPECT_EQ(zembrik2ui::editorSizeForScale(5.0), juce::Rectangle<int>(1470, 1155));
    EXPECT_EQ(zembrik2ui::editorSizeForScale(0.0), juce::Rectangle<int>(588, 462));
    EXPECT_EQ(zembrik2ui::editorSizeForScale(std::nan("")), juce::Rectangle<int>(735, 578));
}

} // namespace
