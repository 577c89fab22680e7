// RectangleListFill lays the same bytes into a picture as juce::Graphics::fillRectList with
// the clip reduced to a rectangle: the two are run on copies of one picture and every byte
// is compared.
#include "ui/kit/RectangleListFill.h"

#include "support/alloc_counter.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <functional>

namespace {

using zembrik2ui::RectangleListFill;

// The pictures: opaque noise or a gradient, see-through, or RGB noise (the chord screen's own
// picture is RGB).
enum class Backdrop { noise, gradient, transparent, rgbNoise };

juce::Image makePicture(int width, int height, Backdrop backdrop, juce::Random& random)
{
    juce::Image picture(backdrop == Backdrop::rgbNoise ? juce::Image::RGB : juce::Image::ARGB, width, height, true,
                        juce::SoftwareImageType());
    const juce::Image::BitmapData data(picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (backdrop == Backdrop::noise || backdrop == Backdrop::rgbNoise)
                data.setPixelColour(x, y, juce::Colour(0xff000000u | (juce::uint32) random.nextInt(0x1000000)));
            else if (backdrop == Backdrop::gradient)
                data.setPixelColour(x, y, juce::Colour((juce::uint8) (x * 255 / width), (juce::uint8) (y * 255 / height),
                                                       (juce::uint8) ((x + y) * 127 / (width + height)), (juce::uint8) 255));
        }
    return picture;
}

struct Outcome {
    size_t differing = 0; // bytes where our fill and the framework's disagree
    size_t changed = 0;   // bytes the framework changed, so that a case that draws nothing shows
};

Outcome fillBothWays(RectangleListFill& ours, const juce::Image& picture, juce::Rectangle<int> clip,
                     const juce::RectangleList<float>& list, juce::Colour colour)
{
    auto framework = picture.createCopy();
    {
        juce::Graphics g(framework);
        g.reduceClipRegion(clip);
        g.setColour(colour);
        g.fillRectList(list);
    }
    auto mine = picture.createCopy();
    {
        const juce::Image::BitmapData data(mine, juce::Image::BitmapData::readWrite);
        ours.fill(data, clip, list, colour);
    }

    const juce::Image::BitmapData a(framework, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(mine, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData before(picture, juce::Image::BitmapData::readOnly);
    Outcome outcome;
    for (int y = 0; y < a.height; ++y)
        for (int i = 0; i < a.width * a.pixelStride; ++i) {
            outcome.differing += a.getLinePointer(y)[i] != b.getLinePointer(y)[i];
            outcome.changed += a.getLinePointer(y)[i] != before.getLinePointer(y)[i];
        }
    return outcome;
}

// Strips like those of a ribbon's edge: a walk from left to right of narrow strips, each
// starting where the last ended and now and then a little before it; the ribbon now runs flat
// (strips of one top and bottom side by side), now wanders. Some strips fit in one row, most
// span several.
void addEdgeStrips(juce::RectangleList<float>& list, juce::Random& random, juce::Rectangle<float> area, int count)
{
    float x = area.getX() + random.nextFloat() * 0.5f * area.getWidth();
    float middle = area.getY() + random.nextFloat() * area.getHeight();
    float height = 1.0f;
    for (int i = 0; i < count; ++i) {
        const float width = 0.1f + 1.1f * random.nextFloat();
        if (random.nextBool()) {
            height = random.nextInt(4) == 0 ? 0.05f + 0.9f * random.nextFloat() : 0.5f + 7.5f * random.nextFloat();
            middle += 2.0f * (random.nextFloat() - 0.5f);
        }
        list.addWithoutMerging({x, middle - 0.5f * height, width, height});
        if (random.nextInt(10) != 0)
            x += width;
        else // back a little, as where a sub-path ends; now and then by just 1/256 of a pixel
            x += random.nextBool() ? width - 1.0f / 256.0f : -width * random.nextFloat();
    }
}

// Strips side by side, now and then overlapping the one before by 1/256 of a pixel, the
// least the coverage grid tells apart.
void addHairOverlaps(juce::RectangleList<float>& list, juce::Random& random, juce::Rectangle<float> area, int count)
{
    float x = area.getX() + random.nextFloat() * 0.5f * area.getWidth();
    const float top = area.getY() + random.nextFloat() * 0.5f * area.getHeight();
    for (int i = 0; i < count; ++i) {
        const float width = 0.25f * float(1 + random.nextInt(4));
        list.addWithoutMerging({x, top + 0.125f * float(random.nextInt(9)), width, 2.5f});
        x += random.nextInt(3) == 0 ? width - 1.0f / 256.0f : width;
    }
}

// Pairs of rectangles half a pixel high in the same half of one row, overlapping: where both
// lie the coverage sums to 256, one more than full.
void addHalfPixelPairs(juce::RectangleList<float>& list, juce::Random& random, juce::Rectangle<float> area, int count)
{
    for (int i = 0; i < count; ++i) {
        const float x = area.getX() + random.nextFloat() * (area.getWidth() - 6.0f);
        const float y = std::floor(area.getY() + random.nextFloat() * (area.getHeight() - 1.0f)) + (random.nextBool() ? 0.5f : 0.0f);
        list.addWithoutMerging({x, y, 0.3f + 3.0f * random.nextFloat(), 0.5f});
        list.addWithoutMerging({x + random.nextFloat(), y, 0.3f + 3.0f * random.nextFloat(), 0.5f});
    }
}

// Rectangles of any size anywhere in the area, overlapping one another.
void addOverlapping(juce::RectangleList<float>& list, juce::Random& random, juce::Rectangle<float> area, int count)
{
    for (int i = 0; i < count; ++i) {
        const float width = 0.05f + random.nextFloat() * 0.4f * area.getWidth();
        const float height = 0.05f + random.nextFloat() * 0.4f * area.getHeight();
        list.addWithoutMerging({area.getX() + random.nextFloat() * (area.getWidth() - width),
                                area.getY() + random.nextFloat() * (area.getHeight() - height), width, height});
    }
}

// Rectangles on whole pixels, some sharing sides.
void addWholePixels(juce::RectangleList<float>& list, juce::Random& random, juce::Rectangle<float> area, int count)
{
    for (int i = 0; i < count; ++i) {
        const int width = 1 + random.nextInt(6), height = 1 + random.nextInt(6);
        list.addWithoutMerging({area.getX() + (float) random.nextInt((int) area.getWidth() - width),
                                area.getY() + (float) random.nextInt((int) area.getHeight() - height), (float) width,
                                (float) height});
    }
}

// Rectangles that lie partly or wholly outside the area, on each of its sides.
void addAcrossSides(juce::RectangleList<float>& list, juce::Random& random, juce::Rectangle<float> area, int count)
{
    for (int i = 0; i < count; ++i) {
        const float width = 0.2f + 12.0f * random.nextFloat(), height = 0.2f + 12.0f * random.nextFloat();
        const float along = random.nextFloat();
        const float across = 2.0f * (random.nextFloat() - 0.5f) * 8.0f;
        juce::Point<float> centre;
        switch (random.nextInt(4)) {
        case 0: centre = {area.getX() + across, area.getY() + along * area.getHeight()}; break;
        case 1: centre = {area.getRight() + across, area.getY() + along * area.getHeight()}; break;
        case 2: centre = {area.getX() + along * area.getWidth(), area.getY() + across}; break;
        default: centre = {area.getX() + along * area.getWidth(), area.getBottom() + across}; break;
        }
        list.addWithoutMerging(juce::Rectangle<float>(width, height).withCentre(centre));
    }
}

// Rectangles too thin or too short to cover any of the 1/256 pixel grid, or empty, or inverted,
// among a few ordinary ones: the thin ones still widen the list's bounds.
void addDegenerate(juce::RectangleList<float>& list, juce::Random& random, juce::Rectangle<float> area, int count)
{
    for (int i = 0; i < count; ++i) {
        const float x = area.getX() + random.nextFloat() * area.getWidth();
        const float y = area.getY() + random.nextFloat() * area.getHeight();
        switch (random.nextInt(5)) {
        case 0: list.addWithoutMerging({x, y, 0.001f, 3.0f}); break;
        case 1: list.addWithoutMerging({x, y, 2.0f, 0.001f}); break;
        case 2: list.addWithoutMerging({x, y, 0.0f, 4.0f}); break;
        case 3: list.addWithoutMerging({x, y, -2.0f, -3.0f}); break;
        default: list.addWithoutMerging({x, y, 0.3f + random.nextFloat(), 0.3f + 3.0f * random.nextFloat()}); break;
        }
    }
}

using ListMaker = std::function<void(juce::RectangleList<float>&, juce::Random&, juce::Rectangle<float>, int)>;

struct ListCase {
    const char* name;
    ListMaker make;
    int count;
    int width, height;
    juce::Rectangle<int> clip;
    juce::uint32 colour;
    Backdrop backdrop;
    bool aroundTheClip = false; // the rectangles are laid about the clip rather than the picture
};

TEST(RectangleListFill, LaysTheFrameworksBytesForEachKindOfList)
{
    const juce::Rectangle<int> whole(0, 0, 1000, 1000);
    const ListCase cases[] = {
        {"edge strips, opaque colour", addEdgeStrips, 60, 131, 61, {3, 4, 120, 50}, 0xffe24a46, Backdrop::noise},
        {"edge strips, alpha 0x59", addEdgeStrips, 90, 131, 61, {3, 4, 120, 50}, 0x59f0ad3c, Backdrop::gradient},
        {"edge strips, small alpha", addEdgeStrips, 120, 97, 43, whole, 0x0c6c97d8, Backdrop::noise},
        {"edge strips, transparent picture", addEdgeStrips, 60, 131, 61, {10, 0, 90, 61}, 0x59fc87a7, Backdrop::transparent},
        {"edge strips, RGB picture", addEdgeStrips, 90, 131, 61, {3, 4, 120, 50}, 0x59f0ad3c, Backdrop::rgbNoise},
        {"overlapping, opaque, RGB picture", addOverlapping, 25, 77, 59, {5, 5, 60, 40}, 0xff141415, Backdrop::rgbNoise},
        {"across the clip's sides, RGB picture", addAcrossSides, 40, 101, 67, {20, 15, 50, 30}, 0x20e24a46, Backdrop::rgbNoise, true},
        {"edge strips, clip narrower than the walk", addEdgeStrips, 120, 131, 61, {40, 12, 23, 17}, 0xffffffff, Backdrop::noise, true},
        {"overlapping, opaque", addOverlapping, 25, 77, 59, {5, 5, 60, 40}, 0xff141415, Backdrop::gradient},
        {"overlapping, half alpha", addOverlapping, 25, 77, 59, whole, 0x80eeebe5, Backdrop::noise},
        {"strips overlapping by 1/256 of a pixel", addHairOverlaps, 40, 61, 29, whole, 0x59e24a46, Backdrop::noise},
        {"half-pixel pairs summing past full", addHalfPixelPairs, 12, 61, 29, {1, 1, 58, 26}, 0x59e24a46, Backdrop::noise},
        {"whole pixels, opaque", addWholePixels, 30, 53, 37, {2, 3, 40, 30}, 0xff5d5d60, Backdrop::noise},
        {"whole pixels, alpha 0x59", addWholePixels, 30, 53, 37, whole, 0x59e6e6e7, Backdrop::transparent},
        {"across the clip's sides", addAcrossSides, 40, 101, 67, {20, 15, 50, 30}, 0xffe24a46, Backdrop::noise, true},
        {"across the clip's sides, small alpha", addAcrossSides, 40, 101, 67, {20, 15, 50, 30}, 0x20e24a46, Backdrop::gradient, true},
        {"across the picture's sides", addAcrossSides, 40, 101, 67, whole, 0x59e24a46, Backdrop::gradient},
        {"thin, empty and inverted among others", addDegenerate, 30, 89, 47, {4, 4, 80, 40}, 0xc0e24a46, Backdrop::noise},
    };
    RectangleListFill fill;
    juce::Random random(3901);
    for (const auto& c : cases) {
        const auto picture = makePicture(c.width, c.height, c.backdrop, random);
        juce::RectangleList<float> list;
        c.make(list, random, (c.aroundTheClip ? c.clip : picture.getBounds()).toFloat(), c.count);
        const auto outcome = fillBothWays(fill, picture, c.clip, list, juce::Colour(c.colour));
        EXPECT_EQ(outcome.differing, 0u) << c.name;
        EXPECT_GT(outcome.changed, 0u) << c.name;
    }
}

TEST(RectangleListFill, LaysNothingForListsOutsideTheClipOrAnEmptyClip)
{
    RectangleListFill fill;
    juce::Random random(3902);
    const auto picture = makePicture(64, 48, Backdrop::noise, random);
    juce::RectangleList<float> left, below, none;
    addEdgeStrips(left, random, {0.0f, 0.0f, 10.0f, 48.0f}, 40);
    addEdgeStrips(below, random, {0.0f, 40.0f, 64.0f, 8.0f}, 40);
    const struct {
        const char* name;
        const juce::RectangleList<float>& list;
        juce::Rectangle<int> clip;
    } cases[] = {
        {"strips left of the clip", left, {30, 0, 30, 48}},
        {"strips below the clip", below, {0, 0, 64, 20}},
        {"an empty clip", left, {5, 5, 0, 10}},
        {"a clip off the picture", left, {-40, 0, 30, 48}},
        {"an empty list", none, {0, 0, 64, 48}},
    };
    for (const auto& c : cases) {
        const auto outcome = fillBothWays(fill, picture, c.clip, c.list, juce::Colours::red);
        EXPECT_EQ(outcome.differing, 0u) << c.name;
        EXPECT_EQ(outcome.changed, 0u) << c.name;
    }
}

// A list of one rectangle takes the framework's own way for a lone rectangle.
TEST(RectangleListFill, LaysTheFrameworksBytesForARectangleOnItsOwn)
{
    const juce::Rectangle<float> rectangles[] = {
        {10.3f, 5.6f, 0.4f, 0.3f},             // within one pixel
        {10.3f, 5.6f, 0.4f, 6.3f},             // within one column
        {10.3f, 5.6f, 7.4f, 0.3f},             // within one row
        {12.0f, 4.0f, 1.0f, 9.0f},             // one whole pixel wide
        {12.0f, 4.25f, 1.0f, 9.5f},            // one whole pixel wide, fractional ends
        {7.0f, 3.0f, 20.0f, 11.0f},            // whole pixels
        {7.2f, 3.7f, 20.5f, 11.1f},            // fractional on every side
        {6.99609375f, 2.99609375f, 8.0f, 8.0f}, // sides 1/256 short of a pixel's edge
        {-3.5f, 8.4f, 10.0f, 3.0f},            // across the clip's left side
        {35.5f, 8.4f, 10.0f, 3.0f},            // across its right side
        {15.5f, -2.4f, 6.0f, 5.0f},            // across its top
        {15.5f, 28.6f, 6.0f, 5.0f},            // across its bottom
        {1.5f, 1.5f, 60.0f, 60.0f},            // over the whole clip
        {50.5f, 8.4f, 4.0f, 3.0f},             // outside it
    };
    const juce::uint32 colours[] = {0xffe24a46, 0x59f0ad3c, 0x08ffffff};
    const juce::Rectangle<int> clip(2, 1, 38, 30);
    RectangleListFill fill;
    juce::Random random(3903);
    const auto picture = makePicture(47, 35, Backdrop::noise, random);
    for (const auto& r : rectangles)
        for (const auto colour : colours) {
            juce::RectangleList<float> list(r);
            EXPECT_EQ(fillBothWays(fill, picture, clip, list, juce::Colour(colour)).differing, 0u)
                << r.toString() << " in " << juce::String::toHexString((int) colour);
        }
}

// The fill keeps its storage from call to call: once it has filled a list that spans more
// rows with more rectangles, a frame's lists fill without a single allocation.
TEST(RectangleListFill, AllocatesNothingOnceItHasFilledALargerList)
{
    RectangleListFill fill;
    juce::Random random(3905);
    auto picture = makePicture(200, 120, Backdrop::noise, random);
    const auto area = picture.getBounds().toFloat();
    juce::RectangleList<float> large, edges[4];
    addOverlapping(large, random, area, 150);
    for (auto& edge : edges)
        addEdgeStrips(edge, random, area, 60);

    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readWrite);
    fill.fill(pixels, picture.getBounds(), large, juce::Colours::white);
    const zembrik::test::AllocationScope scope;
    for (const auto& edge : edges)
        fill.fill(pixels, {10, 5, 170, 100}, edge, juce::Colour(0x59e24a46));
    EXPECT_EQ(scope.count(), 0u);
}

// One fill kept over thousands of lists of every kind, size and clip, as the screen keeps it
// from frame to frame.
TEST(RectangleListFill, LaysTheFrameworksBytesForThousandsOfRandomLists)
{
    const ListMaker makers[] = {addEdgeStrips,  addOverlapping,    addWholePixels,  addAcrossSides,
                                addDegenerate, addHalfPixelPairs, addHairOverlaps};
    const juce::uint8 alphas[] = {0xff, 0x59, 0x01, 0x80, 0xfe};
    RectangleListFill fill;
    juce::Random random(3904);
    int failures = 0, drawn = 0;
    for (int round = 0; round < 3000 && failures < 5; ++round) {
        const int width = 8 + random.nextInt(120), height = 8 + random.nextInt(70);
        const auto backdrop = round % 10 == 0 ? Backdrop::transparent : round % 3 == 0 ? Backdrop::rgbNoise : Backdrop::noise;
        const auto picture = makePicture(width, height, backdrop, random);
        juce::RectangleList<float> list;
        const int kinds = 1 + random.nextInt(2);
        for (int k = 0; k < kinds; ++k)
            makers[random.nextInt((int) std::size(makers))](list, random, picture.getBounds().toFloat(), 1 + random.nextInt(round % 7 == 0 ? 150 : 30));
        const int clipX = random.nextInt(width), clipY = random.nextInt(height);
        const juce::Rectangle<int> clip = random.nextInt(4) == 0
                                              ? picture.getBounds()
                                              : juce::Rectangle<int>(clipX - 2, clipY - 2, 1 + random.nextInt(width),
                                                                     1 + random.nextInt(height));
        const auto colour = juce::Colour(0x00ffffffu & (juce::uint32) random.nextInt()).withAlpha(alphas[random.nextInt(5)]);
        const auto outcome = fillBothWays(fill, picture, clip, list, colour);
        drawn += outcome.changed > 0;
        if (outcome.differing != 0) {
            ++failures;
            ADD_FAILURE() << "round " << round << ": " << outcome.differing << " bytes differ, "
                          << list.getNumRectangles() << " rectangles, clip " << clip.toString();
        }
    }
    // Most lists lay something: a loop of lists that all missed would prove nothing.
    EXPECT_GT(drawn, 1500);
}

} // namespace
