// The last steps of the framework's fills, for fills of our own into pictures of our own: a
// row's crossings (where its coverage changes, in 1/256 pixels) sorted and summed into the
// coverage from each crossing on, and walked pixel by pixel, blending one colour as the
// framework's solid colour filler blends it. Each step does what the framework's does, so
// the pixels are the framework's to the byte.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace zembrik2ui::coverage {

// The framework's coverage grid: 256 steps to a pixel, full coverage 255.
inline constexpr int steps = 256;
inline constexpr int full = 255;

struct Crossing {
    int x;
    int level;
};

// Lays one colour into a picture's rows (PixelType: juce::PixelRGB or juce::PixelARGB) as the
// framework's solid colour filler does: a lone pixel blends the colour with its coverage as an
// extra alpha, a run of pixels takes the colour with its alpha scaled by the coverage first
// and is replaced outright where that alpha is full.
template <typename PixelType>
class SolidFill {
public:
    SolidFill(const juce::Image::BitmapData& picture, juce::PixelARGB fillColour) : pixels(picture), colour(fillColour)
    {
        jassert(pixels.pixelStride == sizeof(PixelType));
    }

    void row(int y) { line = reinterpret_cast<PixelType*>(pixels.getLinePointer(y)); }

    // Inlined into the walks, which call these for most pixels.
    forcedinline void pixel(int x, int level) const { line[x].blend(colour, static_cast<juce::uint32>(level)); }
    forcedinline void pixelFull(int x) const { line[x].blend(colour); }
    forcedinline void run(int x, int width, int level) const { lay(line + x, width, scaled(level)); }
    forcedinline void runFull(int x, int width) const { lay(line + x, width, colour); }

    void rectangle(int x, int y, int width, int height, int level)
    {
        const auto scaledColour = scaled(level);
        for (int r = 0; r < height; ++r) {
            row(y + r);
            lay(line + x, width, scaledColour);
        }
    }

private:
    juce::PixelARGB scaled(int level) const
    {
        auto c = colour;
        c.multiplyAlpha(level);
        return c;
    }

    static void lay(PixelType* dest, int width, juce::PixelARGB c)
    {
        if (c.getAlpha() >= 0xff)
            for (int i = 0; i < width; ++i)
                dest[i].set(c);
        else
            for (int i = 0; i < width; ++i)
                dest[i].blend(c);
    }

    const juce::Image::BitmapData& pixels;
    const juce::PixelARGB colour;
    PixelType* line = nullptr;
};

// Walks a row from crossing to crossing, given their x and the coverage from there on, as the
// framework walks a row of its table: a pixel that the coverage changes within is laid alone
// with the sum of its parts, the whole pixels between as a run of the coverage there. The x
// are never negative here (the clip lies within the picture), so shifts stand for divisions.
template <typename Fill>
class RowWalk {
public:
    explicit RowWalk(const Fill& solid) : fill(solid) {}

    forcedinline void next(int endX, int endLevel)
    {
        if (started) {
            const int endPixel = endX >> 8;
            if (endPixel == x >> 8) {
                pending += (endX - x) * level;
            } else {
                pending += (steps - (x & 255)) * level;
                const int firstPixel = x >> 8;
                layPixel(firstPixel, pending >> 8);
                const int runWidth = endPixel - (firstPixel + 1);
                if (level > 0 && runWidth > 0)
                    fill.run(firstPixel + 1, runWidth, level);
                pending = (endX & 255) * level;
            }
        }
        started = true;
        x = endX;
        level = endLevel;
    }

    void finish() const
    {
        if (started)
            layPixel(x >> 8, pending >> 8);
    }

private:
    forcedinline void layPixel(int at, int coverage) const
    {
        if (coverage >= full)
            fill.pixelFull(at);
        else if (coverage > 0)
            fill.pixel(at, coverage);
    }

    const Fill& fill;
    bool started = false;
    int x = 0;
    int level = 0;
    int pending = 0; // coverage of the pixel under x, times 256
};

// Sorts a row's crossings by x, by insertion: they come nearly in order.
inline void sortRow(Crossing* row, int count)
{
    for (int i = 1; i < count; ++i)
        if (row[i].x < row[i - 1].x) {
            const auto item = row[i];
            int j = i;
            for (; j > 0 && row[j - 1].x > item.x; --j)
                row[j] = row[j - 1];
            row[j] = item;
        }
}

} // namespace zembrik2ui::coverage
