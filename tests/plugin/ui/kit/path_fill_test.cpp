// Our own path fill against the framework's: the same pixels, to the byte, for the paths the
// chord screen fills (its trails' strokes and dots) and for awkward ones, in both picture
// formats, under clips that cut them, through the transforms the screen draws with at the
// window's scales (its place falling between pixels at some).
#include "ui/kit/PathFill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using zembrik2ui::PathFill;

// Every picture here is made at this size, and differingBytes walks only these rows and columns,
// so both pictures it compares must be this size.
constexpr int pictureWidth = 157, pictureHeight = 101;

// A picture with something under the fill: noise, opaque (as the screen's backdrop is), or
// see-through in the ARGB case.
juce::Image noise(juce::Image::PixelFormat format, bool opaque, unsigned seed)
{
    juce::Image image(format, pictureWidth, pictureHeight, true);
    // The generator is seeded, so one seed always lays the same noise. The test relies on this to
    // rebuild an unfilled picture by calling again with the seed it used.
    std::mt19937 random(seed);
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            // The alpha draw happens only for see-through pictures. An opaque picture and a
            // see-through one made from the same seed therefore get different colours.
            const auto alpha = opaque ? 255u : random() % 256u;
            image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(random() % 256u), static_cast<juce::uint8>(random() % 256u),
                                                static_cast<juce::uint8>(random() % 256u), static_cast<juce::uint8>(alpha)));
        }
    return image;
}

int differingBytes(const juce::Image& a, const juce::Image& b)
{
    // The compare reads each row's pixelStride bytes per pixel, using the stride of a for both
    // pictures. The count is in bytes rather than pixels, and both pictures must share a format.
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly), pb(b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < pictureHeight; ++y)
        for (int i = 0; i < pictureWidth * pa.pixelStride; ++i)
            count += pa.getLinePointer(y)[i] != pb.getLinePointer(y)[i];
    return count;
}

// The name goes only into failure messages. The maker draws from the generator it is given, so
// each call yields a new path.
struct PathCase {
    std::string name;
    std::function<juce::Path(std::mt19937&)> make;
};

// Wavy trails run level and wave with amplitude 2.5 around their start row. Straight ones get a
// slope in [-1, 1) instead, and the slope draw is taken only for straight trails.
juce::Path trail(std::mt19937& random, bool wavy)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    juce::Path line;
    // The start x lies in [-10, 30), so some trails begin left of the picture and the fill must
    // cut them at its edge.
    const float x0 = -10.0f + 40.0f * u(random), y0 = 10.0f + 80.0f * u(random);
    line.startNewSubPath(x0, y0);
    const float slope = wavy ? 0.0f : 2.0f * u(random) - 1.0f;
    const float phase = 7.0f * u(random);
    for (int i = 1; i <= 30; ++i) {
        // Thirty steps of 1.0906922 units put the last point about 32.7 units right of the start.
        const float x = x0 + 1.0906922f * float(i);
        line.lineTo(x, y0 + slope * float(i) + (wavy ? 2.5f * std::sin(0.4f * float(i) + phase) : 0.0f));
    }
    return line;
}

std::vector<PathCase> pathCases()
{
    return {
        {"a trail's halo, round", [](std::mt19937& r) {
             juce::Path out;
             juce::PathStrokeType(5.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                 .createStrokedPath(out, trail(r, true));
             return out;
         }},
        {"a glide's line, round", [](std::mt19937& r) {
             juce::Path out;
             juce::PathStrokeType(1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                 .createStrokedPath(out, trail(r, false));
             return out;
         }},
        {"a held note, mitred and butt", [](std::mt19937& r) {
             std::uniform_real_distribution<float> u(0.0f, 100.0f);
             juce::Path line, out;
             const float y = u(r);
             line.startNewSubPath(u(r) - 20.0f, y);
             line.lineTo(u(r) + 60.0f, y);
             // Stroke type with only a thickness given, so JUCE's defaults apply: mitred joins and
             // butt ends. At 0.9 the stroke is thinner than a pixel.
             juce::PathStrokeType(0.9f).createStrokedPath(out, line);
             return out;
         }},
        {"dots", [](std::mt19937& r) {
             std::uniform_real_distribution<float> u(0.0f, 1.0f);
             juce::Path out;
             const float d = 1.0f + 12.0f * u(r);
             // The diameter ranges from 1 to 13, and the corner can be as far out as -5, so some
             // dots cross the picture's sides.
             out.addEllipse(-5.0f + 160.0f * u(r), -5.0f + 100.0f * u(r), d, d);
             return out;
         }},
        {"a star's rays", [](std::mt19937& r) {
             std::uniform_real_distribution<float> u(0.0f, 1.0f);
             juce::Path out, ray;
             const float x = 150.0f * u(r), y = 100.0f * u(r);
             ray.startNewSubPath(x - 5.0f, y - 1.3f);
             ray.lineTo(x + 5.0f, y + 1.3f);
             juce::PathStrokeType(0.9f).createStrokedPath(out, ray);
             return out;
         }},
        {"a crossed polygon, even-odd", [](std::mt19937& r) {
             // Ten vertices drawn across x from -20 to 180 and y from -12 to 108 spill past every
             // side and cross themselves. Even-odd filling leaves holes where the edges cross.
             std::uniform_real_distribution<float> u(-20.0f, 180.0f);
             juce::Path out;
             out.startNewSubPath(u(r), u(r) * 0.6f);
             for (int i = 0; i < 9; ++i)
                 out.lineTo(u(r), u(r) * 0.6f);
             out.closeSubPath();
             out.setUsingNonZeroWinding(false);
             return out;
         }},
        {"a crossed polygon, non-zero", [](std::mt19937& r) {
             std::uniform_real_distribution<float> u(-20.0f, 180.0f);
             juce::Path out;
             out.startNewSubPath(u(r), u(r) * 0.6f);
             for (int i = 0; i < 9; ++i)
                 out.quadraticTo(u(r), u(r) * 0.6f, u(r), u(r) * 0.6f);
             out.closeSubPath();
             return out;
         }},
        {"a thin sliver", [](std::mt19937& r) {
             std::uniform_real_distribution<float> u(0.0f, 1.0f);
             juce::Path out;
             const float y = 100.0f * u(r);
             // Heights of 0.05 to 0.35 give rows of partial coverage only, with no pixel fully
             // covered.
             out.addRectangle(10.0f * u(r), y, 140.0f * u(r), 0.05f + 0.3f * u(r));
             return out;
         }},
    };
}

TEST(PathFill, LaysTheFrameworksPixels)
{
    // The clips are the whole picture, an inner box, a column 3 pixels wide and a single row.
    const juce::Rectangle<int> clips[] = {{0, 0, pictureWidth, pictureHeight}, {13, 7, 120, 80}, {40, 30, 3, 40}, {0, 50, pictureWidth, 1}};
    const juce::Colour colours[] = {juce::Colour(0xffffe0f0), juce::Colour(0x59a0c0ff), juce::Colour(0x0a102030),
                                    juce::Colour(0xe6ffffff)};
    // Identity first, then the scales with offsets of a half or a quarter pixel, so the drawn
    // place falls between pixels.
    const juce::AffineTransform transforms[] = {{},
                                                juce::AffineTransform::scale(0.75f).translated(0.0f, 0.5f),
                                                juce::AffineTransform::scale(1.25f).translated(0.25f, 0.75f),
                                                juce::AffineTransform::scale(1.5f)};
    std::mt19937 random(50);
    int drawn = 0;
    for (const auto& transform : transforms)
        for (const auto format : {juce::Image::RGB, juce::Image::ARGB})
            for (const auto& pathCase : pathCases())
                for (int n = 0; n < 40; ++n) {
                    const auto path = pathCase.make(random);
                    // The clip cycles with n and the colour steps every four n. For example, n =
                    // 13 takes clip {13, 7, 120, 80} and colour 0xe6ffffff.
                    const auto& clip = clips[static_cast<size_t>(n) % std::size(clips)];
                    const auto colour = colours[static_cast<size_t>(n / 4) % std::size(colours)];
                    // RGB pictures are always opaque. ARGB ones are see-through at n = 0, 3, 6 and
                    // so on.
                    const bool opaque = format == juce::Image::RGB || n % 3 != 0;
                    auto framework = noise(format, opaque, static_cast<unsigned>(n));
                    auto ours = framework.createCopy();
                    {
                        juce::Graphics g(framework);
                        // The clip is reduced before the transform is added, so it stays in
                        // picture pixels, like the rectangle handed to PathFill.
                        g.reduceClipRegion(clip);
                        g.addTransform(transform);
                        g.setColour(colour);
                        g.fillPath(path);
                    }
                    {
                        const juce::Image::BitmapData pixels(ours, juce::Image::BitmapData::readWrite);
                        PathFill().fill(pixels, clip, path, transform, colour);
                    }
                    // This counts the fills that changed the picture, measured against a fresh
                    // copy of its backdrop. The test runs 4 × 2 × 8 × 40 = 2560 fills in all.
                    drawn += differingBytes(framework, noise(format, opaque, static_cast<unsigned>(n))) > 0;
                    // The first mismatch stops the test, naming the case, n, the format and the
                    // transform's scale.
                    ASSERT_EQ(differingBytes(framework, ours), 0)
                        << pathCase.name << " #" << n << (format == juce::Image::RGB ? ", RGB" : ", ARGB") << ", scale "
                        << transform.mat00;
                }
    // More than 1400 of the 2560 must lay pixels, so that a run of fills that all missed cannot
    // pass.
    EXPECT_GT(drawn, 1400);
}

// One fill object serves many fills: nothing of one may reach the next.
TEST(PathFill, KeepsNothingFromOneFillToTheNext)
{
    std::mt19937 random(7);
    PathFill fill;
    // Both pictures keep every fill laid on them. Half-alpha white blends each fill over the ones
    // before it.
    auto ours = noise(juce::Image::RGB, true, 1);
    auto framework = ours.createCopy();
    for (int n = 0; n < 60; ++n) {
        // Sixty rounds cycle through the eight cases seven and a half times, with no clip cut and
        // no transform.
        const auto& pathCase = pathCases()[static_cast<size_t>(n) % pathCases().size()];
        const auto path = pathCase.make(random);
        const juce::Colour colour(0x80ffffff);
        {
            juce::Graphics g(framework);
            g.setColour(colour);
            g.fillPath(path);
        }
        const juce::Image::BitmapData pixels(ours, juce::Image::BitmapData::readWrite);
        fill.fill(pixels, {0, 0, pictureWidth, pictureHeight}, path, {}, colour);
    }
    EXPECT_EQ(differingBytes(framework, ours), 0);
}

} // namespace
