#include "plugin/ui/panels/topbar_fixtures.h"
#include "ui/rack/LinkJacks.h"

#include <gtest/gtest.h>

namespace zembrik2ui {
namespace {

using Jack = LinkJacks::Jack;

// Effect jacks with keys 10, 11, ... in a list of the face's height (30 units).
std::vector<Jack> effectJacks(int count)
{
    std::vector<Jack> jacks;
    for (int i = 0; i < count; ++i)
        jacks.push_back({10 + i, "Fx " + juce::String(i), false, false});
    return jacks;
}

struct JackList : ::testing::Test {
    LinkJacks list;
    std::vector<Jack> jacks;

    void SetUp() override
    {
        list.setSize(120, 30);
        list.getJacks = [this] { return jacks; };
    }
};

struct RowCase {
    int jackCount;
    float y;
    int key; // expected, -1 for none
};

TEST_F(JackList, RowsShareTheHeightCentredAtMostSixteenHigh)
{
    // One jack: a 16-unit row from 7 to 23. Two: 15-unit rows from the top. Six: 5-unit rows.
    const RowCase cases[] = {
        {1, 6.9f, -1}, {1, 7.0f, 10},  {1, 22.9f, 10}, {1, 23.0f, -1},
        {2, -0.1f, -1}, {2, 0.0f, 10}, {2, 14.9f, 10}, {2, 15.0f, 11}, {2, 29.9f, 11}, {2, 30.0f, -1},
        {6, 4.9f, 10}, {6, 5.0f, 11}, {6, 24.9f, 14}, {6, 25.0f, 15}, {6, 29.9f, 15}, {6, 30.0f, -1},
    };
    for (const auto& c : cases) {
        jacks = effectJacks(c.jackCount);
        // Only the height counts: far right of the list still hits the row.
        EXPECT_EQ(list.jackAt({500.0f, c.y}), c.key) << c.jackCount << " jacks at y " << c.y;
        EXPECT_EQ(list.jackAt({0.0f, c.y}), c.key) << c.jackCount << " jacks at y " << c.y;
    }
}

TEST_F(JackList, NoJacksOrNoSourceHitNothing)
{
    EXPECT_EQ(list.jackAt({5.0f, 15.0f}), -1);
    EXPECT_EQ(list.tooltipAt({5.0f, 15.0f}), "");
    list.getJacks = nullptr;
    EXPECT_EQ(list.jackAt({5.0f, 15.0f}), -1);
    EXPECT_EQ(list.tooltipAt({5.0f, 15.0f}), "");

    // Nothing is drawn either.
    juce::Image image(juce::Image::ARGB, 120, 30, true);
    juce::Graphics g(image);
    list.paintEntireComponent(g, false);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
}

TEST_F(JackList, TooltipsNameTheJackAndWhatAClickDoes)
{
    struct Case {
        Jack jack;
        const char* tooltip;
    };
    const Case cases[] = {
        {{3, "Rack Test Gain", false, true}, "RACK TEST GAIN  (fx): click to hide its window"},
        {{4, "Echo box", false, false}, "ECHO BOX  (fx): click to show its window"},
        {{300, "Rack Test Sine", true, true}, "RACK TEST SINE  (synth): click to hide its window"},
        {{300, "Rack Test Sine", true, false}, "RACK TEST SINE  (synth): click to show its window"},
    };
    for (const auto& c : cases) {
        jacks = {c.jack};
        EXPECT_EQ(list.tooltipAt({40.0f, 15.0f}), c.tooltip);
        EXPECT_EQ(list.tooltipAt({40.0f, 3.0f}), "") << "above the only row";
    }

    // With two jacks the lower row speaks for the second.
    jacks = {{1, "Upper", false, false}, {2, "Lower", false, true}};
    EXPECT_EQ(list.tooltipAt({40.0f, 20.0f}), "LOWER  (fx): click to hide its window");
}

TEST_F(JackList, ReleasingOnAJackPassesItsKey)
{
    jacks = effectJacks(2);
    std::vector<int> clicked;
    list.mouseUp(testing::mouseAt(list, {30.0f, 20.0f}));
    list.onJackClicked = [&](int key) { clicked.push_back(key); };
    list.mouseUp(testing::mouseAt(list, {30.0f, 20.0f}));
    list.mouseUp(testing::mouseAt(list, {30.0f, 2.0f}));
    list.mouseUp(testing::mouseAt(list, {30.0f, 31.0f})); // below the rows
    EXPECT_EQ(clicked, (std::vector<int>{11, 10}));
}

TEST_F(JackList, EachJackGetsALightOnItsRow)
{
    jacks = effectJacks(2);
    juce::Image image(juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g(image);
        list.paintEntireComponent(g, false);
    }
    // The lights' opaque centres sit at x 6 on the rows' centre lines, 7.5 and 22.5.
    for (const int y : {7, 22}) {
        const auto centre = image.getPixelAt(6, y);
        EXPECT_EQ(centre.getARGB(), 0xff22b866u) << "y " << y;
    }
    EXPECT_EQ(image.getPixelAt(6, 15).getAlpha(), 0) << "between the lights";
}

} // namespace
} // namespace zembrik2ui
