// The lower panel's four views as the view buttons reach them, what each shows, and when the
// chosen style is written to the settings file; day and night.
#include "plugin/ui/editor/editor_fixture.h"

#include "ui/kit/FaceLayout.h"

namespace {

using namespace editor_test;
namespace layout = zembrik2ui::layout;
using Knob = zembrik2ui::face::Knob;

using EditorViews = EditorFixture;

// The closed view shows the keyboard. The other three open the lower panel in its place: sound
// knobs drawn as knobs, sound knobs drawn as drawings, or the note-effect knobs.
enum class View { closed, knobs, drawings, noteFx };

// What the face shows in a view: keyboard, sound knobs (and their kind), note knobs.
void expectView(zembrik2ui::Zembrik2Editor& editor, View view, const char* step)
{
    const bool open = view != View::closed;
    EXPECT_EQ(editor.isFxOpen(), open) << step;
    // The keyboard and the open panel share the lower area, so exactly one of them is visible.
    EXPECT_EQ(editor.widgets().keyboard->isVisible(), ! open) << step;
    const bool soundShown = view == View::knobs || view == View::drawings;
    for (size_t i = 0; i < layout::soundKnobs.size(); ++i) {
        const auto& knob = *editor.widgets().knobs[layout::soundKnobs[i].index];
        EXPECT_EQ(knob.isVisible(), soundShown) << step << " sound knob " << i;
        // A knob's kind is only checked while the sound knobs are shown; in other views it is left
        // as it was.
        if (view == View::knobs || view == View::drawings) {
            // The ping-pong slot stays a switch in both styles; the other slots follow the chosen
            // style.
            const int kind = i == (size_t) layout::pingPongSlot ? Knob::onOff
                             : view == View::drawings            ? Knob::drawing
                                                                 : Knob::circular;
            EXPECT_EQ(knob.kind, kind) << step << " sound knob " << i;
        }
    }
    // The note-effect knobs appear only in the note-effects view.
    for (const auto& place : layout::noteKnobs)
        EXPECT_EQ(editor.widgets().knobs[place.index]->isVisible(), view == View::noteFx) << step;
    // The upper face is there in every view.
    EXPECT_TRUE(editor.widgets().knobs[7]->isVisible()) << step;
    EXPECT_TRUE(editor.widgets().pads[0].isVisible()) << step;
    EXPECT_TRUE(editor.widgets().moveRadio->isVisible()) << step;
}

TEST_F(EditorViews, ButtonsWalkTheViewTable)
{
    auto& editor = openEditor();
    expectView(editor, View::closed, "start");

    // SOUND & FX toggles the panel; opening it from the start shows the knob style.
    editor.widgets().soundFxButton.onClick();
    expectView(editor, View::knobs, "SOUND & FX while closed");
    editor.widgets().soundFxButton.onClick();
    expectView(editor, View::closed, "SOUND & FX while open");

    editor.widgets().drawingsViewButton.onClick();
    expectView(editor, View::drawings, "as drawings");
    // After the drawings view was chosen, switching to note effects leaves the icon style set.
    editor.widgets().noteFxButton.onClick();
    expectView(editor, View::noteFx, "NOTE FX");
    EXPECT_TRUE(editor.isFxIcons()) << "NOTE FX keeps the style";
    editor.widgets().soundFxButton.onClick();
    expectView(editor, View::closed, "closed from note effects");
    // Reopening returns to the panel that was last chosen (here the note effects), not to the
    // sound knobs.
    editor.widgets().soundFxButton.onClick();
    expectView(editor, View::noteFx, "reopened: the note effects were chosen");
    editor.widgets().drawingsViewButton.onClick();
    expectView(editor, View::drawings, "as drawings from NOTE FX");
    editor.widgets().knobsViewButton.onClick();
    expectView(editor, View::knobs, "as knobs");
    editor.widgets().soundFxButton.onClick();
    // A close and reopen restores the last sound style, here knobs.
    editor.widgets().soundFxButton.onClick();
    expectView(editor, View::knobs, "closed and opened keeps the knob style");
}

TEST_F(EditorViews, OnlyAChangeOfStyleWritesTheSettingsFile)
{
    auto& editor = openEditor();
    editor.widgets().soundFxButton.onClick();
    editor.widgets().soundFxButton.onClick();
    editor.widgets().noteFxButton.onClick();
    // The knobs button here picks the style that is already set, so nothing is written.
    editor.widgets().knobsViewButton.onClick();
    EXPECT_FALSE(settingsFile().exists()) << "opening, closing and note effects write nothing";

    editor.widgets().drawingsViewButton.onClick();
    EXPECT_EQ(storedSetting(zembrik2ui::fxViewKey), "icons");
    // The file is deleted so that any later write shows up as the file reappearing.
    settingsFile().deleteFile();
    editor.widgets().soundFxButton.onClick();
    editor.widgets().soundFxButton.onClick();
    editor.widgets().noteFxButton.onClick();
    // Even reopening into the sound view, with drawings still the style, writes nothing.
    EXPECT_FALSE(settingsFile().exists()) << "the style did not change";
    editor.widgets().knobsViewButton.onClick();
    // The knob style is stored as "knobs", and the drawing style as "icons".
    EXPECT_EQ(storedSetting(zembrik2ui::fxViewKey), "knobs");
}

TEST_F(EditorViews, StoredDrawingStyleOpensClosedInDrawings)
{
    zembrik2ui::saveSetting(zembrik2ui::fxViewKey, "icons");
    auto& editor = openEditor();
    expectView(editor, View::closed, "start");
    // The stored style is read at opening, but the panel itself starts closed.
    EXPECT_TRUE(editor.isFxIcons());
    editor.widgets().soundFxButton.onClick();
    expectView(editor, View::drawings, "opened");
    EXPECT_EQ(editor.widgets().knobs[7]->faceKind, 5) << "upper knobs draw from the drawings panel";
}

TEST_F(EditorViews, NightIsStoredSharedAndRead)
{
    auto& first = openEditor();
    first.widgets().topBar.onTheme();
    EXPECT_TRUE(zembrik2ui::nightFlag());
    EXPECT_EQ(storedSetting(zembrik2ui::nightKey), "1");
    // The top bar's theme callback and the theme button both toggle the flag, and each toggle
    // writes "1" or "0".
    first.widgets().themeButton.onClick();
    EXPECT_FALSE(zembrik2ui::nightFlag());
    EXPECT_EQ(storedSetting(zembrik2ui::nightKey), "0");

    zembrik2ui::saveSetting(zembrik2ui::nightKey, true);
    openedEditor.reset();
    openEditor();
    // The flag is process-wide, so the new editor's constructor must read the stored value to turn
    // it on.
    EXPECT_TRUE(zembrik2ui::nightFlag()) << "a new editor reads the stored theme";
}

TEST_F(EditorViews, PaintShowsThePanelOfTheView)
{
    auto& editor = openEditor();
    // A scale of 1 makes component pixels and design-grid pixels the same, so the grid point can
    // be used directly.
    editor.setSize(980, 770);
    const auto pixelAt = [&](int x, int y) {
        // The snapshot grabs one pixel at a snapshot scale of 1 and includes the children painted
        // over the editor.
        auto image = editor.createComponentSnapshot({x, y, 1, 1}, false, 1.0f);
        return image.getPixelAt(0, 0);
    };
    // Inside the lower panel, away from every knob: keyboard keys when closed, the panel bed
    // when open; the two must differ.
    const juce::Point<int> bed(200, 760);
    // The point lies in the keyboard band (grid y 654 to 770) while the panel is closed.
    const auto closed = pixelAt(bed.x, bed.y);
    editor.widgets().soundFxButton.onClick();
    const auto open = pixelAt(bed.x, bed.y);
    EXPECT_NE(closed.getARGB(), open.getARGB());
}

} // namespace
