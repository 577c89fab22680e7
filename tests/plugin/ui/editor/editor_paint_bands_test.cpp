// The editor lays only the part of its face picture that a repaint reaches: a face painted in
// bands must show, pixel for pixel, what one whole paint shows, by day and at night. (Bands
// across the whole width: where a clip starts a row the framework rounds a translucent
// picture's first pixel differently, whatever is laid.)
#include "plugin/image_compare.h"
#include "plugin/ui/editor/editor_fixture.h"

namespace {

using namespace editor_test;

using EditorPaintBands = EditorFixture;

juce::Image paintedFace(zembrik2ui::Zembrik2Editor& editor, const juce::RectangleList<int>& pieces)
{
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (const auto& piece : pieces) {
        juce::Graphics g(image);
        g.reduceClipRegion(piece);
        editor.paintEntireComponent(g, true);
    }
    return image;
}

TEST_F(EditorPaintBands, ShowWhatAWholePaintShows)
{
    auto& editor = openEditor();
    editor.setSize(980, 770);
    // Bands through the top bar, the screen, the knobs and the keyboard.
    juce::RectangleList<int> pieces;
    const int rows[] = {0, 5, 61, 240, 241, 498, 770};
    for (size_t r = 0; r + 1 < std::size(rows); ++r)
        pieces.addWithoutMerging(juce::Rectangle<int>::leftTopRightBottom(0, rows[r], 980, rows[r + 1]));
    for (bool night : {false, true}) {
        zembrik2ui::setNightFlag(night);
        editor.repaint();
        const auto whole = paintedFace(editor, juce::RectangleList<int>(editor.getLocalBounds()));
        const auto inPieces = paintedFace(editor, pieces);
        EXPECT_EQ(differingPixels(whole, inPieces), 0) << (night ? "night" : "day");
    }
}

} // namespace
