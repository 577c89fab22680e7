// Laying a picture only where the repaint reaches must give, under any clip, what laying the
// whole picture gives: at the picture's place, at any opacity, through clips of several pieces.
#include "ui/kit/PartShown.h"

#include <gtest/gtest.h>

namespace {

using namespace zembrik2ui;

// A picture with a different colour in every pixel and translucent parts, so a shifted or
// missing pixel shows.
juce::Image picture(juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image(format, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(x * 7), static_cast<juce::uint8>(y * 5),
                                                static_cast<juce::uint8>(x + y), static_cast<juce::uint8>(x % 3 == 0 ? 90 : 255)));
    return image;
}

struct ClipCase {
    const char* name;
    juce::RectangleList<int> clip;
};

TEST(PartShown, UnderAnyClipLaysWhatTheWholePictureLays)
{
    const juce::Rectangle<int> area {13, 9, 60, 40}; // where the picture lies, in paint units
    juce::RectangleList<int> rowsAndColumns;
    rowsAndColumns.add({0, 20, 100, 4});
    rowsAndColumns.add({30, 0, 3, 70});
    rowsAndColumns.add({60, 40, 30, 30});
    const ClipCase clips[] = {
        {"everything", juce::RectangleList<int>({0, 0, 100, 70})},
        {"a spot inside", juce::RectangleList<int>({20, 15, 9, 6})},
        {"across the picture's edge", juce::RectangleList<int>({5, 40, 30, 20})},
        {"beside the picture", juce::RectangleList<int>({80, 0, 20, 70})},
        {"rows and columns", rowsAndColumns},
    };
    for (float scale : {1.0f, 1.5f})
        for (float opacity : {1.0f, 0.6f})
            for (auto format : {juce::Image::RGB, juce::Image::ARGB})
                for (const auto& c : clips) {
                    const auto image = picture(format, juce::roundToInt(60 * scale), juce::roundToInt(40 * scale));
                    const int w = juce::roundToInt(100 * scale), h = juce::roundToInt(70 * scale);
                    juce::Image whole(juce::Image::ARGB, w, h, true), shown(juce::Image::ARGB, w, h, true);
                    for (auto* target : {&whole, &shown}) {
                        juce::Graphics g(*target);
                        g.fillAll(juce::Colour(0xff405060));
                        g.addTransform(juce::AffineTransform::scale(scale));
                        g.reduceClipRegion(c.clip);
                        g.setOpacity(opacity);
                        if (target == &whole)
                            g.drawImage(image, area.toFloat());
                        else
                            drawPictureShown(g, image, area);
                    }
                    int differing = 0;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            differing += whole.getPixelAt(x, y) != shown.getPixelAt(x, y);
                    EXPECT_EQ(differing, 0) << c.name << ", scale " << scale << ", opacity " << opacity
                                            << (format == juce::Image::RGB ? ", RGB" : ", ARGB");
                }
}

} // namespace
