// How the tour overlay paints: the dimmed backdrop with holes over the highlighted places,
// the pulsing glow around them, and the card with its header, progress, texts and buttons.
#include "ui/panels/HelpOverlay.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/JuceCompat.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PartShown.h"
#include "ui/panels/HelpOverlayLayout.h"
#include "ui/panels/HelpOverlayShadow.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zembrik2ui {
namespace {

struct TourColours {
    juce::Colour cardTop, cardBottom;
    juce::Colour strong;   // title, counter, progress, separator, back button, hovered SKIP
    juce::Colour text;     // ordinary words of the card text
    juce::Colour emphasis; // upper-case words of the card text
    juce::Colour muted;    // "QUICK START", SKIP, key hint
    juce::Colour accent;
};

const TourColours& tourColours()
{
    static const TourColours day {juce::Colour(0xfffbfbfc), juce::Colour(0xfff0f0f1), juce::Colour(0xff1c1c1e),
                                  juce::Colour(0xff555558), juce::Colour(0xff202022), juce::Colour(0xff98989b),
                                  palette(false)[2]};
    static const TourColours night {juce::Colour(0xff2c2c2d), juce::Colour(0xff222223), juce::Colour(0xfff4f2ee),
                                    juce::Colour(0xffc8c5bf), juce::Colour(0xffffffff), juce::Colour(0xff85827d),
                                    palette(true)[2]};
    return nightFlag() ? night : day;
}

juce::Path roundedRect(juce::Rectangle<float> r, float corner)
{
    juce::Path path;
    path.addRoundedRectangle(r, corner);
    return path;
}

juce::Path openPath(std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    bool first = true;
    for (auto p : points) {
        if (first)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

// Where the dim layer may lie: everywhere but the whole pixels inside the holes, away from
// their rounded corners (a hole is the cross of its two rectangles between the corners).
juce::RectangleList<int> dimmableArea(juce::Rectangle<float> bounds, const std::vector<juce::Rectangle<float>>& holes,
                                      float s)
{
    const auto wholePixelsWithin = [](juce::Rectangle<float> r) {
        const int left = static_cast<int>(std::ceil(r.getX())), top = static_cast<int>(std::ceil(r.getY()));
        const int right = static_cast<int>(std::floor(r.getRight())), bottom = static_cast<int>(std::floor(r.getBottom()));
        return right > left && bottom > top ? juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom)
                                            : juce::Rectangle<int>();
    };
    juce::RectangleList<int> area(bounds.getSmallestIntegerContainer());
    for (const auto& r : holes) {
        area.subtract(wholePixelsWithin(r.reduced(tourHoleCorner * s, 0.0f)));
        area.subtract(wholePixelsWithin(r.reduced(0.0f, tourHoleCorner * s)));
    }
    return area;
}

// The face everywhere but in the highlights is replaced by the darkened backdrop; the
// holes are left alone, so the live face shows through them.
void paintDimLayer(juce::Graphics& g, juce::Rectangle<float> bounds, const std::vector<juce::Rectangle<float>>& holes,
                   float s, const juce::Image& stretchedBackdrop)
{
    juce::Path dimmed;
    dimmed.addRectangle(bounds);
    for (const auto& r : holes)
        dimmed.addRoundedRectangle(r, tourHoleCorner * s);
    dimmed.setUsingNonZeroWinding(false);

    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(dimmed);
    const bool night = nightFlag();
    if (stretchedBackdrop.isValid()) {
        g.drawImageAt(stretchedBackdrop, 0, 0);
        g.fillAll(juce::Colours::black.withAlpha(static_cast<juce::uint8>(night ? 0x6b : 0x4c)));
    } else {
        g.fillAll(juce::Colours::black.withAlpha(static_cast<juce::uint8>(night ? 0xa3 : 0x99)));
    }
}

// The card text: upper-case words in the emphasis style, the rest plain, wrapped by word.
juce::TextLayout cardTextLayout(const juce::String& text, float width, float s, const TourColours& colours)
{
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::topLeft);
    attributed.setWordWrap(juce::AttributedString::byWord);
    attributed.setLineSpacing(6.5f * s);

    const auto plain = outfitFont(15.5f * s, 1);
    const auto strong = outfitFont(15.5f * s, 2);
    for (int start = 0;;) {
        const int space = text.indexOfChar(start, ' ');
        const auto word = text.substring(start, space < 0 ? text.length() : space);
        const bool emphasised = isEmphasisedWord(word);
        attributed.append(space < 0 ? word : word + " ", emphasised ? strong : plain,
                          emphasised ? colours.emphasis : colours.text);
        if (space < 0)
            break;
        start = space + 1;
    }

    juce::TextLayout layout;
    layout.createLayout(attributed, width, 1.0e7f);
    return layout;
}

struct CardView {
    juce::Rectangle<float> card;
    const TourStep& content;
    const juce::TextLayout& text;
    int step, count, hover;
    float s;
    KeptShadow& shadow;        // the wide, soft one
    KeptShadow& contactShadow; // the narrow one right under the card
};

// The card's two shadows: where they lie, and how they are drawn.
juce::DropShadow cardShadow(float s)
{
    return {juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x73)), juce::roundToInt(30.0f * s),
            {0, juce::roundToInt(14.0f * s)}};
}

juce::DropShadow cardContactShadow(float s)
{
    return {juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x38)), juce::roundToInt(3.0f * s),
            {0, juce::roundToInt(s)}};
}

// Everything the card paints, its shadows included, before its slide.
juce::Rectangle<float> cardExtent(juce::Rectangle<float> card, float s)
{
    const auto shadow = cardShadow(s);
    return card.translated(static_cast<float>(shadow.offset.x), static_cast<float>(shadow.offset.y))
        .expanded(static_cast<float>(shadow.radius + 1))
        .getUnion(card.expanded(4.0f * s));
}

// The three buttons' places as drawn (empty when not shown), in card coordinates.
struct CardButtons {
    juce::Rectangle<float> back, next, close;
};

void paintCardBody(juce::Graphics& g, const CardView& v, const TourColours& colours)
{
    const bool night = nightFlag();
    const auto card = v.card;
    const float s = v.s;
    const auto body = roundedRect(card, 16.0f * s);
    v.shadow.draw(g, body, cardShadow(s));
    v.contactShadow.draw(g, body, cardContactShadow(s));

    g.setGradientFill(juce::ColourGradient::vertical(colours.cardTop, card.getY(), colours.cardBottom, card.getBottom()));
    g.fillPath(body);

    g.setColour(night ? juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x1a))
                      : juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x17)));
    g.strokePath(body, juce::PathStrokeType(s));

    // A light rim along the top edge.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(card.withHeight(18.0f * s).toNearestInt());
    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(night ? 0x12 : 0xf2)));
    g.strokePath(roundedRect(card.reduced(1.2f * s), 15.0f * s), juce::PathStrokeType(s));
}

// "QUICK START" behind its red dot, and the card counter; returns the row's height.
float paintHeader(juce::Graphics& g, const CardView& v, juce::Rectangle<float> content, const TourColours& colours)
{
    const float s = v.s;
    const float hh = std::min({14.0f * s, 46.0f * s, v.card.getHeight() - 22.0f * s});
    const auto dotCentre = juce::Point<float>(content.getX() + 9.0f * s, content.getY() + hh / 2.0f);

    g.setGradientFill(juce::ColourGradient(colours.accent.withAlpha(static_cast<juce::uint8>(0x73)), dotCentre,
                                           colours.accent.withAlpha(static_cast<juce::uint8>(0)),
                                           dotCentre.translated(8.0f * s, 0.0f), true));
    g.fillEllipse(juce::Rectangle<float>(18.0f * s, 18.0f * s).withCentre(dotCentre));
    g.setColour(colours.accent);
    g.fillEllipse(juce::Rectangle<float>(6.0f * s, 6.0f * s).withCentre(dotCentre));

    const auto row = content.withHeight(hh);
    g.setFont(monoFont(10.0f * s, 2));
    g.setColour(colours.muted);
    drawSpacedText(g, "QUICK START", row.withTrimmedLeft(14.0f * s), juce::Justification::centredLeft, 0.24f);

    const auto counter = juce::String(v.step + 1).paddedLeft('0', 2) + "  /  " + juce::String(v.count).paddedLeft('0', 2);
    g.setColour(colours.strong.withAlpha(static_cast<juce::uint8>(0xbf)));
    drawSpacedText(g, counter, row, juce::Justification::centredRight, 0.14f);
    return hh;
}

// One segment per card: the ones seen in faded red, the current one lit with a halo.
void paintProgress(juce::Graphics& g, const CardView& v, float left, float y, float width, const TourColours& colours)
{
    const float s = v.s;
    const float gap = 4.0f * s;
    const float w = (width - static_cast<float>(v.count - 1) * gap) / static_cast<float>(v.count);
    for (int i = 0; i < v.count; ++i) {
        const juce::Rectangle<float> segment(left + static_cast<float>(i) * (w + gap), y, w, 3.0f * s);
        if (i == v.step) {
            g.setColour(colours.accent.withAlpha(static_cast<juce::uint8>(0x40)));
            g.fillRoundedRectangle(segment.expanded(1.5f * s), 3.0f * s);
        }
        g.setColour(i < v.step    ? colours.accent.withAlpha(static_cast<juce::uint8>(0x8c))
                    : i == v.step ? colours.accent
                                  : colours.strong.withAlpha(static_cast<juce::uint8>(0x1a)));
        g.fillRoundedRectangle(segment, 1.5f * s);
    }
}

// NEXT (START PLAYING on the last card): a red pill, right-aligned in the content box.
juce::Rectangle<float> paintMainButton(juce::Graphics& g, const CardView& v, float right, float top)
{
    const float s = v.s;
    const bool last = v.step >= v.count - 1;
    const bool hovered = v.hover == 2;
    const juce::String label = last ? "START PLAYING" : "NEXT";
    const auto font = monoFont(10.5f * s, 2).withExtraKerningFactor(0.2f);
    const float width = compat::stringWidth(font, label) + (last ? 44.0f : 62.0f) * s;
    const juce::Rectangle<float> button(right - width, top, width, 34.0f * s);
    const float corner = 17.0f * s;
    const juce::Colour accent = palette()[2];

    g.setColour(accent.withAlpha(static_cast<juce::uint8>(hovered ? 0x47 : 0x29)));
    g.fillRoundedRectangle(button.expanded(s).translated(0.0f, 2.0f * s), corner);

    const auto base = hovered ? juce::Colour(0xffe55d59) : accent;
    g.setGradientFill(juce::ColourGradient::vertical(base.brighter(0.08f), button.getY(), base.darker(0.06f),
                                                     button.getBottom()));
    g.fillRoundedRectangle(button, corner);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(button.withHeight(button.getHeight() * 0.4f).toNearestInt());
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x59)));
        g.drawRoundedRectangle(button.reduced(0.8f * s), corner - 0.8f * s, 0.8f * s);
    }

    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawText(label, last ? button : button.withTrimmedRight(16.0f * s), juce::Justification::centred, false);
    if (!last) {
        const float r = button.getRight();
        const float cy = button.getCentreY();
        g.strokePath(openPath({{r - 19.5f * s, cy - 4.5f * s}, {r - 15.0f * s, cy}, {r - 19.5f * s, cy + 4.5f * s}}),
                     juce::PathStrokeType(1.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    return button;
}

juce::Rectangle<float> paintBackButton(juce::Graphics& g, const CardView& v, juce::Rectangle<float> mainButton,
                                       const TourColours& colours)
{
    const float s = v.s;
    const bool hovered = v.hover == 1;
    const float size = 34.0f * s;
    const juce::Rectangle<float> circle(mainButton.getX() - 10.0f * s - size, mainButton.getY(), size, size);

    g.setColour(colours.strong.withAlpha(static_cast<juce::uint8>(hovered ? 0x17 : 0x0a)));
    g.fillEllipse(circle);
    g.setColour(colours.strong.withAlpha(static_cast<juce::uint8>(hovered ? 0x4c : 0x29)));
    g.drawEllipse(circle.reduced(0.5f * s), s);

    const auto c = circle.getCentre();
    g.setColour(colours.strong.withAlpha(static_cast<juce::uint8>(0xbf)));
    g.strokePath(openPath({{c.x + 2.0f * s, c.y - 4.5f * s}, {c.x - 2.5f * s, c.y}, {c.x + 2.0f * s, c.y + 4.5f * s}}),
                 juce::PathStrokeType(1.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return circle;
}

juce::Rectangle<float> paintSkip(juce::Graphics& g, const CardView& v, float left, float top, const TourColours& colours)
{
    const float s = v.s;
    const juce::Rectangle<float> skip(left, top, 70.0f * s, 34.0f * s);
    g.setFont(monoFont(10.0f * s, 2));
    g.setColour(v.hover == 3 ? colours.strong : colours.muted);
    g.drawText("SKIP", skip, juce::Justification::centredLeft, false);

    g.setFont(monoFont(9.0f * s, 1));
    g.setColour(colours.muted.withAlpha(static_cast<juce::uint8>(0xcc)));
    g.drawText(juce::String(juce::CharPointer_UTF8("\xe2\x86\x90 \xe2\x86\x92  KEYS")),
               juce::Rectangle<float>(left + 52.0f * s, top, 90.0f * s, 34.0f * s), juce::Justification::centredLeft,
               false);
    return skip;
}

CardButtons paintCard(juce::Graphics& g, const CardView& v, const TourColours& colours)
{
    const float s = v.s;
    paintCardBody(g, v, colours);

    // The content box, consumed from the top: header block, title, text.
    auto content = v.card.withTrimmedLeft(26.0f * s).withTrimmedRight(26.0f * s).withTrimmedTop(22.0f * s);
    const float left = content.getX();
    const float width = content.getWidth();

    const float hh = paintHeader(g, v, content, colours);
    paintProgress(g, v, left, content.getY() + hh + 12.0f * s, width, colours);
    content.removeFromTop(std::min(46.0f * s, content.getHeight()));

    const auto titleArea = content.removeFromTop(std::min(40.0f * s, content.getHeight()));
    g.setFont(outfitFont(25.0f * s, 3).withExtraKerningFactor(0.02f));
    g.setColour(colours.strong);
    g.drawFittedText(v.content.title, titleArea.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);

    v.text.draw(g, content.removeFromTop(std::min(content.getHeight(), v.text.getHeight() + 4.0f * s)));

    const float rowTop = v.card.getBottom() - 62.0f * s;
    g.setColour(colours.strong.withAlpha(static_cast<juce::uint8>(0x14)));
    g.fillRect(juce::Rectangle<float>(left, rowTop, width, 1.0f));

    const float buttonTop = rowTop + 2.0f * s + ((62.0f * s - 2.0f * s) - 34.0f * s) / 2.0f;
    CardButtons buttons;
    buttons.next = paintMainButton(g, v, left + width, buttonTop);
    if (v.step > 0)
        buttons.back = paintBackButton(g, v, buttons.next, colours);
    if (v.step < v.count - 1)
        buttons.close = paintSkip(g, v, left, buttonTop, colours);
    return buttons;
}

} // namespace

const juce::Image& HelpOverlay::stretchedBackdrop()
{
    const auto size = getLocalBounds();
    if (!backdrop.isValid() || size.isEmpty()) {
        stretched = {};
        stretchedFrom = {};
        return stretched;
    }
    if (stretchedFrom == backdrop && stretched.getBounds() == size)
        return stretched;
    stretched = juce::Image(backdrop.getFormat(), size.getWidth(), size.getHeight(), true);
    juce::Graphics g(stretched);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImageTransformed(backdrop, juce::AffineTransform::scale(size.getWidth() / static_cast<float>(backdrop.getWidth()),
                                                                  size.getHeight() / static_cast<float>(backdrop.getHeight())));
    stretchedFrom = backdrop;
    return stretched;
}

const juce::Image& HelpOverlay::dimLayer(const std::vector<juce::Rectangle<float>>& holes)
{
    const auto& from = stretchedBackdrop();
    const auto size = getLocalBounds();
    const bool night = nightFlag();
    if (dim.image.getBounds() == size && dim.holes == holes && dim.from == from && dim.scale == scale
        && dim.night == night)
        return dim.image;
    dim = {size.isEmpty() ? juce::Image() : juce::Image(juce::Image::ARGB, size.getWidth(), size.getHeight(), true),
           holes, from, scale, night};
    if (dim.image.isValid()) {
        juce::Graphics g(dim.image);
        paintDimLayer(g, size.toFloat(), holes, scale, from);
    }
    return dim.image;
}

const juce::TextLayout& HelpOverlay::laidOutCardText(const juce::String& text, float width)
{
    const bool night = nightFlag();
    if (text != cardText.text || width != cardText.width || scale != cardText.scale || night != cardText.night)
        cardText = {text, width, scale, night, cardTextLayout(text, width, scale, tourColours())};
    return cardText.layout;
}

void HelpOverlay::paint(juce::Graphics& g)
{
    const auto* current = currentStep();
    if (current == nullptr)
        return;

    const float s = scale;
    const auto& colours = tourColours();
    const auto bounds = getLocalBounds().toFloat();
    const auto highlights = highlightRects();

    // A repaint inside the holes (the live face in them) has nothing to dim. The repainted
    // area may be several pieces (the screen's rows and the glow's bands): each is asked
    // for, not the box around them all, and the layer is laid on those pieces only.
    if (const auto dimmable = dimmableArea(bounds, highlights, s);
        std::any_of(dimmable.begin(), dimmable.end(), [&g](juce::Rectangle<int> r) { return g.clipRegionIntersects(r); })) {
        g.setOpacity(1.0f); // a picture is laid at the opacity of the colour last set
        const auto& layer = dimLayer(highlights);
        for (const auto& area : dimmable) // apart from each other, so each pixel is laid once
            drawPartShown(g, layer, {}, area);
    }
    // The strokes at the pulse of the overlay's last tick; the wide ones fade in with the move.
    glow.paint(g, highlights, s, glowStrokes(glowPulse(pulseSeconds), transitionProgress), colours.accent);

    const float cardW = std::min(bounds.getWidth() - 40.0f, 420.0f * s);
    const auto& text = laidOutCardText(current->text, cardW - 52.0f * s);
    const float cardH = text.getHeight() + 192.0f * s;
    // The card keeps clear of where the highlights settle, not of where they are passing.
    card = placeTourCard(bounds.getWidth(), bounds.getHeight(), cardW, cardH,
                         inflateAndMerge(current->anchors, tourHighlightMargin * s), s);

    // Each new card fades in while sliding up into place. A repaint that misses the card
    // (the glow, or the live face in a highlight) leaves it, and its buttons, as they were.
    const float slide = (1.0f - cardProgress) * 12.0f * s;
    const auto extent = cardExtent(card, s).translated(0.0f, slide).getSmallestIntegerContainer();
    if (!g.clipRegionIntersects(extent))
        return;
    const int count = static_cast<int>(steps.size());
    const CardView view {card, *current, text, juce::jlimit(0, count - 1, step), count, hover, s,
                         shadow, contactShadow};

    CardButtons buttons;
    if (cardProgress < 1.0f) {
        juce::Graphics::ScopedSaveState state(g);
        // The card's layer is as large as the clip: narrowed to the card, a repaint of the glow
        // beside it does not fade a picture of the whole highlight in and out.
        g.reduceClipRegion(extent);
        g.addTransform(juce::AffineTransform::translation(0.0f, slide));
        g.beginTransparencyLayer(cardProgress);
        buttons = paintCard(g, view, colours);
        g.endTransparencyLayer();
    } else {
        auto& kept = keptCard;
        const bool night = nightFlag();
        if (!kept.image.isValid() || kept.at != extent || kept.card != card || kept.title != current->title
            || kept.text != current->text || kept.step != view.step || kept.count != count || kept.hover != hover
            || kept.scale != s || kept.night != night) {
            // Drawn as the fade's layer draws it: on a clear picture, laid at full opacity.
            juce::Image image(juce::Image::ARGB, extent.getWidth(), extent.getHeight(), true);
            juce::Graphics layer(image);
            layer.setOrigin(-extent.getPosition());
            const auto painted = paintCard(layer, view, colours);
            kept = {image, extent, card, current->title, current->text, view.step, count, hover, s, night,
                    painted.back, painted.next, painted.close};
        }
        g.setOpacity(1.0f);
        drawPartShown(g, kept.image, kept.at.getPosition(), kept.at);
        buttons = {kept.back, kept.next, kept.close};
    }

    const auto onScreen = [slide](juce::Rectangle<float> r) {
        return r.isEmpty() ? juce::Rectangle<int>() : r.translated(0.0f, slide).toNearestIntEdges();
    };
    backButton = onScreen(buttons.back);
    nextButton = onScreen(buttons.next);
    closeButton = onScreen(buttons.close);
}

} // namespace zembrik2ui
