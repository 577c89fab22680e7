// The drawings that stand for the sound and effect knobs in the drawings view.
#include "ui/art/FaceArt.h"

#include <cmath>
#include <functional>

namespace zembrik2ui::art {

namespace {

constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float halfW = 14.0f, halfH = 8.0f;

// A curve y(u) for u in 0..1 across the pictogram, y in -1..1 (up is positive).
juce::Path curve(Point c, const std::function<float(float)>& y, float from = 0.0f, float to = 1.0f)
{
    juce::Path p;
    constexpr int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const float u = from + (to - from) * (float) i / steps;
        const Point q{c.x - halfW + 2.0f * halfW * u, c.y - halfH * y(u)};
        if (i == 0)
            p.startNewSubPath(q);
        else
            p.lineTo(q);
    }
    return p;
}

void arrowHead(juce::Path& p, Point tip, Point from)
{
    const auto dir = (tip - from) / juce::jmax(0.001f, tip.getDistanceFrom(from));
    const Point side{-dir.y, dir.x};
    p.startNewSubPath(tip - dir * 2.2f + side * 1.6f);
    p.lineTo(tip);
    p.lineTo(tip - dir * 2.2f - side * 1.6f);
}

void bars(juce::Path& p, Point c, float x0, int count, float spacing, float first, float decay)
{
    float h = first;
    for (int i = 0; i < count; ++i) {
        const float x = x0 + spacing * (float) i;
        p.startNewSubPath(x, c.y + halfH);
        p.lineTo(x, c.y + halfH - h);
        h *= decay;
    }
}

} // namespace

void drawPanelPictogram(juce::Graphics& g, int slot, Point c, const Theme& t)
{
    const juce::PathStrokeType main(1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType thin(0.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto primary = t.ink, secondary = t.caption;
    const auto sine = [](float cycles, float phase, float amp) {
        return [=](float u) { return amp * std::sin(twoPi * (cycles * u + phase)); };
    };
    juce::Path p, q;
    bool dot = false;   // the centre point of the stereo arrows
    switch (slot) {
    case 0:   // detune: two phased sines
        p = curve(c, sine(1.5f, 0.0f, 0.8f));
        q = curve(c, sine(1.5f, 0.08f, 0.8f));
        break;
    case 1:   // wash: blurred copies
        p = curve(c, sine(1.5f, 0.0f, 0.8f));
        for (float ph : {-0.06f, 0.06f, 0.12f})
            q.addPath(curve(c, sine(1.5f, ph, 0.75f)));
        break;
    case 2:   // sub: a sine with its octave below
        p = curve(c, sine(3.0f, 0.0f, 0.45f));
        q = curve(c, sine(1.5f, 0.0f, 0.9f));
        break;
    case 3:   // width: stereo arrows
        p.startNewSubPath(c.x - 3.5f, c.y);
        p.lineTo(c.x - halfW, c.y);
        arrowHead(p, {c.x - halfW, c.y}, {c.x, c.y});
        p.startNewSubPath(c.x + 3.5f, c.y);
        p.lineTo(c.x + halfW, c.y);
        arrowHead(p, {c.x + halfW, c.y}, {c.x, c.y});
        dot = true;
        break;
    case 4:   // low-pass curve
        p = curve(c, [](float u) {
            const float bump = 0.35f * std::exp(-std::pow((u - 0.55f) / 0.07f, 2.0f));
            const float fall = u < 0.55f ? 0.0f : (u - 0.55f) / 0.45f;
            return 0.2f - 1.1f * fall * fall + bump;
        });
        break;
    case 5:   // attack: a ramp up, then held
        p = curve(c, [](float u) { return u < 0.4f ? -0.9f + 4.5f * u : 0.9f; });
        break;
    case 6:   // release: held, then a falling curve
        p = curve(c, [](float u) { return u < 0.3f ? 0.9f : -0.9f + 1.8f * std::exp(-(u - 0.3f) * 6.0f); });
        break;
    case 7:   // vibrato depth: a sine that grows
        p = curve(c, [](float u) { return (0.35f + 0.65f * u) * std::sin(twoPi * 3.5f * u); });
        break;
    case 8:   // vibrato rate: a dense sine
        p = curve(c, sine(4.5f, 0.0f, 0.5f));
        break;
    case 9:   // chorus: three phased sines
        p = curve(c, sine(1.5f, 0.0f, 0.7f));
        q = curve(c, sine(1.5f, 0.1f, 0.7f));
        q.addPath(curve(c, sine(1.5f, 0.2f, 0.7f)));
        break;
    case 10:  // chorus depth: a sine and depth arrows
        p = curve(c, sine(1.0f, 0.0f, 0.5f), 0.0f, 0.75f);
        q.startNewSubPath(c.x + 9.0f, c.y - halfH);
        q.lineTo(c.x + 9.0f, c.y + halfH);
        arrowHead(q, {c.x + 9.0f, c.y - halfH}, {c.x + 9.0f, c.y});
        arrowHead(q, {c.x + 9.0f, c.y + halfH}, {c.x + 9.0f, c.y});
        break;
    case 11:  // chorus rate: a circular arrow
        p.addCentredArc(c.x, c.y, 6.0f, 6.0f, 0.0f, 0.35f, twoPi - 0.1f, true);
        arrowHead(p, {c.x + 6.0f * std::sin(0.35f), c.y - 6.0f * std::cos(0.35f)}, {c.x + 3.0f, c.y - 7.0f});
        break;
    case 12:  // delay mix: echo bars
        bars(p, c, c.x - 10.0f, 1, 0.0f, 14.0f, 1.0f);
        bars(q, c, c.x - 5.0f, 4, 5.0f, 9.0f, 0.7f);
        break;
    case 13:  // delay time: echo bars with a time arrow
        bars(p, c, c.x - 10.0f, 1, 0.0f, 14.0f, 1.0f);
        bars(q, c, c.x - 3.0f, 4, 4.5f, 7.0f, 0.7f);
        p.startNewSubPath(c.x - 10.0f, c.y - halfH);
        p.lineTo(c.x - 5.0f, c.y - halfH);
        arrowHead(p, {c.x - 5.0f, c.y - halfH}, {c.x - 10.0f, c.y - halfH});
        break;
    case 14:  // feedback: long echo bars
        bars(p, c, c.x - 10.0f, 1, 0.0f, 14.0f, 1.0f);
        bars(q, c, c.x - 6.5f, 6, 3.4f, 12.0f, 0.85f);
        break;
    case 16:  // delay tone: echo bars under a tilt
        bars(p, c, c.x - 10.0f, 1, 0.0f, 14.0f, 1.0f);
        bars(q, c, c.x - 4.0f, 4, 4.5f, 7.0f, 0.7f);
        p.startNewSubPath(c.x - 10.0f, c.y - halfH);
        p.lineTo(c.x + 11.0f, c.y - 1.0f);
        break;
    case 17:  // reverb: a dense tail
        bars(p, c, c.x - 10.0f, 1, 0.0f, 14.0f, 1.0f);
        bars(q, c, c.x - 8.0f, 14, 1.4f, 11.0f, 0.86f);
        break;
    case 18:  // size: nested squares
        for (float r : {7.0f, 4.8f, 2.6f})
            (r > 5.0f ? p : q).addRectangle(c.x - r, c.y - r, 2 * r, 2 * r);
        break;
    case 19:  // pre-delay: a gap before the tail
        bars(p, c, c.x - 10.0f, 1, 0.0f, 14.0f, 1.0f);
        bars(q, c, c.x - 2.0f, 10, 1.4f, 10.0f, 0.82f);
        p.startNewSubPath(c.x - 10.0f, c.y + halfH + 2.5f);
        p.lineTo(c.x - 3.5f, c.y + halfH + 2.5f);
        arrowHead(p, {c.x - 3.5f, c.y + halfH + 2.5f}, {c.x - 10.0f, c.y + halfH + 2.5f});
        break;
    default:
        break;
    }
    g.setColour(secondary);
    g.strokePath(q, thin);
    g.setColour(primary);
    g.strokePath(p, main);
    if (dot)
        g.fillEllipse(c.x - 1.6f, c.y - 1.6f, 3.2f, 3.2f);
}

} // namespace zembrik2ui::art
