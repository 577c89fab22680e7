// The face's materials: the plate, shadows, caps, wells and LEDs, with one light at the
// upper left so that every shadow falls down and slightly to the right.
#include "ui/art/FaceArt.h"

#include "ui/kit/Palette.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace zembrik2ui::art {

namespace {

// Builds the day and night colour sets and the primitives the face is painted from: a grained
// plate gradient written straight into an RGB image, soft drop and inner shadows, caps, wells,
// LEDs and hairlines. Every shadow goes through blurredFill, which draws the path in image pixels
// into a single-channel mask, blurs it with three box passes per axis and paints the mask back in
// one colour. Shadow radii are therefore given in grid units and scaled by layout::imageScale.
// Caps stack two shadows, a rim, a highlight and a gradient face, and return the face rectangle
// for callers to place LEDs and text on.
juce::Colour argb(uint32_t v) { return juce::Colour(v); }

// Ink, caption, red and screen ink come from the chosen palette; every other colour is fixed per
// theme, and the well, contact and ambient shadows carry more alpha at night (0x90, 0x90, 0x70)
// than by day (0x50, 0x3a, 0x22).
Theme makeTheme(bool night)
{
    Theme t{};
    t.night = night;
    const Palette& colours = palette(night);
    t.red = colours[2];   // the accent red, the same in both themes
    t.ink = colours[0];
    t.caption = colours[1];
    // The chord screen's engraved scale, in the ink of its captions.
    t.screenInk = colours[5].withAlpha((uint8_t) (night ? 0x60 : 0x40));
    if (!night) {
        t.plateTop = argb(0xfff3f3f4);
        t.plateBottom = argb(0xffe2e2e4);
        t.hairline = t.caption.withAlpha((uint8_t) 0x48);
        t.barTop = argb(0xfff8f8f9);
        t.barBottom = argb(0xffeeeef0);
        t.ledOff = argb(0xffc3c3c7);
        t.capRim = argb(0xffbdbdc2);
        t.capHighlight = juce::Colours::white.withAlpha(0.9f);
        t.capTop = argb(0xfffcfcfd);
        t.capBottom = argb(0xffeeeef0);
        t.capLitTop = argb(0xfff1f1f2);
        t.capLitBottom = argb(0xffe6e6e8);
        t.wellLip = juce::Colours::white.withAlpha(0.75f);
        t.wellFill = argb(0xffd8d8db);
        t.wellShadow = argb(0x50000000);
        t.contactShadow = argb(0x3a000000);
        t.ambientShadow = argb(0x22000000);
        t.amber = argb(0xffd08e25);
        t.blue = argb(0xff467fbf);
    } else {
        t.plateTop = argb(0xff262628);
        t.plateBottom = argb(0xff161617);
        t.hairline = t.caption.withAlpha((uint8_t) 0x30);
        t.barTop = argb(0xff2b2b2d);
        t.barBottom = argb(0xff222224);
        t.ledOff = argb(0xff0b0b0c);
        t.capRim = argb(0xff050505);
        t.capHighlight = argb(0xff4a4a4e).withAlpha(0.6f);
        t.capTop = argb(0xff323234);
        t.capBottom = argb(0xff232325);
        t.capLitTop = argb(0xff2a2a2c);
        t.capLitBottom = argb(0xff1f1f21);
        t.wellLip = juce::Colours::white.withAlpha(0.07f);
        t.wellFill = argb(0xff111112);
        t.wellShadow = argb(0x90000000);
        t.contactShadow = argb(0x90000000);
        t.ambientShadow = argb(0x70000000);
        t.amber = argb(0xffecac45);
        t.blue = argb(0xff659ddb);
    }
    return t;
}

// Integer hash of a grid cell, for the plate grain.
uint32_t hash2(uint32_t a, uint32_t b)
{
    // The xor-shifts fold high bits down before each multiply, so the low 16 bits that grainRow
    // keeps also take in the high bits of both coordinates.
    uint32_t h = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u) * 0x85ebca77u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// One row of plate grain: horizontal streaks about 6 units (12 px) long, values on a 12-px
// lattice shifted per row, blended linearly along the row; -1..1, a function of position only.
void grainRow(int py, int firstX, std::vector<float>& out)
{
    constexpr int streak = 12;
    const auto value = [py](int c) {
        return (float) (hash2((uint32_t) py, (uint32_t) c) & 0xffffu) / 65535.0f * 2.0f - 1.0f;
    };
    // A row-dependent offset of 0..11 px moves where this row's lattice points fall, so the streak
    // ends of neighbouring rows are in general staggered rather than lined up in columns.
    const int shift = (int) (hash2((uint32_t) py, 7u) % streak);
    int cell = (firstX + shift) / streak;
    float a = value(cell), b = value(cell + 1);
    for (size_t i = 0; i < out.size(); ++i) {
        const int shifted = firstX + (int) i + shift;
        if (shifted / streak != cell) {
            cell = shifted / streak;
            a = b;
            b = value(cell + 1);
        }
        // Linear blend within the cell: with shift 5 and firstX 0, pixel i = 7 has shifted = 12,
        // moves into cell 1 and takes a exactly, the old b, so the row stays continuous across
        // lattice points.
        out[i] = a + (b - a) * (float) (shifted % streak) / (float) streak;
    }
}

// Three passes of a box blur approximate a Gaussian of sigma = radius / 2. Rows are blurred
// in place; columns with running sums over whole rows, which keeps the memory access linear.
void blurRows(juce::Image::BitmapData& data, int half, std::vector<uint8_t>& scratch)
{
    const int width = 2 * half + 1;
    scratch.resize((size_t) data.width);
    for (int y = 0; y < data.height; ++y) {
        uint8_t* line = data.getLinePointer(y);
        std::copy(line, line + data.width, scratch.begin());
        int sum = 0;
        for (int i = 0; i <= half && i < data.width; ++i)
            sum += scratch[(size_t) i];
        for (int x = 0; x < data.width; ++x) {
            line[x] = (uint8_t) ((sum + width / 2) / width);
            const int out = x - half, in = x + half + 1;
            // The window slides by one pixel: the pixel entering at x + half + 1 is added and the
            // one leaving at x - half removed, both read from scratch because line is already
            // overwritten; pixels beyond either edge count as zero.
            sum += (in < data.width ? scratch[(size_t) in] : 0) - (out >= 0 ? scratch[(size_t) out] : 0);
        }
    }
}

void blurColumns(juce::Image::BitmapData& data, int half, std::vector<uint8_t>& copy, std::vector<int>& sums)
{
    const int width = 2 * half + 1;
    const auto w = (size_t) data.width;
    // A whole-image copy is needed because row y is written before rows y + half + 1 and y - half
    // are read; sums holds one running column total per x.
    copy.resize(w * (size_t) data.height);
    for (int y = 0; y < data.height; ++y)
        std::copy(data.getLinePointer(y), data.getLinePointer(y) + data.width, copy.begin() + (ptrdiff_t) (w * (size_t) y));
    sums.assign(w, 0);
    const auto row = [&copy, w](int y) { return copy.data() + w * (size_t) y; };
    for (int y = 0; y <= half && y < data.height; ++y)
        for (size_t x = 0; x < w; ++x)
            sums[x] += row(y)[x];
    for (int y = 0; y < data.height; ++y) {
        uint8_t* line = data.getLinePointer(y);
        for (size_t x = 0; x < w; ++x)
            line[x] = (uint8_t) ((sums[x] + width / 2) / width);
        const int out = y - half, in = y + half + 1;
        if (in < data.height)
            for (size_t x = 0; x < w; ++x)
                sums[x] += row(in)[x];
        if (out >= 0)
            for (size_t x = 0; x < w; ++x)
                sums[x] -= row(out)[x];
    }
}

void blurAlpha(juce::Image& mask, float sigmaPixels)
{
    if (sigmaPixels < 0.3f)
        return;
    // Three passes of a box of width w give variance (w² - 1) / 4, so w = sqrt(4 sigma² + 1) and
    // half = (w - 1) / 2; sigma 2 gives w ≈ 4.12, half rounds to 2, a width of 5 and an actual
    // sigma of about 2.45.
    const int half = juce::jmax(1, (int) std::lround(std::sqrt(4.0f * sigmaPixels * sigmaPixels + 1.0f) / 2.0f - 0.5f));
    juce::Image::BitmapData data(mask, juce::Image::BitmapData::readWrite);
    jassert(data.pixelStride == 1);
    std::vector<uint8_t> scratch;
    std::vector<int> sums;
    for (int pass = 0; pass < 3; ++pass)
        blurRows(data, half, scratch);
    for (int pass = 0; pass < 3; ++pass)
        blurColumns(data, half, scratch, sums);
}

// Renders a path (grid units) into a single-channel mask in image pixels, blurs it and
// composites it in colour. The mask is drawn back with a pure integer translation.
void blurredFill(juce::Graphics& g, const juce::Path& gridPath, juce::Colour colour, float radius,
                 bool clipToShape, const juce::Path* clip)
{
    const float s = layout::imageScale;
    juce::Path pixels(gridPath);
    pixels.applyTransform(juce::AffineTransform::scale(s));
    // With sigma = radius * s / 2 the three passes reach about three sigma, so a margin of 1.5 *
    // radius * s px plus 2 keeps the blurred edge, and the zero padding of the box passes, clear
    // of the mask's border.
    const int margin = (int) std::ceil(radius * s * 1.5f) + 2;
    // Only the part that can reach the clip is blurred: the blur spreads no further than the
    // margin, so the pixels inside the clip come out the same.
    const auto visible = (g.getClipBounds().toFloat() * s).getSmallestIntegerContainer().expanded(margin);
    const auto area = pixels.getBounds().getSmallestIntegerContainer().expanded(margin).getIntersection(visible);
    if (area.isEmpty())
        return;

    juce::Image mask(juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg(mask);
        mg.setColour(juce::Colours::white);
        mg.fillPath(pixels, juce::AffineTransform::translation((float) -area.getX(), (float) -area.getY()));
    }
    blurAlpha(mask, radius * s * 0.5f);

    juce::Graphics::ScopedSaveState saved(g);
    if (clipToShape && clip != nullptr)
        g.reduceClipRegion(*clip);
    g.setColour(colour);
    // The true flag tints the single-channel mask with the current colour instead of drawing it as
    // an image; the mask goes back to area's corner in pixels and is then scaled by 1 / s into
    // grid units.
    g.drawImageTransformed(mask,
                           juce::AffineTransform::translation((float) area.getX(), (float) area.getY())
                               .scaled(1.0f / s),
                           true);
}

void capFace(juce::Graphics& g, Rect face, float corner, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill(juce::ColourGradient::vertical(top, face.getY(), bottom, face.getBottom()));
    g.fillPath(rounded(face, juce::jmax(0.0f, corner - 0.6f)));
}

} // namespace

const Theme& theme(bool night)
{
    // Each theme is built once, on the first call, and lives for the rest of the program, so
    // callers may keep the reference.
    static const Theme day = makeTheme(false);
    static const Theme dark = makeTheme(true);
    return night ? dark : day;
}

void paintPlate(juce::Image& image, juce::Rectangle<int> pixels, const Theme& t)
{
    jassert(image.getFormat() == juce::Image::RGB);
    // Grain amplitude in 8-bit levels: with a base red of 243, the +0.5 and n in -1.3..1.3 give
    // (int) 242.2..244.8, so day pixels vary by about one level either way.
    const float amplitude = t.night ? 1.0f : 1.3f;
    const float plateRows = (float) image.getHeight();
    juce::Image::BitmapData data(image, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight(),
                                 juce::Image::BitmapData::writeOnly);
    std::vector<float> grain((size_t) data.width);
    for (int y = 0; y < data.height; ++y) {
        const int py = y + pixels.getY();
        grainRow(py, pixels.getX(), grain);
        // The gradient uses the absolute row py over the whole image height and grainRow depends
        // only on position, so painting any sub-rectangle gives the same pixels as painting the
        // whole plate.
        const auto base = t.plateTop.interpolatedWith(t.plateBottom, ((float) py + 0.5f) / plateRows);
        const float r = (float) base.getRed() + 0.5f, gr = (float) base.getGreen() + 0.5f, b = (float) base.getBlue() + 0.5f;
        auto* line = data.getLinePointer(y);
        for (int x = 0; x < data.width; ++x) {
            const float n = grain[(size_t) x] * amplitude;
            const auto level = [n](float c) { return (uint8_t) juce::jlimit(0, 255, (int) (c + n)); };
            reinterpret_cast<juce::PixelRGB*>(line + x * data.pixelStride)->setARGB(255, level(r), level(gr), level(b));
        }
    }
}

void dropShadow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius, Point offset)
{
    juce::Path moved(shape);
    moved.applyTransform(juce::AffineTransform::translation(offset));
    blurredFill(g, moved, colour, radius, false, nullptr);
}

void innerShadow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius, Point offset)
{
    // The complement of the shape, moved and blurred, seen only through the shape.
    juce::Path outside;
    // The rectangle extends 2 * radius plus the offset length plus 2 past the shape, which keeps
    // its own blurred outer edge away from the shape.
    outside.addRectangle(shape.getBounds().expanded(radius * 2.0f + offset.getDistanceFromOrigin() + 2.0f));
    juce::Path moved(shape);
    moved.applyTransform(juce::AffineTransform::translation(offset));
    outside.addPath(moved);
    // Even-odd filling turns the rectangle plus the moved shape into a rectangle with a
    // shape-sized hole; clipped to the original shape, only the strip the offset uncovers, the
    // upper and left edges for a down-right offset, gets shadow.
    outside.setUsingNonZeroWinding(false);
    blurredFill(g, outside, colour, radius, true, &shape);
}

void raisedShadow(juce::Graphics& g, const juce::Path& shape, const Theme& t, float depth)
{
    // A wide soft ambient layer and a tight contact layer, both pushed down and a little right and
    // scaled by depth: at depth 1 the radii are 4.4 and 1.2 with offsets (0.6, 2.0) and (0.25,
    // 0.7).
    dropShadow(g, shape, t.ambientShadow, 4.4f * depth, {0.6f * depth, 2.0f * depth});
    dropShadow(g, shape, t.contactShadow, 1.2f * depth, {0.25f * depth, 0.7f * depth});
}

juce::Path rounded(Rect r, float corner)
{
    juce::Path p;
    // The corner is clamped to half the shorter side, so a 7 × 2.4 LED asked for any corner above
    // 1.2 becomes a pill.
    p.addRoundedRectangle(r, juce::jmin(corner, r.getWidth() * 0.5f, r.getHeight() * 0.5f));
    return p;
}

Rect drawCap(juce::Graphics& g, Rect r, float corner, const Theme& t, bool pressed, float depth)
{
    // A pressed cap sits 1.5 lower, with shadows at 45% depth and the lit face colours; the octave
    // and button labels shift by the same 1.5.
    if (pressed)
        return drawCapWith(g, r.translated(0.0f, 1.5f), corner, t, depth * 0.45f, t.capLitTop, t.capLitBottom);
    return drawCapWith(g, r, corner, t, depth, t.capTop, t.capBottom);
}

Rect drawCapWith(juce::Graphics& g, Rect r, float corner, const Theme& t, float depth, juce::Colour top,
                 juce::Colour bottom)
{
    const auto shape = rounded(r, corner);
    raisedShadow(g, shape, t, depth);
    g.setColour(t.capRim);
    g.fillPath(shape);
    g.setColour(t.capHighlight);
    // Order matters: the rim fills the whole shape, the highlight covers all but its bottom 0.9,
    // and the face leaves 0.6 on each side, 0.7 on top and 1.1 at the bottom, giving light top and
    // sides and a dark bottom edge.
    g.fillPath(rounded(r.withTrimmedBottom(0.9f), corner));
    const Rect face{r.getX() + 0.6f, r.getY() + 0.7f, r.getWidth() - 1.2f, r.getHeight() - 1.8f};
    capFace(g, face, corner, top, bottom);
    return face;
}

void drawWell(juce::Graphics& g, Rect r, float corner, const Theme& t, float shadowGain, float fillDarken)
{
    g.setColour(t.wellLip);
    // Drawn 0.5 lower first, the lip is then covered by the well except for a thin lighter line
    // along its bottom edge.
    g.fillPath(rounded(r.translated(0.0f, 0.5f), corner));
    const auto shape = rounded(r, corner);
    g.setColour(t.wellFill.darker(fillDarken));
    g.fillPath(shape);
    const auto shadow = t.wellShadow.withMultipliedAlpha(shadowGain);
    innerShadow(g, shape, shadow, 2.4f, {0.3f, 1.0f});
}

void drawLed(juce::Graphics& g, Rect r, const Theme& t, juce::Colour litColour, bool lit)
{
    const float corner = juce::jmin(r.getWidth(), r.getHeight()) * 0.5f;
    const auto shape = rounded(r, corner);
    if (!lit) {
        g.setColour(t.ledOff);
        g.fillPath(shape);
        innerShadow(g, shape, juce::Colours::black.withAlpha(t.night ? 0.6f : 0.25f), 0.8f, {0.0f, 0.4f});
        return;
    }
    // The glow is an unshifted blur of the LED's own colour at alpha 0x70, so it spreads evenly
    // around the lens.
    dropShadow(g, shape, litColour.withAlpha((uint8_t) 0x70), 4.4f, {});
    g.setColour(litColour);
    g.fillPath(shape);
    // A highlight across the middle, as on a lens.
    const float band = r.getHeight() * 0.3f;
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.fillPath(rounded(r.withSizeKeepingCentre(r.getWidth() * 0.76f, band), band * 0.5f));
}

void hairline(juce::Graphics& g, juce::Line<float> line, const Theme& t, float width)
{
    g.setColour(t.hairline);
    g.drawLine(line, width);
}

} // namespace zembrik2ui::art
