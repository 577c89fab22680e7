/*
 * Builds and shows the quick-start tour over the editor. showTour either hides the help overlay
 * and gives the focus back, or rebuilds the cards, takes a backdrop, resets the overlay's step and
 * animation fields and starts its frame timer. buildTourSteps takes each card's anchor rectangles
 * in editor pixels, from the children's bounds and transforms or from grid rectangles times the
 * current scale, so it must follow layout; resized runs it again while the tour shows.
 * snapshotBackdrop captures the face without the overlay, halves it twice and box-blurs it.
 */
#include "ui/editor/Zembrik2Editor.h"


#include <algorithm>
#include <vector>

namespace zembrik2ui {
namespace {

using Anchor = juce::Rectangle<int>;

// A 16 ms tick for the overlay's timer gives about 60 frames a second.
constexpr int tourFrameMs = 16;
constexpr int blurReach = 3;   // a pass averages the 7 values from -3 to +3
// Each pass blurs every row, then every column.
constexpr int blurPasses = 3;

// The smallest rectangle holding every non-empty one.
Anchor unionOf(std::initializer_list<Anchor> rects)
{
    // Empty rectangles, such as a missing keyboard's, are skipped; if all are empty, the anchor
    // stays empty.
    Anchor all;
    for (const auto& r : rects)
        if (! r.isEmpty())
            all = all.isEmpty() ? r : all.getUnion(r);
    return all;
}

// One line of pixels (a row or a column) averaged over 7 neighbours, the ends repeated;
// the three colour bytes only.
void blurLine(juce::Image::BitmapData& data, int count, bool row, int index)
{
    // The line is copied first so each average reads the original pixels, not neighbours already
    // blurred in this pass.
    std::vector<juce::PixelRGB> line((size_t) count);
    const auto at = [&](int i) -> juce::uint8* {
        return row ? data.getPixelPointer(i, index) : data.getPixelPointer(index, i);
    };
    for (int i = 0; i < count; ++i)
        line[(size_t) i] = *reinterpret_cast<const juce::PixelRGB*>(at(i));
    for (int i = 0; i < count; ++i) {
        int r = 0, g = 0, b = 0;
        for (int k = -blurReach; k <= blurReach; ++k) {
            // Clamping repeats the end pixels: at i = 0 the sum holds pixel 0 four times plus
            // pixels 1 to 3.
            const auto& p = line[(size_t) juce::jlimit(0, count - 1, i + k)];
            r += p.getRed();
            g += p.getGreen();
            b += p.getBlue();
        }
        constexpr int taps = 2 * blurReach + 1;
        // Integer division truncates each average; the image is RGB, so the alpha given is not
        // stored.
        reinterpret_cast<juce::PixelRGB*>(at(i))->setARGB(255, (juce::uint8) (r / taps), (juce::uint8) (g / taps),
                                                           (juce::uint8) (b / taps));
    }
}

juce::Image halved(const juce::Image& source)
{
    // At least 1 pixel per side; e.g. 1470 by 1155 becomes 735 by 577.
    juce::Image half(juce::Image::RGB, std::max(1, source.getWidth() / 2), std::max(1, source.getHeight() / 2), true);
    juce::Graphics g(half);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImage(source, half.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    return half;
}

} // namespace

void Zembrik2Editor::buildTourSteps()
{
    const float s = viewState.scale;
    const auto child = [](const juce::Component& c) {
        // Bounds passed through the child's own scale transform give its rectangle in editor
        // pixels.
        return c.getBounds().toFloat().transformedBy(c.getTransform()).getSmallestIntegerContainer();
    };
    // Maps a grid rectangle to editor pixels with the current scale, rounding outwards.
    const auto grid = [s](juce::Rectangle<float> r) {
        return r.transformedBy(juce::AffineTransform::scale(s)).getSmallestIntegerContainer();
    };
    // Rounded to grid units first, like topBarArea, so the anchor matches the placed widget.
    const auto bar = [&grid](const char* name) { return grid(TopBar::area(name).toNearestInt().toFloat()); };
    const auto knob = [this, &child](zembrik2::ParameterId id) {
        // A knob is found by its name matching the parameter id's text; if none matches, the
        // anchor is empty.
        for (auto* k : faceWidgets.knobs)
            if (k->getName() == id.text)
                return child(*k);
        return Anchor();
    };
    // Without a keyboard, the keyboard card gets an empty anchor.
    const auto keyboardAnchor = faceWidgets.keyboard != nullptr ? child(*faceWidgets.keyboard) : Anchor();

    // Each card holds a title, its text and the rectangles it highlights.
    std::vector<TourStep> steps{
        {"WELCOME TO ZEMBRIK",
         "Hit a pad: a chord. Hit another: it GLIDES there. That's the whole vibe. NEXT for the 1-minute tour.",
         {}},
        {"THE PADS",
         "7 chords that always sound good together. Click them, or hold 1 to 7 on your computer keyboard.",
         {unionOf({child(faceWidgets.pads.front()), child(faceWidgets.pads.back())})}},
        {"THE SCREEN",
         "Every line is a note. Watch them glide from one chord to the next. ARP on: every note pops as a dash.",
         {child(faceWidgets.screen)}},
        {"KEY, OCTAVE, ONE FINGER",
         "Pick your key, major or minor, and the octave. ONE FINGER: one key on your MIDI keyboard = a full chord.",
         {unionOf({child(faceWidgets.keyDisplay), child(*faceWidgets.minorRadio), child(*faceWidgets.octaveRadio),
                   child(faceWidgets.oneFingerButton)})}},
        {"MOVE",
         "How each chord shows up. SKY falls from the top, like in my videos. Try them all, trust me.",
         {grid({234, 570, 372, 86}), knob("zembrik")}},
        {"GLIDE",
         "The heart of Zembrik. Turn it up: slower, smoother glides. 0: instant. CURVE and CASCADE shape the slide.",
         {unionOf({knob("glide"), knob("glideCurve"), knob("glideCascade"), knob("zembrik")})}},
        {"SOUND & FX",
         "Shape the sound: filter, chorus, delay, reverb. 3rd button = NOTE FX: a vibrato or a pulse on ONE note. "
         "Close the filter: grey screen. Open it: boom.",
         {unionOf({child(faceWidgets.soundFxButton), child(faceWidgets.noteFxButton)})}},
        {"ARP",
         "Turns your chord into notes, one by one. Locked to your DAW (SYNC) or free.",
         {unionOf({child(faceWidgets.arpButton), child(*faceWidgets.arpPatternRadio), knob("arpGate")})}},
        {"ENGINE",
         "See the real wave you're playing, in 3D. Click again to get your lines back.",
         {child(faceWidgets.engineButton)}},
        {"THE MENU",
         "All the progressions from my videos, every sound and your presets. RANDOM if you can't pick.",
         {bar("menu")}},
        {"PLAY & DRAG MIDI",
         "PLAY runs the progression. Drag the dots onto a track in your DAW: boom, the MIDI is there.",
         {bar("play"), bar("drag")}},
        {"VOLUME, DAY & NIGHT",
         "Slide to turn Zembrik down. Sun or moon: pick your vibe.",
         {bar("output"), bar("theme")}},
        {"THE KEYBOARD",
         "Play with your mouse, your MIDI keyboard or your computer keys. The keys of the chord light up.",
         {keyboardAnchor}},
        {"THAT'S IT",
         "The tour comes back any time with the ? button. Questions? Write to hello@kavlo.example. Now go glide.",
         {bar("help")}},
    };
    faceWidgets.helpOverlay.steps = std::move(steps);
}

void Zembrik2Editor::showTour(bool show)
{
    if (! show) {
        faceWidgets.helpOverlay.setVisible(false);
        faceWidgets.helpButton.repaint();
        refocus();
        return;
    }
    // The cards and the backdrop are prepared before the overlay becomes visible.
    buildTourSteps();
    snapshotBackdrop();
    // Starts at card 0 with no earlier rectangles to animate from and the transition already
    // complete.
    faceWidgets.helpOverlay.step = 0;
    faceWidgets.helpOverlay.fromRects.clear();
    faceWidgets.helpOverlay.cardProgress = 0.0f;
    faceWidgets.helpOverlay.transitionProgress = 1.0f;
    faceWidgets.helpOverlay.startTime = juce::Time::getMillisecondCounterHiRes();
    faceWidgets.helpOverlay.startTimer(tourFrameMs);
    faceWidgets.helpOverlay.repaint();
    faceWidgets.helpOverlay.setVisible(true);
    faceWidgets.helpButton.repaint();
    // Raised last so it sits above every child, without taking the focus.
    faceWidgets.helpOverlay.toFront(false);
}

void Zembrik2Editor::snapshotBackdrop()
{
    // Hiding the overlay stops its animation clock; a tour open during a resize keeps it.
    const bool wasVisible = faceWidgets.helpOverlay.isVisible();
    // The running interval is saved, because hiding the overlay stops its timer; it is restarted
    // only if the overlay was visible and ticking.
    const int tickMs = faceWidgets.helpOverlay.isTimerRunning() ? faceWidgets.helpOverlay.getTimerInterval() : 0;
    faceWidgets.helpOverlay.setVisible(false);
    // Snapshot of the whole editor and its children at scale 1, with the overlay hidden.
    auto picture = createComponentSnapshot(getLocalBounds(), true, 1.0f);
    faceWidgets.helpOverlay.setVisible(wasVisible);
    if (wasVisible && tickMs > 0)
        faceWidgets.helpOverlay.startTimer(tickMs);

    // Two halvings give a quarter of each side: 980 by 770 becomes 245 by 192.
    picture = halved(halved(picture));
    {
        juce::Image::BitmapData data(picture, juce::Image::BitmapData::readWrite);
        // Three passes of a 7-wide box blur, over rows then columns, soften the picture more than
        // a single pass would.
        for (int pass = 0; pass < blurPasses; ++pass) {
            for (int y = 0; y < picture.getHeight(); ++y)
                blurLine(data, picture.getWidth(), true, y);
            for (int x = 0; x < picture.getWidth(); ++x)
                blurLine(data, picture.getHeight(), false, x);
        }
    }
    faceWidgets.helpOverlay.backdrop = picture;
}

} // namespace zembrik2ui
