// The band above the keyboard: the MOVE cells, the arpeggio caps and knobs, the
// nameplate, the SOUND & FX button and the view selector.
#include "ui/art/FaceArt.h"

#include <cmath>
#include <utility>
#include <vector>

namespace zembrik2ui::art {

namespace {

// One stroke is shared by all the move glyphs, with rounded joins and ends.
const juce::PathStrokeType glyphStroke(1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

// The five move glyphs, drawn around c in a box of about 22 x 16 units.
juce::Path moveGlyph(int mode, Point c)
{
    juce::Path p;
    const float l = c.x - 11.0f, r = c.x + 11.0f;
    const float ys[3] = {c.y - 5.0f, c.y, c.y + 5.0f};
    switch (mode) {
    case 0:   // NORMAL: three lines starting together
        p.startNewSubPath(l, c.y - 7.5f);
        p.lineTo(l, c.y + 7.5f);
        for (float y : ys) {
            p.startNewSubPath(l + 2.5f, y);
            p.lineTo(r, y);
        }
        break;
    case 1:   // ECLIPSE: low and high meet, then burst into the chord
        p.startNewSubPath(l, c.y - 7.0f);
        p.lineTo(c.x - 1.0f, c.y);
        p.startNewSubPath(l, c.y + 7.0f);
        p.lineTo(c.x - 1.0f, c.y);
        for (float y : ys) {
            p.startNewSubPath(c.x - 1.0f, c.y);
            p.quadraticTo(c.x + 3.0f, y, r, y);
        }
        break;
    case 2:   // SKY: lines falling in from above
        // Line k starts 3 units further right and 2 units lower than the one before (y -9, -7, -5
        // from c.y). It curves down onto its level over 8 units, then runs straight to the right
        // edge.
        for (int k = 0; k < 3; ++k) {
            const float x0 = l + 1.0f + 3.0f * (float) k;
            p.startNewSubPath(x0, c.y - 9.0f + 2.0f * (float) k);
            p.quadraticTo(x0 + 4.0f, ys[k], x0 + 8.0f, ys[k]);
            p.lineTo(r, ys[k]);
        }
        break;
    case 3:   // RISER: nested lines rising in from below
        // Every line starts 8.5 units below c.y; the control point straight above the start makes
        // it rise vertically before turning right onto its level.
        for (int k = 0; k < 3; ++k) {
            const float x0 = l + 0.5f + 2.6f * (float) k;
            p.startNewSubPath(x0, c.y + 8.5f);
            p.quadraticTo(x0, ys[k], x0 + 6.5f, ys[k]);
            p.lineTo(r, ys[k]);
        }
        break;
    default:  // FOLD: one line fanning into three
        p.startNewSubPath(l, c.y);
        p.lineTo(c.x - 1.0f, c.y);
        for (float y : ys) {
            p.startNewSubPath(c.x - 1.0f, c.y);
            p.quadraticTo(c.x + 2.0f, y, c.x + 5.0f, y);
            p.lineTo(r, y);
        }
        break;
    }
    return p;
}

// The five arpeggio patterns as dots joined by thin lines.
void drawPatternGlyph(juce::Graphics& g, int pattern, Point c, juce::Colour colour)
{
    // Level 0 is the bottom of an 8-unit-high box and 1 is its top. Points are spread evenly over
    // 14 units, so four points sit 14/3 apart and five sit 3.5 apart. pattern indexes the table
    // directly, from 0 to 4.
    static const std::vector<float> levels[] = {
        {0.0f, 0.33f, 0.66f, 1.0f},          // up
        {1.0f, 0.66f, 0.33f, 0.0f},          // down
        {0.0f, 0.5f, 1.0f, 0.5f, 0.0f},      // up and down
        {1.0f, 0.0f, 0.75f, 0.25f},          // outside in
        {0.3f, 0.9f, 0.1f, 0.7f, 0.45f},     // random
    };
    const auto& lv = levels[pattern];
    const float w = 14.0f, h = 8.0f;
    juce::Path joins;
    std::vector<Point> points;
    for (size_t i = 0; i < lv.size(); ++i)
        points.push_back({c.x - w / 2 + w * (float) i / (float) (lv.size() - 1), c.y + h / 2 - h * lv[i]});
    joins.startNewSubPath(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        joins.lineTo(points[i]);
    // Joins are drawn first, thin and at 60% alpha, so the dots of radius 1.2 sit on top.
    g.setColour(colour.withMultipliedAlpha(0.6f));
    g.strokePath(joins, juce::PathStrokeType(0.6f));
    g.setColour(colour);
    for (auto p : points)
        g.fillEllipse(p.x - 1.2f, p.y - 1.2f, 2.4f, 2.4f);
}

void drawMove(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    caption(g, "MOVE", {236, 561}, 604, t);
    const char* names[] = {"NORMAL", "ECLIPSE", "SKY", "RISER", "FOLD"};
    for (int i = 0; i < layout::moveCount; ++i) {
        const auto cell = layout::moveCell(i).face;
        // When lit, the caps are pressed; glyph and name drop the same 1.5 units with them and
        // turn red.
        const float dy = s.lit ? 1.5f : 0.0f;
        drawCap(g, {cell.getX() + 3.0f, 574, 50, 52}, 8.0f, t, s.lit);
        const auto colour = s.lit ? t.red : t.ink;
        g.setColour(colour);
        g.strokePath(moveGlyph(i, {cell.getX() + 28.0f, 593.0f + dy}), glyphStroke);
        engrave(g, names[i], Type::mono, 4.7f, 0.7f, {cell.getX() + 28.0f, 617.0f + dy}, Anchor::centre, colour);

        const auto dot = layout::moveSelectionDot(i);
        // The selection socket is built from a lip disc drawn 0.5 units low, then the socket in
        // the off colour, then its inner shadow. It is drawn unlit in every state.
        juce::Path socket;
        socket.addEllipse(dot.x - 3.9f, dot.y - 3.9f, 7.8f, 7.8f);
        g.setColour(t.wellLip);
        g.fillEllipse(dot.x - 3.9f, dot.y - 3.4f, 7.8f, 7.8f);
        g.setColour(t.ledOff);
        g.fillPath(socket);
        innerShadow(g, socket, juce::Colours::black.withAlpha(t.night ? 0.7f : 0.3f), 1.4f, {0.2f, 0.7f});
    }
}

void drawArpeggio(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    caption(g, "ARPEGGIO", {622, 561}, 956, t);
    const std::pair<float, const char*> switches[] = {{layout::arpButton.face.getX(), "ARP"},
                                                      {layout::syncButton.face.getX(), "SYNC"}};
    // ARP and SYNC caps are 26 wide, 2 units in from their layout face, so the label at x + 15
    // sits on the cap's centre; their LEDs light only with s.lit.
    for (const auto& [x, name] : switches) {
        const auto face = drawCap(g, {x + 2.0f, 587, 26, 27}, 6.0f, t, s.lit);
        drawLed(g, Rect{0, 0, 9.0f, 2.6f}.withCentre(face.getCentre()), t, t.red, s.lit);
        engrave(g, name, Type::mono, 4.7f, 0.7f, {x + 15.0f, 633}, Anchor::centre, t.ink);
    }
    const char* names[] = {"UP", "DOWN", "U+D", "IN", "RND"};
    for (int i = 0; i < layout::arpPatternCount; ++i) {
        const float x = layout::arpPatternX[(size_t) i];
        const auto face = drawCap(g, {x + 2.0f, 587, 26, 27}, 6.0f, t, s.lit);
        // The pattern glyph is centred on the face drawCap returns, so it follows the cap when
        // pressed.
        drawPatternGlyph(g, i, face.getCentre(), s.lit ? t.red : t.ink);
        engrave(g, names[i], Type::mono, 4.7f, 0.7f, {x + 15.0f, 633}, Anchor::centre, t.ink);
    }
    // Two vertical rules at fixed x across the cap row.
    for (float x : {690.0f, 861.0f})
        hairline(g, {x, 588, x, 636}, t);

    const std::pair<int, const char*> knobs[] = {{layout::arpRateKnob, "RATE"}, {layout::arpGateKnob, "GATE"}};
    for (const auto& [index, name] : knobs) {
        // Rate and gate knobs take centre, radius and dark flag from layout::upperKnob and are
        // drawn with inPanel off.
        const auto& k = layout::upperKnob(index);
        drawKnob(g, k.centre, k.radius, k.dark, t, false);
        engrave(g, name, Type::mono, 4.7f, 0.7f, {k.centre.x, 633}, Anchor::centre, t.ink);
    }
}

void drawNameplate(juce::Graphics& g, const Theme& t)
{
    drawLogoStrokes(g, {26, 540, 26, 14}, 1.8f);
    engrave(g, "GLIDING CHORD", Type::mono, 4.9f, 0.8f, {60, 545}, Anchor::left, t.ink);
    engrave(g, "SYNTHESIZER", Type::mono, 4.9f, 0.8f, {60, 556}, Anchor::left, t.ink);
    engrave(g, "8 VOICES", Type::mono, 4.3f, 0.8f, {60, 570}, Anchor::left, t.caption);
}

void drawSoundFx(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(juce::Rectangle<int>(0, 0, 400, (int) layout::keyboard.getY()));   // the keyboard covers the rest
    const auto b = layout::soundFxButton;
    // The cap is inset 2 units at the left, right and top, is 22 units tall and is never pressed;
    // only its LED follows soundFxLit.
    const auto face = drawCap(g, {b.getX() + 2.0f, b.getY() + 2.0f, b.getWidth() - 4.0f, 22.0f}, 5.0f, t, false);
    drawLed(g, Rect{0, 0, 7.0f, 2.2f}.withCentre({42, 641}), t, t.red, s.soundFxLit);
    engrave(g, "SOUND & FX", Type::mono, 5.6f, 1.2f, {97, face.getCentreY()}, Anchor::centre, t.ink);
}

void drawViewGlyph(juce::Graphics& g, int view, Point c, juce::Colour colour)
{
    g.setColour(colour);
    const juce::PathStrokeType stroke(0.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path p;
    // View 0 is a dial with a pointer, and view 1 is a wave of one and a half periods in 24
    // segments. Any other view is a filled head with a stem and flag.
    if (view == 0) {
        p.addEllipse(c.x - 4.2f, c.y - 4.2f, 8.4f, 8.4f);
        p.startNewSubPath(c.x, c.y);
        p.lineTo(c.x - 2.2f, c.y - 2.6f);
    } else if (view == 1) {
        p.startNewSubPath(c.x - 6.0f, c.y);
        for (int i = 1; i <= 24; ++i) {
            const float u = (float) i / 24.0f;
            p.lineTo(c.x - 6.0f + 12.0f * u, c.y - 3.0f * std::sin(u * 3.0f * juce::MathConstants<float>::pi));
        }
    } else {
        g.fillEllipse(c.x - 3.6f, c.y + 1.6f, 3.6f, 2.8f);
        p.startNewSubPath(c.x - 0.1f, c.y + 3.0f);
        p.lineTo(c.x - 0.1f, c.y - 5.0f);
        p.quadraticTo(c.x + 1.5f, c.y - 2.5f, c.x + 3.2f, c.y - 2.0f);
    }
    g.strokePath(p, stroke);
}

void drawViewSelector(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    drawWell(g, layout::viewIndicator.reduced(1.0f), 5.0f, t);
    const Rect buttons[] = {layout::knobsViewButton, layout::drawingsViewButton, layout::noteFxButton};
    for (int i = 0; i < 3; ++i) {
        // Only the button matching viewIndicator is raised, as a shallow cap of depth 0.6, and its
        // glyph gets the ink colour; a value outside 0..2 raises none.
        const bool selected = i == s.viewIndicator;
        const float bx = buttons[i].getX();
        if (selected)
            drawCap(g, {bx + 0.8f, 635.3f, 20.4f, 17.2f}, 4.0f, t, false, 0.6f);
        drawViewGlyph(g, i, {bx + 11.0f, 643.9f}, selected ? t.ink : t.caption.withMultipliedAlpha(0.6f));
    }
}

} // namespace

// The nameplate takes no state, so it is the same in every kind; the other parts follow s.
void drawLowerBand(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    drawMove(g, s, t);
    drawArpeggio(g, s, t);
    drawNameplate(g, t);
    drawSoundFx(g, s, t);
    drawViewSelector(g, s, t);
}

} // namespace zembrik2ui::art
