// Engraved text on the face, set with the label kit at an em and a tracking in grid units.
#include "ui/art/FaceArt.h"

#include "ui/kit/JuceCompat.h"
#include "ui/kit/Label.h"

namespace zembrik2ui::art {

namespace {

// The label kit enlarges sizes up to 12 by 1.28 and sets its font at 0.7071 of that as the
// point height; it adds a quarter of the enlarged size times its tightened spacing (0.45 of
// the requested one) after each letter. The em here is the mono face's point height; Outfit
// runs wider, so its word marks are set a little smaller to keep their measure.
constexpr float labelEnlarge = 1.28f;
constexpr float pointHeightRatio = 0.7071f;
constexpr float outfitMeasure = 0.9f;

float enlargedSize(Type type, float em) { return em / pointHeightRatio * (type == Type::outfit ? outfitMeasure : 1.0f); }
float labelSize(Type type, float em) { return enlargedSize(type, em) / labelEnlarge; }
float labelSpacing(Type type, float em, float tracking)
{
    return 1.0f + 4.0f * tracking / (0.45f * enlargedSize(type, em));
}

} // namespace

float textWidth(const juce::String& text, Type type, float em, float tracking)
{
    const auto font = labelFont(type == Type::mono, labelSize(type, em), labelSpacing(type, em, tracking));
    return juce::jmax(0.0f, compat::stringWidth(font, text) - font.getExtraKerningFactor() * font.getHeight());
}

void engrave(juce::Graphics& g, const juce::String& text, Type type, float em, float tracking, Point at,
             Anchor anchor, juce::Colour colour)
{
    const int labelAnchor = anchor == Anchor::left ? 1 : anchor == Anchor::right ? 2 : 4;
    drawLabel(g, text, type == Type::mono, labelSize(type, em), labelSpacing(type, em, tracking), at, labelAnchor,
              colour);
}

void caption(juce::Graphics& g, const juce::String& text, Point at, float rightEdge, const Theme& t)
{
    engrave(g, text, Type::mono, 5.6f, 1.05f, at, Anchor::left, t.caption);
    const float start = at.x + textWidth(text, Type::mono, 5.6f, 1.05f) + 5.0f;
    if (start < rightEdge)
        hairline(g, {start, at.y, rightEdge, at.y}, t);
}

} // namespace zembrik2ui::art
