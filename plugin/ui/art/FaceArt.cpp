// Which state of the face each image kind shows, and the painting of a whole face.
#include "ui/art/FaceArt.h"

namespace zembrik2ui::art {

// Kinds not listed here, such as 0 and 6, keep the defaults: keyboard panel, view indicator 0,
// nothing lit. Kind 1 keeps the keyboard but presses every cap and points the indicator at 1.
FaceState faceStateForKind(int kind, bool night)
{
    FaceState s;
    s.night = night;
    switch (kind) {
    case 1:
        s.lit = true;
        s.viewIndicator = 1;
        s.soundFxLit = true;
        break;
    case 2:
    case 4:
        s.panel = Panel::knobs;
        break;
    case 3:
    case 5:
        s.panel = Panel::drawings;
        s.viewIndicator = 1;
        break;
    case 7:
        s.panel = Panel::noteEffects;
        s.viewIndicator = 2;
        break;
    default:
        break;
    }
    // Any kind that opens a lower panel also lights SOUND & FX; kind 5, for example, ends as
    // drawings, indicator 1, soundFxLit and switchLit.
    if (s.panel != Panel::keyboard)
        s.soundFxLit = true;
    s.switchLit = kind == 4 || kind == 5;
    return s;
}

juce::Image renderFaceState(const FaceState& s, juce::Rectangle<int> pixelClip)
{
    const float scale = layout::imageScale;
    const int width = juce::roundToInt(layout::gridWidth * scale);
    const int height = juce::roundToInt(layout::gridHeight * scale);
    const auto& t = theme(s.night);

    juce::Image image(juce::Image::RGB, width, height, false);
    const auto clip = pixelClip.getIntersection(image.getBounds());
    paintPlate(image, clip, t);

    juce::Graphics g(image);
    // The clip is set before the scale transform, so it stays in image pixels while every part
    // drawn below works in grid units.
    g.reduceClipRegion(clip);
    g.addTransform(juce::AffineTransform::scale(scale));
    drawTopBar(g, s, t);
    drawUpperFace(g, s, t);
    drawRightColumn(g, s, t);
    drawLowerBand(g, s, t);
    if (s.panel == Panel::keyboard)
        drawKeyboard(g, s, t);
    else
        drawLowerPanel(g, s, t);
    return image;
}

} // namespace zembrik2ui::art
