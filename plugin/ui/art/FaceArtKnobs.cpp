// Machined knobs: the small circular knobs and the large knurled glide knob. The widget
// paints the pointer (and the glide knob's dimple); the images carry the body and ticks.
#include "ui/art/FaceArt.h"

#include <cmath>

namespace zembrik2ui::art {

namespace {

constexpr float pi = juce::MathConstants<float>::pi;
// The travel covers 1.5 pi (270 degrees), from the lower left over the top to the lower right,
// measured clockwise from twelve.
constexpr float travelStart = 1.25f * pi;
constexpr float travelEnd = 2.75f * pi;

// Clockwise from twelve o'clock, as JUCE's rotary sliders measure.
Point onCircle(Point c, float radius, float angle) { return {c.x + radius * std::sin(angle), c.y - radius * std::cos(angle)}; }

// Adds levels to each colour channel, rounded and clamped to 0..255, keeping alpha: 43 plus 70
// gives 113, 250 plus 20 clamps to 255.
juce::Colour shifted(juce::Colour c, float levels)
{
    const auto f = [levels](uint8_t v) { return (uint8_t) juce::jlimit(0, 255, (int) std::lround((float) v + levels)); };
    return juce::Colour(f(c.getRed()), f(c.getGreen()), f(c.getBlue()), c.getAlpha());
}

// A ring lit from the upper left: bright there, dark at the lower right.
void litRing(juce::Graphics& g, Point c, float inner, float outer, juce::Colour lightSide, juce::Colour middle,
             juce::Colour darkSide)
{
    juce::Path ring;
    ring.addEllipse(c.x - outer, c.y - outer, 2 * outer, 2 * outer);
    ring.addEllipse(c.x - inner, c.y - inner, 2 * inner, 2 * inner);
    // Even-odd filling turns the inner ellipse into a hole, leaving only the band between the two
    // radii.
    ring.setUsingNonZeroWinding(false);
    // The gradient runs along the diagonal from 0.7 outer up-left of the centre to 0.7 outer
    // down-right, passing the middle colour at the centre.
    juce::ColourGradient grad(lightSide, c.x - 0.7f * outer, c.y - 0.7f * outer, darkSide, c.x + 0.7f * outer,
                              c.y + 0.7f * outer, false);
    grad.addColour(0.5, middle);
    g.setGradientFill(grad);
    g.fillPath(ring);
}

juce::Path disc(Point c, float r)
{
    juce::Path p;
    p.addEllipse(c.x - r, c.y - r, 2 * r, 2 * r);
    return p;
}

} // namespace

void drawTicks(juce::Graphics& g, Point centre, float inner, float outer, int count, float width,
               juce::Colour colour, int majorEvery, float majorExtra)
{
    g.setColour(colour);
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 puts the first and last ticks exactly on the two ends of the
        // travel.
        const float a = travelStart + (travelEnd - travelStart) * (float) i / (float) (count - 1);
        // The ends of the travel and its middle are marked a little stronger.
        const bool landmark = i == 0 || i == count - 1 || 2 * i == count - 1;
        // A positive majorEvery replaces the landmarks: with 21 ticks and majorEvery 5, ticks 0,
        // 5, 10, 15 and 20 are major. Otherwise the landmarks are major, the middle one only for
        // an odd count (11 ticks: 0, 5, 10), and they reach 60% of the tick length further out.
        // Major ticks are also 1.4 times as wide.
        const bool major = majorEvery > 0 ? i % majorEvery == 0 : landmark;
        const float extra = majorEvery > 0 ? majorExtra : (outer - inner) * 0.6f;
        const float o = outer + (major ? extra : 0.0f);
        g.drawLine({onCircle(centre, inner, a), onCircle(centre, o, a)}, major ? width * 1.4f : width);
    }
}

void drawKnob(juce::Graphics& g, Point c, float r, bool dark, const Theme& t, bool inPanel)
{
    // Eleven ticks sit just outside the skirt, on a tighter ring when inPanel is set.
    drawTicks(g, c, r + (inPanel ? 3.4f : 4.2f), r + (inPanel ? 4.8f : 6.0f), 11, 0.7f, t.caption);

    const float skirt = r + 2.2f;
    const auto skirtShape = disc(c, skirt);
    dropShadow(g, skirtShape, t.ambientShadow, 4.4f * 1.4f, {0.9f, 3.0f});
    dropShadow(g, skirtShape, t.contactShadow, 1.4f, {0.3f, 0.9f});
    // The skirt is of the cap's own material: pale under a light cap, graphite under a dark one.
    juce::Colour skirtLight, skirtDark;
    // With dark set, both the skirt and the face below take the pale colours; without it, the
    // graphite ones.
    if (dark) {
        skirtLight = t.night ? juce::Colour(0xffb4b2ac) : juce::Colour(0xfff4f4f6);
        skirtDark = t.night ? juce::Colour(0xff5a5955) : juce::Colour(0xff9a9aa0);
    } else {
        skirtLight = t.night ? juce::Colour(0xff4a4a4e) : juce::Colour(0xff6a6a6e);
        skirtDark = t.night ? juce::Colour(0xff060607) : juce::Colour(0xff141416);
    }
    juce::ColourGradient skirtGrad(skirtLight, c.x - 0.6f * skirt, c.y - 0.8f * skirt, skirtDark,
                                   c.x + 0.6f * skirt, c.y + 0.8f * skirt, false);
    g.setGradientFill(skirtGrad);
    g.fillPath(skirtShape);

    juce::Colour inner, outer;
    if (dark) {
        inner = t.night ? juce::Colour(0xffe6e4de) : juce::Colour(0xffffffff);
        outer = t.night ? juce::Colour(0xffbebcb6) : juce::Colour(0xffdcdcdf);
    } else {
        inner = t.night ? juce::Colour(0xff3e3e42) : juce::Colour(0xff57575b);
        outer = t.night ? juce::Colour(0xff1c1c1e) : juce::Colour(0xff2a2a2d);
    }
    // The face's radial gradient is centred on a hot spot up and left of the centre and reaches
    // 1.9 r, so it darkens towards the lower right.
    const Point hot{c.x - 0.35f * r, c.y - 0.55f * r};
    g.setGradientFill(juce::ColourGradient(inner, hot, outer, {hot.x + 1.9f * r, hot.y}, true));
    g.fillPath(disc(c, r));

    litRing(g, c, r - 0.7f, r, juce::Colours::white.withAlpha(dark ? (t.night ? 0.35f : 0.9f) : (t.night ? 0.15f : 0.3f)),
            juce::Colours::white.withAlpha(0.0f), juce::Colours::black.withAlpha(dark ? 0.18f : 0.45f));
}

void drawGlideKnob(juce::Graphics& g, Point c, const Theme& t)
{
    constexpr float r = 74.0f, R = 64.5f;
    // The body has radius 74 and the top disc 64.5, the band between them holding the knurled
    // skirt; every fifth of the 21 ticks is 1.2 units longer.
    drawTicks(g, c, 78.5f, 81.0f, 21, 0.7f, t.caption, 5, 1.2f);

    const auto body = disc(c, r);
    dropShadow(g, body, t.ambientShadow.withMultipliedAlpha(1.6f), 10.0f, {1.2f, 4.5f});
    dropShadow(g, body, t.contactShadow, 1.6f, {0.4f, 1.2f});

    // Knurled skirt: 96 ridges, brighter on the side facing the light.
    const auto knurl = t.night ? juce::Colour(0xff0e0e0f) : juce::Colour(0xff2b2b2e);
    g.setColour(knurl);
    g.fillPath(body);
    constexpr int ridges = 96;
    const float lightAngle = -0.25f * pi;   // upper left, clockwise from twelve
    for (int i = 0; i < ridges; ++i) {
        // Each ridge fills the first half of its 1/96 slice, and the base colour shows in the
        // other half.
        const float a0 = 2 * pi * (float) i / ridges;
        const float a1 = a0 + 2 * pi / ridges * 0.5f;
        // facing is 1 towards the light and 0 opposite it; squared, it gives a lift of 14 to 70
        // levels. Ridge 84 at 1.75 pi gets +70, ridge 36 at 0.75 pi gets +14.
        const float facing = 0.5f + 0.5f * std::cos(a0 - lightAngle);
        juce::Path ridge;
        ridge.startNewSubPath(onCircle(c, R, a0));
        ridge.lineTo(onCircle(c, r, a0));
        ridge.lineTo(onCircle(c, r, a1));
        ridge.lineTo(onCircle(c, R, a1));
        ridge.closeSubPath();
        g.setColour(shifted(knurl, 14.0f + 56.0f * facing * facing));
        g.fillPath(ridge);
    }
    litRing(g, c, r - 0.6f, r, juce::Colours::white.withAlpha(t.night ? 0.15f : 0.3f), juce::Colours::transparentWhite,
            juce::Colours::black.withAlpha(0.4f));

    // Bevel from the top disc down to the skirt.
    const auto top = t.night ? juce::Colour(0xff303033) : juce::Colour(0xffdadadc);
    dropShadow(g, disc(c, R + 1.6f), juce::Colours::black.withAlpha(0.5f), 2.0f, {0.5f, 1.5f});
    litRing(g, c, R - 0.01f, R + 1.6f, juce::Colours::white.withAlpha((uint8_t) (t.night ? 0x5a : 0xd2)), top,
            juce::Colours::black.withAlpha((uint8_t) 0xe6));

    // Top: a conical sheen that turns twice around the disc, and fine lathe rings, worked
    // out per pixel so that neither shows seams.
    const float s = layout::imageScale;
    // The sheen image covers the top disc in image pixels plus a 2 px margin; if imageScale were
    // 2, ceil(258) + 2 gives 260 px square.
    const int size = (int) std::ceil(2.0f * R * s) + 2;
    juce::Image sheenImage(juce::Image::ARGB, size, size, true);
    {
        juce::Image::BitmapData data(sheenImage, juce::Image::BitmapData::writeOnly);
        const float sheen = t.night ? 12.0f : 20.0f;
        const float half = (float) size * 0.5f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Each pixel centre is mapped back to grid units relative to the image centre.
                const float dx = ((float) x + 0.5f - half) / s, dy = ((float) y + 0.5f - half) / s;
                const float radius = std::sqrt(dx * dx + dy * dy);
                const float theta = std::atan2(dy, dx);
                // Lathe rings add up to ±1.2 levels, repeating every 3 units of radius.
                const float ring = 1.2f * std::sin(radius / 3.0f * juce::MathConstants<float>::twoPi);
                // The doubled angle makes the sheen peak twice around the disc, rotated by 112
                // degrees: ±12 levels at night, ±20 by day.
                const float level = sheen * std::cos(2.0f * (theta + juce::degreesToRadians(112.0f))) + ring;
                data.setPixelColour(x, y, shifted(top, level));
            }
    }
    juce::Graphics::ScopedSaveState saved(g);
    // Clipped to the top disc, the image is scaled by 1/imageScale and centred on c, so it spans
    // the disc and its margin in grid units.
    g.reduceClipRegion(disc(c, R));
    g.drawImageTransformed(sheenImage, juce::AffineTransform::scale(1.0f / s)
                                           .translated(c.x - (float) size * 0.5f / s, c.y - (float) size * 0.5f / s));
}

} // namespace zembrik2ui::art
