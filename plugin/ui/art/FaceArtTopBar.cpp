// The top bar's art: strip, logo, play and drag caps, the menu well with its arrows, the
// output groove, the help cap and the day/night switch. The bar paints texts and values.
#include "ui/art/FaceArt.h"

#include "ui/kit/Palette.h"

#include <cmath>

namespace zembrik2ui::art {

namespace {

// Every area used below comes from the layout's top-bar table, so moving a control there moves its
// art with it.
const auto& areas = layout::topBarAreas;

// The gradient stops 0.8 short of the bar's bottom. Two thin bands follow: a dark one 0.9 high at
// y 43.2, then a light one 0.8 high at y 44.1. Night uses a strong shadow (alpha 0x90) with a
// faint light (0x0e); day reverses that (0x22 and 0xb0).
void drawStrip(juce::Graphics& g, const Theme& t)
{
    const auto bar = layout::topBar;
    g.setGradientFill(juce::ColourGradient::vertical(t.barTop, bar.getY(), t.barBottom, bar.getBottom()));
    g.fillRect(bar.withTrimmedBottom(0.8f));
    g.setColour(juce::Colours::black.withAlpha((uint8_t) (t.night ? 0x90 : 0x22)));
    g.fillRect(Rect{0, 43.2f, bar.getWidth(), 0.9f});
    g.setColour(juce::Colours::white.withAlpha((uint8_t) (t.night ? 0x0e : 0xb0)));
    g.fillRect(Rect{0, 44.1f, bar.getWidth(), 0.8f});
}

void drawMenu(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    // A lit face passes the larger pair (1.6, 0.05) for the well's last two arguments instead of
    // (1.0, 0).
    drawWell(g, areas.menu, 7.0f, t, s.lit ? 1.6f : 1.0f, s.lit ? 0.05f : 0.0f);
    for (float x : {591.0f, 642.0f})
        hairline(g, {x, 15.0f, x, 28.0f}, t, 0.6f);

    g.setColour(t.night ? t.ink : t.caption);
    const juce::PathStrokeType stroke(1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // dir mirrors the chevron about its centre. For the left one (dir -1, c.x 605) the stroke runs
    // from (606.8, 17.9) to the tip (603.2, 21.5) and back to (606.8, 25.1), so it points left;
    // dir 1 points right.
    for (int dir : {-1, 1}) {
        const Point c{dir < 0 ? 605.0f : 629.0f, 21.5f};
        juce::Path chevron;
        chevron.startNewSubPath(c.x - 1.8f * (float) dir, c.y - 3.6f);
        chevron.lineTo(c.x + 1.8f * (float) dir, c.y);
        chevron.lineTo(c.x - 1.8f * (float) dir, c.y + 3.6f);
        g.strokePath(chevron, stroke);
    }
    // Three 11-wide, 1.2-high bars at x 653, 3.4 apart, with fully rounded ends.
    for (float y : {17.2f, 20.6f, 24.0f})
        g.fillRoundedRectangle({653.0f, y - 0.6f, 11.0f, 1.2f}, 0.6f);
}

void drawDrag(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    const auto& a = areas.drag;
    const auto face = drawCap(g, {a.getX() + 1.0f, a.getY() + 1.0f, a.getWidth() - 2.0f, 22.0f}, 6.0f, t, s.lit);
    // dy is how far drawCap put the face below its resting top (a.y + 1.7). Adding it to each dot
    // keeps the 2 by 3 grid of 2.5-wide dots on the cap's face whatever offset drawCap applies.
    const float dy = face.getY() - (a.getY() + 1.7f);
    g.setColour(t.ink);
    for (float x : {697.6f, 704.4f})
        for (float y : {15.6f, 20.8f, 26.0f})
            g.fillEllipse(x - 1.25f, y + dy - 1.25f, 2.5f, 2.5f);
}

void drawOutput(juce::Graphics& g, const Theme& t)
{
    const Rect groove{742.5f, 19.3f, 115.0f, 4.4f};
    g.setColour(t.wellLip);
    // The lip is drawn 0.5 lower first, so only its bottom edge shows beneath the groove.
    g.fillRoundedRectangle(groove.translated(0, 0.5f), 2.2f);
    g.setColour(t.ledOff);
    g.fillRoundedRectangle(groove, 2.2f);
    innerShadow(g, rounded(groove, 2.2f), t.wellShadow, 1.2f, {0.2f, 0.6f});
    g.setColour(t.caption.withMultipliedAlpha(0.8f));
    // Five ticks 27.5 apart sit below the groove, starting at outputTrackLeft: offsets 0, 27.5,
    // 55, 82.5 and 110 across the 115-wide track.
    for (int k = 0; k < 5; ++k) {
        const float x = layout::outputTrackLeft + 27.5f * (float) k;
        g.drawLine(x, 27.1f, x, 28.9f, 0.6f);
    }
}

void drawHelp(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    // Lighting lowers the cap by 1.2 (21.4 to 22.6) and weakens its raised shadow from 0.8 to
    // 0.45.
    const Point c{areas.help.getCentreX(), s.lit ? 22.6f : 21.4f};
    constexpr float r = 10.2f;
    juce::Path capShape;
    capShape.addEllipse(c.x - r, c.y - r, 2 * r, 2 * r);
    raisedShadow(g, capShape, t, s.lit ? 0.45f : 0.8f);
    // Three layers go on in order. The rim is the full disc, then a highlight disc 0.9 shorter at
    // the bottom, then the gradient face with radius 9.5, shortened by 0.5 and raised 0.1. Each
    // layer leaves a rim of the one under it showing.
    g.setColour(t.capRim);
    g.fillPath(capShape);
    g.setColour(t.capHighlight);
    g.fillEllipse(c.x - r, c.y - r, 2 * r, 2 * r - 0.9f);
    const float fr = r - 0.7f;
    g.setGradientFill(juce::ColourGradient::vertical(s.lit ? t.capLitTop : t.capTop, c.y - fr,
                                                     s.lit ? t.capLitBottom : t.capBottom, c.y + fr));
    g.fillEllipse(c.x - fr, c.y - fr - 0.1f, 2 * fr, 2 * fr - 0.5f);
    engrave(g, "?", Type::outfit, 9.5f, 0.0f, c, Anchor::centre, s.lit ? t.red : t.ink);
}

void drawThemeSwitch(juce::Graphics& g, const Theme& t)
{
    drawWell(g, areas.theme, 12.0f, t);
    // The 20-wide thumb is centred on the sun (x 930) by day and on the moon (x 958) by night.
    const float thumbX = t.night ? 948.0f : 920.0f;
    drawCap(g, {thumbX, 12, 20, 20}, 10.0f, t, false, 0.8f);

    // The icon under the thumb gets full ink; the uncovered one gets a dimmed caption colour.
    const auto iconColour = [&t](bool underThumb) { return underThumb ? t.ink : t.caption.withMultipliedAlpha(0.8f); };
    // Sun at (930, 22): a ring and eight rays.
    const Point sun{930, 22};
    g.setColour(iconColour(!t.night));
    g.drawEllipse(sun.x - 2.5f, sun.y - 2.5f, 5.0f, 5.0f, 1.0f);
    for (int i = 0; i < 8; ++i) {
        // The eight rays are 45 degrees apart and each runs from radius 4.6 out to 6.2.
        const float a = juce::MathConstants<float>::twoPi * (float) i / 8.0f;
        g.drawLine(sun.x + 4.6f * std::cos(a), sun.y + 4.6f * std::sin(a), sun.x + 6.2f * std::cos(a),
                   sun.y + 6.2f * std::sin(a), 0.9f);
    }
    // Moon at (958, 22): a disc minus a disc offset up and right.
    const Point moon{958, 22};
    juce::Path crescent;
    crescent.addEllipse(moon.x - 4.4f, moon.y - 4.4f, 8.8f, 8.8f);
    crescent.addEllipse(moon.x - 4.4f + 3.0f, moon.y - 4.4f - 2.4f, 8.8f, 8.8f);
    // Even-odd filling turns the overlap of the two discs into a hole. Clipping to the first disc
    // then removes the part of the offset disc outside it, which leaves the crescent. The saved
    // state restores the clip when the function returns.
    crescent.setUsingNonZeroWinding(false);
    juce::Path clipDisc;
    clipDisc.addEllipse(moon.x - 4.4f, moon.y - 4.4f, 8.8f, 8.8f);
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(clipDisc);
    g.setColour(iconColour(t.night));
    g.fillPath(crescent);
}

} // namespace

void drawLogoStrokes(juce::Graphics& g, Rect box, float strokeWidth)
{
    // Three strokes, each a small rise at the left settling into a level line.
    const juce::Colour colours[3] = {juce::Colour(waveAmber), juce::Colour(wavePink), juce::Colour(waveBlue)};
    // step places the first and last stroke centres half a stroke inside the box. For the logo box
    // {18, 15, 16, 11} with width 1.6, step is 4.7 and the strokes sit at y 15.8, 20.5 and 25.2.
    const float step = (box.getHeight() - strokeWidth) / 2.0f;
    const float w = box.getWidth();
    for (int i = 0; i < 3; ++i) {
        const float y = box.getY() + strokeWidth * 0.5f + step * (float) i;
        juce::Path s;
        s.startNewSubPath(box.getX(), y);
        // Each curve ends at mid-width 0.3 step below its start, and the straight line holds that
        // level to the right edge.
        s.cubicTo(box.getX() + 0.18f * w, y - 0.45f * step, box.getX() + 0.32f * w, y + 0.35f * step,
                  box.getX() + 0.5f * w, y + 0.3f * step);
        s.lineTo(box.getRight(), y + 0.3f * step);
        g.setColour(colours[i]);
        g.strokePath(s, juce::PathStrokeType(strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void drawTopBar(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    // The strip goes first because every later part paints over it.
    drawStrip(g, t);
    drawLogoStrokes(g, {18, 15, 16, 11}, 1.6f);
    engrave(g, "ZEMBRIK", Type::outfit, 10.5f, 1.9f, {42, 22}, Anchor::left, t.ink);
    // The play cap uses the same inset as the drag cap: 1 in from each side and 22 high.
    drawCap(g, {areas.play.getX() + 1.0f, areas.play.getY() + 1.0f, areas.play.getWidth() - 2.0f, 22.0f}, 6.0f, t,
            s.lit);
    drawMenu(g, s, t);
    drawDrag(g, s, t);
    drawOutput(g, t);
    drawHelp(g, s, t);
    drawThemeSwitch(g, t);
}

} // namespace zembrik2ui::art
