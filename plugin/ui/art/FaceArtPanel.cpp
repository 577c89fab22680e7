// The lower panel that replaces the keyboard: the sound and effect knobs, their drawings,
// or the note effects, on a recessed bed.
#include "ui/art/FaceArt.h"

namespace zembrik2ui::art {

namespace {

// Paints the recessed bed under the lower panel, then, by s.panel, either the note-effect knobs
// with a small one-note figure between their two groups, or the sound knobs. In the sound view the
// knobs give way to pictograms in the drawings view, while the ping-pong slot is a switch cap in
// both. Group captions sit on captionY, centred between the x of their first and last knob, and
// knob names on panelNameY.
constexpr float captionY = 667.0f;
constexpr float panelNameY = 681.0f;

struct Group {
    const char* name;
    // first and last are inclusive, so FILTER (4, 4) is captioned over its one knob and OSCILLATOR
    // over the midpoint of knobs 0 and 3.
    int first, last;   // slots among the sound knobs
};
constexpr Group groups[] = {{"OSCILLATOR", 0, 3}, {"FILTER", 4, 4},  {"ENVELOPE", 5, 6}, {"VIBRATO", 7, 8},
                            {"CHORUS", 9, 11},    {"DELAY", 12, 16}, {"REVERB", 17, 19}};
constexpr float dividers[] = {197.6f, 251.4f, 348.4f, 445.4f, 589.5f, 828.6f};
// Indexed by sound-knob slot, in the same order as the slot ranges of groups.
const char* const soundNames[layout::soundKnobCount] = {
    "DETUNE", "WASH", "SUB",  "WIDTH", "LOW-PASS", "ATTACK",   "RELEASE", "DEPTH", "RATE", "MIX",
    "DEPTH",  "RATE", "MIX",  "TIME",  "FEEDBACK", "PING-PONG", "TONE",   "MIX",   "SIZE", "PRE-DELAY"};

void groupCaption(juce::Graphics& g, const juce::String& text, float centreX, const Theme& t)
{
    engrave(g, text, Type::mono, 4.6f, 0.9f, {centreX, captionY}, Anchor::centre, t.caption);
}

void knobName(juce::Graphics& g, const juce::String& text, float x, const Theme& t)
{
    engrave(g, text, Type::mono, 4.3f, 0.5f, {x, panelNameY}, Anchor::centre, t.ink);
}

void drawBed(juce::Graphics& g, const Theme& t)
{
    const Rect bed{6, 657, 968, 110};
    g.setColour(t.wellLip);
    // The lip drawn 0.5 lower shows as a light line under the bed, whose fill and inner shadow
    // match those of drawWell.
    g.fillPath(rounded(bed.translated(0, 0.5f), 10.0f));
    const auto shape = rounded(bed, 10.0f);
    g.setGradientFill(juce::ColourGradient::vertical(t.night ? juce::Colour(0xff1e1e20) : juce::Colour(0xffe4e4e6),
                                                     bed.getY(),
                                                     t.night ? juce::Colour(0xff18181a) : juce::Colour(0xffdadadd),
                                                     bed.getBottom()));
    g.fillPath(shape);
    innerShadow(g, shape, t.wellShadow, 2.4f, {0.3f, 1.0f});
}

void drawSwitch(juce::Graphics& g, float cx, const FaceState& s, const Theme& t)
{
    juce::Graphics::ScopedSaveState saved(g);
    // The clip keeps the cap, its shadow and the LED glow inside layout::switchLitArea(cx).
    g.reduceClipRegion(layout::switchLitArea(cx).getSmallestIntegerContainer());
    const auto face = drawCap(g, {cx - 11.0f, 694, 22, 24}, 5.0f, t, s.switchLit);
    drawLed(g, Rect{0, 0, 7.0f, 2.4f}.withCentre({face.getCentreX(), face.getY() + 4.5f}), t, t.blue, s.switchLit);
    g.setColour(s.switchLit ? t.blue : t.ink);
    // Two balls, the right one 2.5 higher, in blue when lit and in ink otherwise.
    for (const Point ball : {Point{face.getCentreX() - 3.2f, face.getBottom() - 5.5f},
                             Point{face.getCentreX() + 3.2f, face.getBottom() - 8.0f}})
        g.fillEllipse(ball.x - 1.6f, ball.y - 1.6f, 3.2f, 3.2f);
}

void drawSoundKnobs(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    for (const auto& group : groups) {
        const float centre = 0.5f * (layout::soundKnobs[(size_t) group.first].x + layout::soundKnobs[(size_t) group.last].x);
        groupCaption(g, group.name, centre, t);
    }
    for (float x : dividers)
        hairline(g, {x, 662, x, 762}, t);

    for (int slot = 0; slot < layout::soundKnobCount; ++slot) {
        const auto& k = layout::soundKnobs[(size_t) slot];
        knobName(g, soundNames[slot], k.x, t);
        if (slot == layout::pingPongSlot) {
            drawSwitch(g, k.x, s, t);
        } else if (s.panel == Panel::drawings) {
            // In the drawings view each knob gets a faint 40 × 30 backdrop under its pictogram.
            g.setColour(t.caption.withAlpha((uint8_t) 0x10));
            g.fillPath(rounded({k.x - 20.0f, 691, 40, 30}, 6.0f));
            drawPanelPictogram(g, slot, {k.x, layout::panelKnobY}, t);
        } else {
            drawKnob(g, {k.x, layout::panelKnobY}, layout::panelKnobRadius(k.dark), k.dark, t, true);
        }
    }
}

void drawNoteEffects(juce::Graphics& g, const Theme& t)
{
    groupCaption(g, "NOTE VIBRATO", 0.5f * (25.0f + 431.0f), t);
    groupCaption(g, "NOTE PULSE", 0.5f * (548.0f + 955.0f), t);
    constexpr float left = 434.0f, right = 545.5f;
    for (float x : {left, right})
        hairline(g, {x, 662, x, 762}, t);

    const char* names[] = {"NOTE", "DEPTH", "RATE", "START", "END"};
    for (int i = 0; i < layout::noteKnobCount; ++i) {
        const auto& k = layout::noteKnobs[(size_t) i];
        // The names cycle every five knobs.
        knobName(g, names[i % 5], k.x, t);
        drawKnob(g, {k.x, layout::panelKnobY}, layout::panelKnobRadius(k.dark), k.dark, t, true);
    }

    // One note of the chord, singled out.
    const float cx = 0.5f * (left + right), x0 = cx - 22.0f, x1 = cx + 22.0f;
    g.setColour(t.caption);
    g.drawLine(x0, 692, x1, 692, 1.0f);
    g.drawLine(x0, 716, x1, 716, 1.0f);
    juce::Path middle;
    middle.startNewSubPath(x0, 704);
    middle.lineTo(cx - 7.0f, 704);
    for (int i = 1; i <= 28; ++i) {
        const float u = (float) i / 28.0f;
        // Four full cycles over 14 units, sampled 28 times, so the red wave ends at zero and joins
        // the flat line at 704 on both sides.
        middle.lineTo(cx - 7.0f + 14.0f * u, 704.0f - 2.2f * std::sin(u * 4.0f * juce::MathConstants<float>::twoPi));
    }
    middle.lineTo(x1, 704);
    g.setColour(t.red);
    g.strokePath(middle, juce::PathStrokeType(1.1f));
    engrave(g, "ONE NOTE OF THE CHORD", Type::mono, 4.3f, 0.6f, {cx, 740}, Anchor::centre, t.caption);
}

} // namespace

void drawLowerPanel(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    drawBed(g, t);
    // Only the bed is shared by both views; every other element belongs to one of them.
    if (s.panel == Panel::noteEffects)
        drawNoteEffects(g, t);
    else
        drawSoundKnobs(g, s, t);
}

} // namespace zembrik2ui::art
