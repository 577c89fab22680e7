// The editor lays only the part of its face picture that a repaint reaches: a face painted in
// bands must show, pixel for pixel, what one whole paint shows, by day and at night, at the
// settings' default scale and at 1. (Bands across the whole width: where a clip starts a row
// the framework rounds a translucent picture's first pixel differently, whatever is laid.)
// Every pixel is painted: what the editor leaves to the chord screen, the screen covers.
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
    for (float scale : {1.0f, 0.75f}) {
        editor.setSize(juce::roundToInt(980 * scale), juce::roundToInt(770 * scale));
        // Bands through the top bar, the screen (its edges among them, which at 0.75 fall
        // inside rows), the knobs and the keyboard.
        juce::RectangleList<int> pieces;
        const int rows[] = {0, 5, 61, 213, 215, 240, 241, 498, 529, 531, 770}; // design grid
        for (size_t r = 0; r + 1 < std::size(rows); ++r) {
            const int top = juce::roundToInt(float(rows[r]) * scale), bottom = juce::roundToInt(float(rows[r + 1]) * scale);
            pieces.addWithoutMerging(juce::Rectangle<int>::leftTopRightBottom(0, top, editor.getWidth(), bottom));
        }
        for (bool night : {false, true}) {
            zembrik2ui::setNightFlag(night);
            editor.repaint();
            const auto whole = paintedFace(editor, juce::RectangleList<int>(editor.getLocalBounds()));
            const auto inPieces = paintedFace(editor, pieces);
            EXPECT_EQ(differingPixels(whole, inPieces), 0) << (night ? "night" : "day") << ", scale " << scale;
            int unpainted = 0;
            for (int y = 0; y < whole.getHeight(); ++y)
                for (int x = 0; x < whole.getWidth(); ++x)
                    unpainted += whole.getPixelAt(x, y).getAlpha() != 255;
            EXPECT_EQ(unpainted, 0) << (night ? "night" : "day") << ", scale " << scale;
        }
    }
}

} // namespace
