// Face radios and buttons: value mappings, which cells and buttons light, clicks that count
// and clicks that do not, greying, and one host gesture per change.
#include "processor/Zembrik2Processor.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/Palette.h"
#include "ui/face/Button.h"
#include "ui/face/OctaveRadio.h"
#include "ui/face/Radio.h"
#include "plugin/ui/face/widget_support.h"

#include <gtest/gtest.h>

namespace {

using zembrik2ui::face::Button;
using zembrik2ui::face::Radio;
using namespace widget_test;
namespace layout = zembrik2ui::layout;

// A real processor, so each radio drives a parameter from its parameter tree and the host gestures
// can be recorded.
struct RadioTest : ::testing::Test {
    zembrik2::Zembrik2Processor processor;

    juce::RangedAudioParameter& parameter(const char* id) { return *processor.parameters.getParameter(id); }

    // Takes a plain value (an octave such as -1) and converts it to the 0 to 1 range before
    // notifying, as automation from a host would.
    void setValue(const char* id, float value)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }
    // Reads the parameter back in plain units, for comparing against the values a click should
    // set.
    float value(const char* id) { return parameter(id).convertFrom0to1(parameter(id).getValue()); }

    // The octave radio as the editor makes it: three cells for -1, 0 and +1.
    std::unique_ptr<Radio> octave()
    {
        std::vector<Radio::Cell> cells;
        for (int i = 0; i < layout::octaveCount; ++i)
            cells.push_back({layout::octaveCell(i).hit, layout::octaveCell(i).face, {}});
        auto radio = zembrik2ui::face::makeOctaveRadio(parameter("octave"), cells);
        radio->fitToCells();
        return radio;
    }

    std::unique_ptr<Radio> scale()
    {
        std::vector<Radio::Cell> cells{{layout::majorCell.hit, layout::majorCell.face, "MAJOR"},
                                       {layout::minorCell.hit, layout::minorCell.face, "MINOR"}};
        // The scale radio uses Radio's own mapping, unlike the octave radio's factory.
        auto radio = std::make_unique<Radio>(parameter("minor"), cells);
        radio->fitToCells();
        return radio;
    }
};

// A local point at the centre of a grid rectangle.
juce::Point<float> localCentre(const juce::Component& c, juce::Rectangle<float> grid)
{
    // Grid coordinates minus the component's position give local ones.
    return grid.getCentre() - c.getPosition().toFloat();
}

bool litAt(const juce::Image& image, juce::Point<float> p)
{
    // Only a fully opaque pixel counts as lit, so a greyed face at partial alpha does not.
    return image.getPixelAt((int) p.x, (int) p.y).getAlpha() == 255;
}

TEST_F(RadioTest, OctaveValuesMapToCellsAndBack)
{
    auto radio = octave();
    struct Case {
        float value;
        int cell;
    };
    // Beside the engraved caption, right of the word: the octave beyond the cells, in red.
    const auto besideCaption = juce::Rectangle<float>(927, 401, 20, 10) - radio->getPosition().toFloat();
    const auto redInk = [&](const juce::Image& image) {
        int count = 0;
        for (int y = (int) besideCaption.getY(); y < (int) besideCaption.getBottom(); ++y)
            for (int x = (int) besideCaption.getX(); x < (int) besideCaption.getRight(); ++x)
                count += closeTo(image.getPixelAt(x, y), zembrik2ui::palette()[2], 40) ? 1 : 0;
        return count;
    };
    // Values beyond the cells come from a host or a stored state: no cell lights, and the
    // caption says which octave plays.
    for (const Case c : {Case{-2, -1}, Case{-1, 0}, Case{0, 1}, Case{1, 2}, Case{2, -1}}) {
        setValue("octave", c.value);
        EXPECT_EQ(radio->selectedIndex(), c.cell);
        const auto image = paintToImage(*radio);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(litAt(image, localCentre(*radio, layout::octaveCell(i).face)), i == c.cell)
                << "value " << c.value << " cell " << i;
        // Red ink beside the caption appears exactly when no cell is selected.
        EXPECT_EQ(redInk(image) > 0, c.cell < 0) << "value " << c.value;
    }
    EXPECT_EQ(zembrik2ui::face::octaveBeyondCellsText(2.0f), "+2");
    EXPECT_EQ(zembrik2ui::face::octaveBeyondCellsText(-2.0f), "-2");

    // Starting from +1, a click on the first cell must give -1 inside one begin, value, end
    // gesture; GestureRecorder merges repeated value events into one.
    setValue("octave", 1);
    GestureRecorder recorder(parameter("octave"));
    const auto cell0 = localCentre(*radio, layout::octaveCell(0).hit);
    radio->mouseDown(mouseAt(*radio, cell0));
    radio->mouseUp(mouseAt(*radio, cell0));
    EXPECT_EQ(value("octave"), -1.0f);
    EXPECT_EQ(recorder.events, (std::vector<juce::String>{"begin", "value", "end"}));
}

TEST_F(RadioTest, DefaultMappingRoundsAndMajorLightsNothing)
{
    auto radio = scale();
    // fitToCells places the radio around its two cells in grid coordinates.
    EXPECT_EQ(radio->getBounds(), juce::Rectangle<int>(864, 286, 96, 78));

    // 0 selects MAJOR, whose cell has no face, so nothing at all is painted.
    setValue("minor", 0);
    auto image = paintToImage(*radio);
    bool anyLit = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            anyLit = anyLit || ! isClear(image, x, y);
    EXPECT_FALSE(anyLit) << "the MAJOR cell has no face";

    setValue("minor", 1);
    // 1 selects MINOR, at index 1.
    EXPECT_EQ(radio->selectedIndex(), 1);
    EXPECT_TRUE(litAt(paintToImage(*radio), localCentre(*radio, layout::minorCell.face)));
}

TEST_F(RadioTest, TheReleaseDecidesAndLeavingClearsThePress)
{
    auto radio = octave();
    setValue("octave", 0);
    int changes = 0;
    radio->onChange = [&] { ++changes; };
    const auto cell0 = localCentre(*radio, layout::octaveCell(0).hit);
    const auto cell2 = localCentre(*radio, layout::octaveCell(2).hit);

    radio->mouseDown(mouseAt(*radio, cell0));
    // The press marks the first cell, which lights even though the value still selects the middle
    // one.
    EXPECT_EQ(radio->pressedCell, 0);
    EXPECT_TRUE(litAt(paintToImage(*radio), localCentre(*radio, layout::octaveCell(0).face)));
    // Released over the third cell after pressing the first: the release point decides, so the
    // value becomes +1 and the press is cleared.
    radio->mouseUp(mouseAt(*radio, cell2, cell0));
    EXPECT_EQ(value("octave"), 1.0f);
    EXPECT_EQ(radio->pressedCell, -1);
    EXPECT_EQ(changes, 1);

    radio->mouseDown(mouseAt(*radio, cell0));
    // Leaving the radio drops the held cell without changing the value.
    radio->mouseExit(mouseAt(*radio, {-5, -5}, cell0));
    EXPECT_EQ(radio->pressedCell, -1);

    // Released outside every cell: nothing changes.
    radio->mouseDown(mouseAt(*radio, cell0));
    radio->mouseUp(mouseAt(*radio, {-5, -5}, cell0));
    EXPECT_EQ(value("octave"), 1.0f);
    EXPECT_EQ(changes, 1);
}

TEST_F(RadioTest, ADisabledRadioIsGreyedAndIgnoresClicks)
{
    juce::Component parent;
    auto radio = octave();
    parent.addAndMakeVisible(*radio);
    setValue("octave", 0);
    // Disabling the parent disables the radio inside it.
    parent.setEnabled(false);
    // paintToImage ignores this alpha, so the grey checked below is the radio's own painting.
    radio->setAlpha(0.3f);

    const auto cell0 = localCentre(*radio, layout::octaveCell(0).hit);
    radio->mouseDown(mouseAt(*radio, cell0));
    // A disabled radio does not even mark the press.
    EXPECT_EQ(radio->pressedCell, -1);
    radio->mouseUp(mouseAt(*radio, cell0));
    EXPECT_EQ(value("octave"), 0.0f);

    const auto unselected = localCentre(*radio, layout::octaveCell(2).face);
    const auto pixel = paintToImage(*radio).getPixelAt((int) unselected.x, (int) unselected.y);
    // An unselected cell's face is drawn in the sixth palette colour at alpha 0x99.
    EXPECT_TRUE(closeTo(pixel, zembrik2ui::palette()[6].withAlpha((juce::uint8) 0x99), 2));
    parent.removeChildComponent(radio.get());
}

// ---- buttons -----------------------------------------------------------------------------

struct ButtonTest : ::testing::Test {
    juce::Component face;   // the editor: whether the pointer is over the button asks it
    Button button;
    // Counts onClick calls, so releases that must not click can be checked.
    int clicks = 0;

    void SetUp() override
    {
        face.setBounds(0, 0, 980, 770);
        face.addAndMakeVisible(button);
        // The button sits at its place on the face, so a grid layout rectangle gives its bounds.
        button.setBounds(layout::oneFingerButton.toNearestInt());
        button.onClick = [this] { ++clicks; };
    }
    void TearDown() override { face.removeAllChildren(); }
    // The button's pixel at local (40, 24) must be fully opaque to count as lit.
    bool lit() { return paintToImage(button).getPixelAt(40, 24).getAlpha() == 255; }
};

TEST_F(ButtonTest, LitWhileOnOrPressed)
{
    EXPECT_FALSE(lit());
    // A press lights the button while it is held, and the release clicks once.
    button.mouseDown(mouseAt(button, {40, 24}));
    EXPECT_TRUE(lit());
    button.mouseUp(mouseAt(button, {40, 24}));
    EXPECT_FALSE(lit());
    EXPECT_EQ(clicks, 1);

    // With showPressed off, the press no longer lights the button.
    button.showPressed = false;
    button.mouseDown(mouseAt(button, {40, 24}));
    EXPECT_FALSE(lit()) << "a press alone does not light it";
    button.mouseUp(mouseAt(button, {40, 24}));

    // isOn keeps it lit through a press and a release.
    button.isOn = [] { return true; };
    EXPECT_TRUE(lit());
    button.mouseDown(mouseAt(button, {40, 24}));
    button.mouseUp(mouseAt(button, {40, 24}));
    EXPECT_TRUE(lit()) << "on stays lit whatever the mouse does";

    bool drawnLit = false;
    // A custom drawFace replaces the drawing and is told whether the button is lit.
    button.drawFace = [&](juce::Graphics&, bool isLit) { drawnLit = isLit; };
    paintToImage(button);
    EXPECT_TRUE(drawnLit);
}

TEST_F(ButtonTest, DraggingOutUnlightsAndAReleaseOutsideDoesNotClick)
{
    // Whether the pointer is over the button is a question for the window it is in.
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // A window on the desktop is needed to tell whether the pointer is over the button.
    face.addToDesktop(0);
    face.setVisible(true);
    const juce::Point<float> inside(40, 24), outside(200, 24);
    button.mouseDown(mouseAt(button, inside));
    // Dragging out clears the press and dragging back restores it.
    button.mouseDrag(mouseAt(button, outside, inside));
    EXPECT_FALSE(button.pressed);
    button.mouseDrag(mouseAt(button, inside, inside));
    EXPECT_TRUE(button.pressed);
    button.mouseDrag(mouseAt(button, outside, inside));
    // A release outside the button does not click.
    button.mouseUp(mouseAt(button, outside, inside));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, ADisabledButtonShowsThePressButDoesNotClick)
{
    // The press still shows when the parent is disabled, but the release does not click.
    face.setEnabled(false);
    button.mouseDown(mouseAt(button, {40, 24}));
    EXPECT_TRUE(button.pressed);
    button.mouseUp(mouseAt(button, {40, 24}));
    EXPECT_EQ(clicks, 0);

    // Greyed over its face area.
    button.faceArea = {875, 427, 82, 43};
    const auto pixel = paintToImage(button).getPixelAt(40, 24);
    // Inside the face area the pixel is the sixth palette colour at alpha 0x8c.
    EXPECT_TRUE(closeTo(pixel, zembrik2ui::palette()[6].withAlpha((juce::uint8) 0x8c), 2));
    EXPECT_TRUE(isClear(paintToImage(button), 1, 1)) << "outside the face area";
}

} // namespace
