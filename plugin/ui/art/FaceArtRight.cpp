// The right column: the pad legend, the key display, the scale switch, the octave caps
// and the ONE FINGER and ENGINE buttons.
#include "ui/art/FaceArt.h"
#include "ui/kit/Palette.h"

namespace zembrik2ui::art {

namespace {

// Paints the right column from top to bottom: the pad legend, the key display with its knurled
// crown, the scale slide switch, the octave caps and the ONE FINGER and ENGINE buttons. Positions
// come from layout and fixed grid coordinates, and right-aligned text and hairlines end at
// columnRight. The scale thumb, the octave caps and both buttons all follow the one flag s.lit.
// Where a cap is pressed, its labels shift down by the same 1.5 that drawCap applies.
constexpr float columnRight = 962.0f;

void drawLegend(juce::Graphics& g, const Theme& t)
{
    caption(g, "PADS", {858, 100}, columnRight, t);
    engrave(g, "1 - 7", Type::mono, 4.6f, 0.5f, {858, 116}, Anchor::left, t.ink);
    engrave(g, "HOLD A PAD", Type::mono, 4.6f, 0.5f, {columnRight, 116}, Anchor::right, t.caption);
    engrave(g, "ESC", Type::mono, 4.6f, 0.5f, {858, 127}, Anchor::left, t.ink);
    engrave(g, "RELEASE", Type::mono, 4.6f, 0.5f, {columnRight, 127}, Anchor::right, t.caption);
    hairline(g, {858, 143, columnRight, 143}, t);
}

void drawCrown(juce::Graphics& g, const Theme& t)
{
    const auto d = layout::keyDisplay;
    // The crown takes the display's right 18 units, inset 1 from the right edge and 2 at top and
    // bottom.
    const Rect crown{d.getRight() - 19.0f, d.getY() + 2.0f, 18.0f, d.getHeight() - 4.0f};
    const auto shape = rounded(crown, 3.0f);
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(shape);
    // Cylinder shading across, knurl lines down.
    const auto base = t.night ? juce::Colour(0xff2c2c30) : juce::Colour(0xff48484d);
    // Dark at both edges and brightest 35% across, so the cylinder reads as lit from the left;
    // black rows every 2.2 units then form the knurl.
    juce::ColourGradient cylinder(base.darker(0.8f), crown.getX(), 0, base.darker(0.8f), crown.getRight(), 0, false);
    cylinder.addColour(0.35, base.brighter(0.35f));
    g.setGradientFill(cylinder);
    g.fillRect(crown);
    g.setColour(juce::Colours::black.withAlpha(0.3f));
    for (float y = crown.getY() + 1.1f; y < crown.getBottom(); y += 2.2f)
        g.fillRect(Rect{crown.getX(), y, crown.getWidth(), 0.7f});
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.fillRect(Rect{crown.getX(), 208.6f, crown.getWidth(), 0.8f});
    innerShadow(g, shape, juce::Colours::black.withAlpha(0.5f), 1.5f, {0.3f, 0.8f});
}

void drawKeyDisplay(juce::Graphics& g, const Theme& t)
{
    caption(g, "KEY", {876, 175}, columnRight, t);
    const auto housing = layout::keyDisplay.expanded(2.0f);
    g.setColour(t.wellLip);
    // The lip is drawn 0.5 lower so it shows only below the dark housing.
    g.fillPath(rounded(housing.translated(0, 0.5f), 9.0f));
    g.setGradientFill(juce::ColourGradient::vertical(t.night ? juce::Colour(0xff0c0c0d) : juce::Colour(0xff2c2c2f),
                                                     housing.getY(),
                                                     t.night ? juce::Colour(0xff050506) : juce::Colour(0xff18181a),
                                                     housing.getBottom()));
    g.fillPath(rounded(housing, 9.0f));

    const auto d = layout::keyDisplay;
    const Rect window{d.getX() + 1.0f, d.getY() + 1.0f, 63.0f, d.getHeight() - 2.0f};
    const auto shape = rounded(window, 7.0f);
    if (!t.night) {
        juce::ColourGradient grad(juce::Colour(0xfff5a94a), window.getX(), 0, juce::Colour(0xffc896d6),
                                  window.getRight(), 0, false);
        grad.addColour(0.5, juce::Colour(0xfffb8e96));
        g.setGradientFill(grad);
        g.fillPath(shape);
        // The saved state ends with this branch, so the gloss clip is gone before the inner shadow
        // and the crown are drawn.
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(shape);
        // Gloss over the top 45% of the window, fading from alpha 0x46 to 0x08.
        const float glossBottom = window.getY() + window.getHeight() * 0.45f;
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::white.withAlpha((uint8_t) 0x46),
                                                         window.getY(), juce::Colours::white.withAlpha((uint8_t) 0x08),
                                                         glossBottom));
        g.fillRect(window.withBottom(glossBottom));
    } else {
        const auto paper = ThemeColours[13];
        g.setGradientFill(juce::ColourGradient::vertical(paper, window.getY(),
                                                         paper.interpolatedWith(juce::Colour(0xffe4e2da), 0.4f),
                                                         window.getBottom()));
        g.fillPath(shape);
    }
    // The window's inner shadow is drawn in both themes, then the crown over the right of the
    // display.
    innerShadow(g, shape, juce::Colour(0x60000000), 2.4f, {0.3f, 1.0f});
    drawCrown(g, t);
}

void drawScale(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    caption(g, "SCALE", {876, 280}, columnRight, t);
    const auto f = layout::minorCell.face;
    const Rect track{f.getX() + 3.0f, f.getY() + 9.0f, f.getWidth() - 6.0f, 30.0f};
    // Corner 15 is half the 30-unit track height, so rounded makes the track a pill.
    drawWell(g, track, 15.0f, t);
    // The thumb sits 2 units in from the left end when unlit and from the right end when lit:
    // track.getRight() - 41 plus its width of 39 leaves 2.
    const Rect thumb{s.lit ? track.getRight() - 41.0f : track.getX() + 2.0f, track.getCentreY() - 12.75f, 39.0f, 25.5f};
    const auto face = drawCap(g, thumb, 12.5f, t, false, 0.9f);
    g.setColour(t.caption.withMultipliedAlpha(0.8f));
    for (int i = -1; i <= 1; ++i) {
        const float x = face.getCentreX() + 2.2f * (float) i;
        g.drawLine(x, face.getCentreY() - 4.0f, x, face.getCentreY() + 4.0f, 0.6f);
    }
    const auto selected = t.ink, other = t.caption.withMultipliedAlpha(0.7f);
    // The label on the thumb's side is in ink and the other in dimmed caption colour, so lit
    // selects MINOR on the right.
    engrave(g, "MAJOR", Type::mono, 5.0f, 0.6f, {896.5f, 343}, Anchor::centre, s.lit ? other : selected);
    engrave(g, "MINOR", Type::mono, 5.0f, 0.6f, {935.5f, 343}, Anchor::centre, s.lit ? selected : other);
}

void drawOctave(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    const char* numbers[] = {"-1", "0", "+1"};
    for (int i = 0; i < layout::octaveCount; ++i) {
        const auto cell = layout::octaveCell(i).face;
        const auto face = drawCap(g, {cell.getX() + 3.0f, cell.getY() + 4.0f, 24, 27}, 6.0f, t, s.lit);
        // The number follows the cap down by 1.5 when pressed and turns red.
        engrave(g, numbers[i], Type::outfit, 7.2f, 0.0f, {face.getCentreX(), 381.0f + (s.lit ? 1.5f : 0.0f)},
                Anchor::centre, s.lit ? t.red : t.ink);
    }
    engrave(g, "OCTAVE", Type::mono, 4.8f, 0.7f, {915, 406}, Anchor::centre, t.caption);
}

// A wide button of the right column: a cap inside its bounds with an LED at its upper left.
void drawLabelledButton(juce::Graphics& g, Rect bounds, const juce::String& name, float nameY,
                        const juce::String& hint, const FaceState& s, const Theme& t)
{
    // dy matches drawCap's 1.5 press, so the LED and the name move with the cap face.
    const float dy = s.lit ? 1.5f : 0.0f;
    // The cap is inset 2 on the left, right and top and 4 at the bottom of bounds.
    const Rect cap{bounds.getX() + 2.0f, bounds.getY() + 2.0f, bounds.getWidth() - 4.0f, bounds.getHeight() - 6.0f};
    drawCap(g, cap, 7.0f, t, s.lit);
    drawLed(g, {bounds.getX() + 11.0f, bounds.getY() + 8.0f + dy, 7.0f, 2.2f}, t, t.red, s.lit);
    engrave(g, name, Type::mono, 5.6f, 0.8f, {cap.getCentreX(), nameY + dy}, Anchor::centre, t.ink);
    // ENGINE passes an empty hint, so only ONE FINGER gets the second line at 455.
    if (hint.isNotEmpty())
        engrave(g, hint, Type::mono, 4.4f, 0.4f, {cap.getCentreX(), 455.0f + dy}, Anchor::centre, t.caption);
}

} // namespace

void drawRightColumn(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    drawLegend(g, t);
    drawKeyDisplay(g, t);
    drawScale(g, s, t);
    drawOctave(g, s, t);
    drawLabelledButton(g, layout::oneFingerButton, "ONE FINGER", 446.0f, "ONE KEY = ONE PAD", s, t);
    drawLabelledButton(g, layout::engineButton, "ENGINE", 498.0f, {}, s, t);
}

} // namespace zembrik2ui::art
