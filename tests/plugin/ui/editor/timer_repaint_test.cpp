// What one tick of the editor's timer asks to repaint while a chord sounds: the screen's plot
// and header and the output meter, not the face around them; nothing under the wave view or
// the tour's dim layer; a wave view whose pictures repeat leaves its waterfall alone; and the
// tour's glow pulses in the frames of the editor's ticks, not in frames of its own.
#include "plugin/ui/editor/editor_fixture.h"
#include "plugin/repaint_recorder.h"

#include "ui/panels/TopBar.h"
#include "ui/panels/HelpOverlayLayout.h"

#include <cmath>

namespace {

using namespace editor_test;
using zembrik2ui::testing::RepaintRecorder;

class TimerRepaints : public EditorFixture {
protected:
    zembrik2ui::Zembrik2Editor& openPlaying()
    {
        processor->setRateAndBufferSizeDetails(44100.0, 128);
        processor->prepareToPlay(44100.0, 128);
        auto& editor = openEditor();
        editor.setSize(980, 770);
        window.setSize(980, 770);
        window.setVisible(true);
        window.addAndMakeVisible(editor);
        recorder = new RepaintRecorder(window);
        window.setCachedComponentImage(recorder);
        processor->link.padRequest = 2;
        return editor;
    }

    void TearDown() override
    {
        window.setCachedComponentImage(nullptr);
        window.removeAllChildren();
        EditorFixture::TearDown();
    }

    // Ticks with 16 ms of audio before each; returns what they asked to repaint.
    juce::RectangleList<int> ticks(int n)
    {
        recorder->dirty.clear();
        for (int i = 0; i < n; ++i) {
            for (int b = 0; b < 6; ++b) {
                midi.clear();
                processor->processBlock(audio, midi);
            }
            openedEditor->timerCallback();
        }
        return recorder->dirty;
    }

    juce::Rectangle<int> inEditor(juce::Component& child, juce::Rectangle<int> area)
    {
        return openedEditor->getLocalArea(&child, area);
    }

    juce::Component window;
    RepaintRecorder* recorder = nullptr;
    juce::AudioBuffer<float> audio{2, 128};
    juce::MidiBuffer midi;
};

TEST_F(TimerRepaints, ASoundingChordRepaintsThePlotTheHeaderAndTheMeter)
{
    auto& editor = openPlaying();
    ticks(90); // the chord sounds, the pad lights, the keys glow and settle
    const auto dirty = ticks(30);
    ASSERT_FALSE(dirty.isEmpty());

    juce::RectangleList<int> allowed;
    allowed.add(inEditor(editor.widgets().screen, zembrik2ui::Screen::plotArea()));
    allowed.add(inEditor(editor.widgets().screen, editor.widgets().screen.headerArea()));
    allowed.add(inEditor(editor.widgets().topBar, zembrik2ui::TopBar::area("output").getSmallestIntegerContainer()));
    for (const auto& r : dirty)
        EXPECT_TRUE(allowed.containsRectangle(r)) << r.toString();
    EXPECT_TRUE(dirty.intersectsRectangle(inEditor(editor.widgets().screen, zembrik2ui::Screen::plotArea())));
}

TEST_F(TimerRepaints, TheWaveViewOfAHeldChordRepaintsAtMostItsCaptions)
{
    auto& editor = openPlaying();
    editor.widgets().engineButton.onClick();
    ticks(150); // the waterfall fills with the held chord's pictures
    const auto dirty = ticks(30);

    juce::RectangleList<int> allowed;
    allowed.add(inEditor(*editor.widgets().engineView, editor.widgets().engineView->captionArea()));
    allowed.add(inEditor(editor.widgets().topBar, zembrik2ui::TopBar::area("output").getSmallestIntegerContainer()));
    for (const auto& r : dirty)
        EXPECT_TRUE(allowed.containsRectangle(r)) << r.toString();
    EXPECT_TRUE(editor.widgets().screen.covered);

    // A new chord changes the pictures: the waterfall is drawn again.
    processor->link.padRequest = 5;
    EXPECT_TRUE(ticks(20).containsRectangle(editor.widgets().engineView->getBoundsInParent()));
}

TEST_F(TimerRepaints, NothingUnderTheToursDimLayerIsRepainted)
{
    auto& editor = openPlaying();
    ticks(60);
    editor.showTour(true); // the first card points nowhere: all of the face lies under the dim layer
    editor.widgets().helpOverlay.cardProgress = 1.0f;
    editor.widgets().helpOverlay.transitionProgress = 1.0f;
    ticks(3); // the top bar and the buttons show the open tour once
    EXPECT_TRUE(ticks(30).isEmpty());

    // The card that points at the screen shows it live through its hole.
    editor.widgets().helpOverlay.moveStep(2);
    editor.widgets().helpOverlay.transitionProgress = 1.0f;
    EXPECT_TRUE(ticks(10).intersectsRectangle(inEditor(editor.widgets().screen, zembrik2ui::Screen::plotArea())));
}

TEST_F(TimerRepaints, TheGlowsPulseIsRepaintedWithTheEditorsTick)
{
    using namespace zembrik2ui;
    auto& editor = openPlaying();
    ticks(60);
    editor.showTour(true);
    auto& overlay = editor.widgets().helpOverlay;
    overlay.moveStep(2); // the card that shows the screen through its hole
    overlay.cardProgress = 1.0f;
    overlay.transitionProgress = 1.0f;
    ticks(3);

    // The glow shows a pulse far from the one its clock is about to read.
    const double now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    double shown = now;
    for (double back = 0.1; back < 2.2; back += 0.1)
        if (std::abs(glowPulse(now - back) - glowPulse(now)) > std::abs(glowPulse(shown) - glowPulse(now)))
            shown = now - back;
    overlay.pulseSeconds = shown;

    // The clock's tick repaints nothing, and a paint before the editor's tick still draws the
    // pulse that is on the screen.
    recorder->dirty.clear();
    overlay.timerCallback();
    EXPECT_TRUE(recorder->dirty.isEmpty());
    EXPECT_EQ(overlay.pulseSeconds, shown);

    // The editor's tick repaints the changed strokes' bands along with the live screen.
    const auto dirty = ticks(1);
    EXPECT_GT(overlay.pulseSeconds, shown);
    const float width = widestChangedStroke(glowPulse(shown), glowPulse(overlay.pulseSeconds), 1.0f);
    ASSERT_GT(width, 0.0f);
    const auto highlights = overlay.highlightRects();
    ASSERT_FALSE(highlights.empty());
    for (const auto& r : highlights)
        for (const auto& band : glowBands(r, glowStrokeReach(overlay.scale, width)))
            EXPECT_TRUE(dirty.containsRectangle(band.getSmallestIntegerContainer())) << band.toString();
    EXPECT_TRUE(dirty.intersectsRectangle(inEditor(editor.widgets().screen, Screen::plotArea())));

    // Shown once: the next ticks repaint only the live screen in the hole.
    const auto screen = editor.widgets().screen.getBoundsInParent();
    for (const auto& r : ticks(2))
        EXPECT_TRUE(screen.contains(r)) << r.toString();
}

TEST(HelpOverlayHides, OnlyWhatLiesUnderTheDimLayerAwayFromTheGlow)
{
    zembrik2ui::HelpOverlay overlay;
    overlay.setBounds(0, 0, 980, 770);
    overlay.steps = {{"SCREEN", "text", {{244, 214, 572, 316}}}};
    overlay.backdrop = juce::Image(juce::Image::RGB, 245, 192, true);
    EXPECT_FALSE(overlay.hides({10, 700, 100, 50})) << "hidden overlay";
    overlay.setVisible(true);
    EXPECT_TRUE(overlay.hides({10, 700, 100, 50}));
    EXPECT_FALSE(overlay.hides({300, 300, 20, 20})) << "inside the highlight";
    EXPECT_FALSE(overlay.hides({226, 200, 4, 4})) << "under the glow around it";
    overlay.backdrop = {};
    EXPECT_FALSE(overlay.hides({10, 700, 100, 50})) << "without its picture the dim layer lets the face through";
}

TEST(GlowBands, HoldEveryPixelTheGlowPaints)
{
    for (float s : {0.6f, 1.0f, 1.5f}) {
        const juce::Rectangle<float> highlight(100.0f, 80.0f, 400.0f * s, 200.0f * s);
        juce::Path outline, widest;
        outline.addRoundedRectangle(highlight, 10.0f * s);
        juce::PathStrokeType(14.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath(widest, outline);
        juce::RectangleList<int> bands;
        for (const auto& band : zembrik2ui::glowBands(highlight, zembrik2ui::tourGlowReach(s)))
            bands.add(band.getSmallestIntegerContainer());
        // Every pixel the widest stroke reaches, at a corner or in its middle.
        const auto touched = widest.getBounds().getSmallestIntegerContainer().expanded(1);
        for (int y = touched.getY(); y < touched.getBottom(); ++y)
            for (int x = touched.getX(); x < touched.getRight(); ++x) {
                const float fx = float(x), fy = float(y);
                const bool reached = widest.contains(fx, fy) || widest.contains(fx + 1.0f, fy)
                                     || widest.contains(fx, fy + 1.0f) || widest.contains(fx + 1.0f, fy + 1.0f)
                                     || widest.contains(fx + 0.5f, fy + 0.5f);
                if (reached) {
                    ASSERT_TRUE(bands.containsPoint({x, y})) << "scale " << s << " at " << x << "," << y;
                }
            }
        EXPECT_FALSE(bands.containsPoint(highlight.getCentre().toInt())) << "the middle is left alone";
    }
}

} // namespace
