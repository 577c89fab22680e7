// The upper face: the chord pads, the screen's bezel and display, and the glide column.
#include "ui/art/FaceArt.h"

#include "ui/kit/Palette.h"

#include <utility>

namespace zembrik2ui::art {

namespace {

void drawPad(juce::Graphics& g, int i, const FaceState& s, const Theme& t)
{
    const auto bounds = layout::pad(i);
    juce::Graphics::ScopedSaveState saved(g);
    // Each pad is clipped on its own, so the clip also keeps a pad's glow off its neighbours.
    g.reduceClipRegion(bounds.getSmallestIntegerContainer());   // cap and shadow stay inside

    // The cap is 70 by 90, set 4 in from the pad's left edge at a fixed y of 98.5.
    Rect cap{bounds.getX() + 4.0f, 98.5f, 70.0f, 90.0f};
    Rect face;
    if (s.lit) {
        // Lit pads drop 2 lower and take warm face colours. The shadow argument falls from 1.3 to
        // 0.585, and an amber inner glow is added on the face's 8.4 corner.
        cap = cap.translated(0.0f, 2.0f);
        const auto top = t.night ? juce::Colour(0xff3c3226) : juce::Colour(0xfffff3df);
        const auto bottom = t.night ? juce::Colour(0xff2a231b) : juce::Colour(0xfffbe1b6);
        face = drawCapWith(g, cap, 9.0f, t, 1.3f * 0.45f, top, bottom);
        innerShadow(g, rounded(face, 8.4f), t.amber.withAlpha((uint8_t) 0x70), 6.0f, {});
    } else {
        face = drawCapWith(g, cap, 9.0f, t, 1.3f, t.capTop, t.capBottom);
    }
    drawLed(g, Rect{0, 0, 22.0f, 2.4f}.withCentre({cap.getCentreX(), cap.getY() + 6.2f}), t, t.amber, s.lit);
    // Pad index i is labelled i + 1, so pad 0 reads "1". The number sits 9.5 above the cap's
    // bottom.
    engrave(g, juce::String(i + 1), Type::mono, 5.0f, 0.4f, {cap.getCentreX(), cap.getBottom() - 9.5f},
            Anchor::centre, t.caption.withMultipliedAlpha(0.8f));
}

void drawScreen(juce::Graphics& g, const Theme& t)
{
    const auto bezelColour = t.night ? juce::Colour(0xff0c0c0d) : juce::Colour(0xff2c2c2f);
    // The screen is framed by three nested rounded shapes. The well is the screen grown by 8 with
    // corner 21 and a lip 0.5 lower. The bezel is the screen grown by 5 with corner 18. The
    // display is the screen itself.
    const auto well = layout::screen.expanded(8.0f);
    g.setColour(t.wellLip);
    g.fillPath(rounded(well.translated(0, 0.5f), 21.0f));
    g.setColour(bezelColour);
    g.fillPath(rounded(well, 21.0f));

    const auto bezel = layout::screen.expanded(5.0f);
    g.setGradientFill(juce::ColourGradient::vertical(bezelColour, bezel.getY(),
                                                     t.night ? juce::Colour(0xff050506) : juce::Colour(0xff18181a),
                                                     bezel.getBottom()));
    g.fillPath(rounded(bezel, 18.0f));

    const auto display = layout::screen;
    const auto displayShape = rounded(display, layout::screenCorner);
    if (!t.night) {
        g.setGradientFill(waveGradient(display));
        g.fillPath(displayShape);
    } else {
        // At night the display is paper-coloured, shading 35% of the way toward a light grey at
        // its bottom, with an inner shadow so it reads as sunk.
        const auto paper = ThemeColours[13];
        g.setGradientFill(juce::ColourGradient::vertical(paper, display.getY(),
                                                         paper.interpolatedWith(juce::Colour(0xffe4e2da), 0.35f),
                                                         display.getBottom()));
        g.fillPath(displayShape);
        innerShadow(g, displayShape, juce::Colour(0x55000000), 7.0f, {0.6f, 2.2f});
    }

    // Engraved time scale: the "now" line, second ticks and quarter-second dots.
    const auto ink = t.screenInk;
    g.setColour(ink.withMultipliedAlpha(0.55f));
    g.drawLine(742.0f, 252.0f, 742.0f, 502.0f, 0.5f);
    g.setColour(ink);
    // Seven ticks run leftwards from the now line at x 742, 65.44 apart, reaching 349.36. The k ==
    // 0 tick is taller (6.4 against 5.2).
    for (int k = 0; k <= 6; ++k) {
        const float x = 742.0f - 65.44f * (float) k;
        g.drawLine(x, 511.0f - (k == 0 ? 6.4f : 5.2f), x, 511.0f, 0.55f);
        // Dots go only between ticks, so none follow the last one. Between 742 and 676.56 they
        // fall at 725.64, 709.28 and 692.92.
        if (k < 6)
            for (int q = 1; q < 4; ++q) {
                const float dx = x - 65.44f * (float) q / 4.0f;
                g.fillEllipse(dx - 0.45f, 511.0f - 0.45f - 1.0f, 0.9f, 0.9f);
            }
    }
}

void drawGlideDiagram(juce::Graphics& g, const Theme& t)
{
    const auto line = t.caption.withMultipliedAlpha(0.55f);
    const float leftY[3] = {102.0f, 126.0f, 150.0f};
    const float rightY[3] = {108.0f, 84.0f, 132.0f};
    const float x0 = 36.0f, x1 = 196.0f;
    g.setColour(line);
    for (int i = 0; i < 3; ++i) {
        juce::Path glide;
        glide.startNewSubPath(x0, leftY[i]);
        // The control points sit 70 in at each end's own height, so every glide leaves and arrives
        // level. The left heights 102, 126 and 150 map to 108, 84 and 132 on the right, so the
        // paths cross.
        glide.cubicTo(x0 + 70.0f, leftY[i], x1 - 70.0f, rightY[i], x1, rightY[i]);
        g.strokePath(glide, juce::PathStrokeType(0.6f));
        g.fillEllipse(x0 - 1.8f, leftY[i] - 1.8f, 3.6f, 3.6f);
        g.fillEllipse(x1 - 1.8f, rightY[i] - 1.8f, 3.6f, 3.6f);
    }
    engrave(g, "CHORD A", Type::mono, 4.3f, 0.6f, {x0, 164.0f}, Anchor::left, line);
    // The right label is right-anchored at x1 so it ends under the right-hand dots, as the left
    // one starts under the left-hand dots.
    engrave(g, "CHORD B", Type::mono, 4.3f, 0.6f, {x1, 164.0f}, Anchor::right, line);
}

void drawGlideColumn(juce::Graphics& g, const Theme& t)
{
    drawGlideDiagram(g, t);
    // The caption's hairline runs from the end of "GLIDE" to x 208.
    caption(g, "GLIDE", {24, 190}, 208, t);
    drawGlideKnob(g, layout::upperKnob(layout::glideKnob).centre, t);
    drawWell(g, layout::glideReadout, 8.0f, t);

    const std::pair<int, const char*> knobs[] = {
        {layout::curveKnob, "CURVE"}, {layout::cascadeKnob, "CASCADE"}, {layout::moveTimeKnob, "MOVE"}};
    for (const auto& [index, name] : knobs) {
        const auto& k = layout::upperKnob(index);
        drawKnob(g, k.centre, k.radius, k.dark, t, false);
        // The names share one baseline at y 488 and are centred on each knob's x.
        engrave(g, name, Type::mono, 4.9f, 0.7f, {k.centre.x, 488.0f}, Anchor::centre, t.ink);
    }
}

} // namespace

void drawUpperFace(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    // Later parts paint over earlier ones, so the screen goes on after the pads and the glide
    // column.
    drawGlideColumn(g, t);
    for (int i = 0; i < layout::padCount; ++i)
        drawPad(g, i, s, t);
    drawScreen(g, t);
}

} // namespace zembrik2ui::art
