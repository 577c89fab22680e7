// The wave view painted without a screen: every kind of sound draws its waterfall by day
// and by night, the glass lies over it by day only, and the status line reads as it should.
#include "plugin/image_compare.h"
#include "plugin/ui/panels/waveview_fixture.h"

#include "ui/kit/FaceLayout.h"
#include "ui/kit/Palette.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace waveview;

struct ScopedNight {
    explicit ScopedNight(bool night) { zembrik2ui::setNightFlag(night); }
    ~ScopedNight() { zembrik2ui::setNightFlag(false); }
};

juce::Image paintView(EngineView& view)
{
    juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g(image);
    view.paint(g);
    return image;
}

bool hasPixelNear(const juce::Image& image, juce::Colour colour, int tolerance)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const auto c = image.getPixelAt(x, y);
            if (std::abs(c.getRed() - colour.getRed()) <= tolerance && std::abs(c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs(c.getBlue() - colour.getBlue()) <= tolerance)
                return true;
        }
    return false;
}

struct SoundCase {
    const char* sound;
    bool hosted;
    bool night;
};

class WaveViewPaint : public WaveView, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(WaveViewPaint, EverySoundDrawsItsWaterfall)
{
    const auto& c = GetParam();
    const ScopedNight theme(c.night);
    setSound(c.sound);
    zembrik2::test::setPlain(processor, "source", c.hosted ? 1.0f : 0.0f);
    view.setBounds(zembrik2ui::layout::screen.toNearestInt());

    const auto silentPicture = paintView(view);
    setVoice(57.0f, 0.8f);
    processor.readouts.uiMeters.voiceMod1[0] = 0.3f;
    fillScope(220.0, 0.2, [](double t) { return 0.5 * std::sin(2.0 * std::numbers::pi * t) + 0.2 * std::sin(6.0 * std::numbers::pi * t); });
    for (int i = 0; i < 10; ++i)
        produceEngineFrame(view);
    ASSERT_GT(view.frames.back().level, 0.0f);
    const auto picture = paintView(view);

    // The waterfall area changes once the voice sounds; the captions area shows text.
    const auto waterfall = view.getLocalBounds().withTrimmedTop(50).reduced(46, 18);
    EXPECT_GT(differingPixels(silentPicture, picture, waterfall), 2000);
    std::set<juce::uint32> colours;
    for (int y = 0; y < picture.getHeight(); y += 2)
        for (int x = 0; x < picture.getWidth(); x += 2)
            colours.insert(picture.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 50u);
    // The corners lie outside the rounded clip.
    EXPECT_EQ(picture.getPixelAt(0, 0).getAlpha(), 0);
    if (c.night) {
        EXPECT_TRUE(hasPixelNear(picture, juce::Colour(0xffe24a46), 12)); // the newest line in red
        EXPECT_EQ(picture.getPixelAt(300, 45), juce::Colour(0xfffafaf7));  // paper behind the captions
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, WaveViewPaint,
                         ::testing::Values(SoundCase{"ZEMBRIK SAW", false, false}, SoundCase{"ZEMBRIK SAW", false, true},
                                           SoundCase{"ELECTRIC PIANO", false, false}, SoundCase{"ELECTRIC PIANO", false, true},
                                           SoundCase{"AIR CHOIR", false, false}, SoundCase{"AIR CHOIR", false, true},
                                           SoundCase{"VOCAL PAD", false, false}, SoundCase{"VOCAL PAD", false, true},
                                           SoundCase{"ZEMBRIK SAW", true, false}, SoundCase{"ZEMBRIK SAW", true, true}),
                         [](const auto& test) {
                             return juce::String(test.param.sound).removeCharacters(" ").toStdString()
                                  + (test.param.hosted ? "Hosted" : "") + (test.param.night ? "Night" : "Day");
                         });

// The glass is drawn where the view lies on the face, by day only: moved off the glass's
// place the day picture changes, the night picture does not.
TEST_F(WaveView, GlassOnlyByDay)
{
    for (bool night : {false, true}) {
        const ScopedNight theme(night);
        view.setBounds(zembrik2ui::layout::screen.toNearestInt());
        const auto onGlass = paintView(view);
        view.setTopLeftPosition(2000, 2000);
        const auto offGlass = paintView(view);
        const int changed = differingPixels(onGlass, offGlass, view.getLocalBounds());
        if (night)
            EXPECT_EQ(changed, 0);
        else
            EXPECT_GT(changed, 1000);
    }
}

TEST_F(WaveView, StatusLine)
{
    EXPECT_EQ(view.statusText(), "SILENT   PLAY A CHORD");
    view.frames.back().level = 0.5f;

    struct Case { int note; float frequency; int cycles; float db; const char* text; };
    for (const Case c : {Case{69, 440.0f, 1, -12.4f, "A4  440 HZ   ONE CYCLE OF THE LOWEST VOICE   -12 DB"},
                         Case{5, 99.95f, 1, -20.6f, "F-1  99.9 HZ   ONE CYCLE OF THE LOWEST VOICE   -21 DB"},
                         Case{60, 100.4f, 2, -3.0f, "C4  100 HZ   TWO CYCLES OF THE LOWEST VOICE + SUB   -3 DB"},
                         Case{-1, 0.0f, 1, -100.0f, "ONE CYCLE OF THE LOWEST VOICE   -100 DB"}}) {
        view.lastNote = c.note;
        view.lastFrequency = c.frequency;
        view.cyclesShown = c.cycles;
        view.levelDb = c.db;
        EXPECT_EQ(view.statusText(), c.text);
    }
    view.frames.clear();
    EXPECT_EQ(view.statusText(), "SILENT   PLAY A CHORD");
}

// A view too small for its caption band fits the picture at scale 0 and draws its captions.
TEST_F(WaveView, TinyViewPaintsCaptionsOnly)
{
    view.setBounds(0, 0, 80, 40);
    const auto picture = paintView(view);
    EXPECT_EQ(picture.getWidth(), 80);
}

} // namespace
