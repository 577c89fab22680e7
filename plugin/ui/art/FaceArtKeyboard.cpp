// The keyboard, notes 24 to 108, at rest or glowing amber (the sounding chord).
#include "ui/art/FaceArt.h"

namespace zembrik2ui::art {

namespace {

// The keyboard's rectangle: its top is every key's top edge, and it bounds both the clip and the
// dark fill behind the keys.
const auto& kb = layout::keyboard;

// A white key is a fixed 18.7 by 115.4 units, set 0.45 into its key range and rounded only at its
// two bottom corners. It is filled once in the lip colour, then the top-to-front gradient is
// painted over all but the lowest tenth, which stays as the lip.
void drawWhiteKey(juce::Graphics& g, int note, bool lit, const Theme& t)
{
    const auto range = layout::keyRange(note);
    const Rect key{range.getStart() + 0.45f, kb.getY(), 18.7f, 115.4f};
    juce::Path shape;
    shape.addRoundedRectangle(key.getX(), key.getY(), key.getWidth(), key.getHeight(), 1.6f, 1.6f, false, false,
                              true, true);
    const float lipY = key.getY() + key.getHeight() * 0.9f;

    juce::Colour top, front, lip;
    if (!t.night) {
        top = lit ? juce::Colour(0xfffffdf8) : juce::Colour(0xffffffff);
        front = lit ? juce::Colour(0xfff8d9a4) : juce::Colour(0xfff0f0ee);
        lip = lit ? juce::Colour(0xffe6c48c) : juce::Colour(0xffdcdcd9);
    } else {
        top = juce::Colour(0xff5e5e62);
        front = lit ? juce::Colour(0xff6a5e4e) : juce::Colour(0xff4a4a4e);
        lip = lit ? juce::Colour(0xff4a4034) : juce::Colour(0xff333336);
    }
    g.setColour(lip);
    g.fillPath(shape);
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(key.withBottom(lipY).getSmallestIntegerContainer());
        g.setGradientFill(juce::ColourGradient::vertical(top, key.getY(), front, lipY));
        g.fillPath(shape);
    }
    // The glow runs from clear at the back to strongest at the front, with a faint stop at 45%,
    // and an amber inner shadow rims the key.
    if (lit) {
        juce::ColourGradient ramp(t.amber.withAlpha(0.0f), 0, key.getY(), t.amber.withAlpha((uint8_t) (t.night ? 0x48 : 0x58)),
                                  0, key.getBottom(), false);
        ramp.addColour(0.45, t.amber.withAlpha((uint8_t) 0x10));
        g.setGradientFill(ramp);
        g.fillPath(shape);
        innerShadow(g, shape, t.amber.withAlpha((uint8_t) 0x50), 3.0f, {});
    }
    // Edge highlight and shade stop 1.6 units short of the bottom, the radius of the rounded
    // corners.
    g.setColour(juce::Colours::white.withAlpha(t.night ? 0.12f : 0.8f));
    g.fillRect(Rect{key.getX(), key.getY(), 0.6f, key.getHeight() - 1.6f});
    g.setColour(juce::Colours::black.withAlpha(t.night ? 0.3f : 0.08f));
    g.fillRect(Rect{key.getRight() - 0.7f, key.getY(), 0.7f, key.getHeight() - 1.6f});

    // The rail's shadow across the back of the key.
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::black.withAlpha((uint8_t) (t.night ? 0x90 : 0x38)),
                                                     key.getY(), juce::Colours::transparentBlack, key.getY() + 5.0f));
    g.fillRect(key.withHeight(5.0f));

    // Every C gets a dot at y 760, larger on note 60: note 48 gets radius 0.8, note 60 radius 1.3.
    if (note % 12 == 0) {
        const float r = note == 60 ? 1.3f : 0.8f;
        g.setColour(t.caption.withMultipliedAlpha(0.7f));
        g.fillEllipse(key.getCentreX() - r, 760.0f - r, 2 * r, 2 * r);
    }
}

// A black key takes its whole key range as width and blackKeyLength as length; its drop shadow
// falls on the white keys already painted.
void drawBlackKey(juce::Graphics& g, int note, bool lit, const Theme& t)
{
    const auto range = layout::keyRange(note);
    const Rect key{range.getStart(), kb.getY(), range.getLength(), layout::blackKeyLength};
    juce::Path shape;
    shape.addRoundedRectangle(key.getX(), key.getY(), key.getWidth(), key.getHeight(), 1.2f, 1.2f, false, false,
                              true, true);
    dropShadow(g, shape, juce::Colours::black.withAlpha(t.night ? 0.7f : 0.4f), 2.6f, {0.6f, 1.6f});

    const auto bodyTop = t.night ? juce::Colour(0xff1c1c1e) : juce::Colour(0xff3e3e42);
    const auto bodyBottom = t.night ? juce::Colour(0xff09090a) : juce::Colour(0xff18181a);
    g.setGradientFill(juce::ColourGradient::vertical(bodyTop, key.getY(), bodyBottom, key.getBottom()));
    g.fillPath(shape);

    // The top face is inset 1.4 units at each side and ends 7 units before the front, leaving the
    // body gradient showing as the front slope.
    const Rect topFace{key.getX() + 1.4f, key.getY(), key.getWidth() - 2.8f, key.getHeight() - 7.0f};
    g.setGradientFill(juce::ColourGradient::vertical(bodyTop.brighter(0.25f), topFace.getY(), bodyTop,
                                                     topFace.getBottom()));
    g.fillRoundedRectangle(topFace, 0.8f);
    // A lit face glows towards its front and gets a brightened amber line along its lower edge.
    if (lit) {
        g.setGradientFill(juce::ColourGradient::vertical(t.amber.withAlpha(0.0f), topFace.getY(),
                                                         t.amber.withAlpha((uint8_t) 0xb0), topFace.getBottom()));
        g.fillRoundedRectangle(topFace, 0.8f);
        g.setColour(t.amber.interpolatedWith(juce::Colours::white, 0.3f));
        g.fillRect(Rect{topFace.getX(), topFace.getBottom() - 1.0f, topFace.getWidth(), 1.0f});
    }
    g.setColour(juce::Colours::white.withAlpha((uint8_t) 0x30));
    g.fillRect(Rect{topFace.getX(), topFace.getBottom(), topFace.getWidth(), 0.6f});
}

} // namespace

// Every key shares s.lit, so the whole range glows together. All white keys are painted before any
// black key, so the black keys and their shadows lie on top; the dark or grey fill shows through
// the gaps.
void drawKeyboard(juce::Graphics& g, const FaceState& s, const Theme& t)
{
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(kb.getSmallestIntegerContainer());
    g.setColour(t.night ? juce::Colour(0xff050506) : juce::Colour(0xff9c9ca1));
    g.fillRect(kb);
    for (int note = layout::keyboardLowestNote; note <= layout::keyboardHighestNote; ++note)
        if (!layout::isBlackKey(note))
            drawWhiteKey(g, note, s.lit, t);
    for (int note = layout::keyboardLowestNote; note <= layout::keyboardHighestNote; ++note)
        if (layout::isBlackKey(note))
            drawBlackKey(g, note, s.lit, t);
}

} // namespace zembrik2ui::art
