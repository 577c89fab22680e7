// The one table of face rectangles: the keyboard's key geometry and the lit areas that the
// face images are checked against.
#include "ui/kit/FaceLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace zembrik2ui::layout;

TEST(FaceLayout, KeysFillTheKeyboardWithBlackKeysOnTheWhiteBoundaries)
{
    // Grid positions: the first key, note 24, starts at 0.
    EXPECT_NEAR(keyRange(60).getStart(), 686.0f - 274.4f, 1e-3f);
    EXPECT_NEAR(keyRange(60).getEnd(), 705.6f - 274.4f, 1e-3f);
    EXPECT_NEAR(keyRange(61).getStart(), 700.308f - 274.4f, 1e-3f);
    EXPECT_NEAR(keyRange(61).getEnd(), 710.892f - 274.4f, 1e-3f);
    EXPECT_NEAR(keyRange(keyboardLowestNote).getStart(), 0.0f, 1e-4f);
    EXPECT_NEAR(keyRange(keyboardHighestNote).getEnd(), keyboard.getWidth(), 1e-3f);

    int whiteKeys = 0;
    for (int note = keyboardLowestNote; note <= keyboardHighestNote; ++note)
        whiteKeys += isBlackKey(note) ? 0 : 1;
    EXPECT_EQ(whiteKeys, 50);
}

TEST(FaceLayout, LitAreasLieOnTheFaceAwayFromTheScreenAndGlideKnob)
{
    const Rect grid{0, 0, gridWidth, gridHeight};
    for (const auto& area : litFaceAreas()) {
        EXPECT_TRUE(grid.contains(area)) << area.toString();
        // The screen and the glide knob are never lit.
        EXPECT_FALSE(area.intersects(screen)) << area.toString();
        EXPECT_FALSE(area.intersects(upperKnob(glideKnob).bounds)) << area.toString();
    }
    EXPECT_EQ(faceImageArea(2), lowerPanel);
    EXPECT_EQ(faceImageOrigin(glassKind), screen.getTopLeft());
}

} // namespace
