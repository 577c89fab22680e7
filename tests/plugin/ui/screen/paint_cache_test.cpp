// The shortcuts the displays and the tour take to draw less must draw the same pixels as the
// framework's plain calls: strokes with their horizontal runs joined, the glass laid only
// where it is not clear, a card shadow blurred once, a curtain that leaves undrawn only
// what the next curtain covers wholly, and a chord screen repainted only in the rows where
// its plot changes, or in bands that lay only their part of the backdrop and the glass.
#include "plugin/image_compare.h"
#include "plugin/repaint_recorder.h"
#include "plugin/ui/screen/screen_fixtures.h"
#include "plugin/ui/screen/screen_on_face.h"

#include "ui/kit/FaceLayout.h"
#include "ui/kit/FaceImages.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PixelPlacement.h"
#include "ui/screen/Screen.h"
#include "ui/kit/ScreenGlass.h"
#include "ui/screen/ScreenPlot.h"
#include "ui/kit/ScreenStroke.h"
#include "ui/panels/EngineView.h"
#include "ui/panels/HelpOverlayShadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace zembrik2ui;

// A picture with something under the drawing, so that blending shows.
juce::Image canvas(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff203040), 0.0f, 0.0f, juce::Colour(0xffe0c0a0),
                                           static_cast<float>(width), static_cast<float>(height), false));
    g.fillAll();
    return image;
}

TEST(JoinHorizontalRuns, DropsOnlyPointsInsideAStraightRun)
{
    juce::Path path;
    path.startNewSubPath(0, 5);
    path.lineTo(1, 5);
    path.lineTo(2, 5);  // inside the run: dropped
    path.lineTo(3, 5);  // the run turns up here: kept
    path.lineTo(4, 6);
    path.lineTo(5, 6);  // one horizontal segment alone: kept
    path.lineTo(4, 6);  // back the other way: a reversal is no run
    path.startNewSubPath(0, 9);
    path.lineTo(1, 9);
    path.lineTo(2, 9);

    juce::Path joined;
    joinHorizontalRuns(path, joined);
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(joined); it.next();)
        points.emplace_back(it.x1, it.y1);
    const std::vector<juce::Point<float>> expected{{0, 5}, {3, 5}, {4, 6}, {5, 6}, {4, 6}, {0, 9}, {2, 9}};
    EXPECT_EQ(points, expected);
}

// A held note's trail (a horizontal run), a glide and a wobbling ribbon edge.
std::vector<juce::Path> trailPaths()
{
    juce::Path held, glide, ribbon;
    held.startNewSubPath(10.0f, 40.5f);
    glide.startNewSubPath(10.0f, 20.0f);
    ribbon.startNewSubPath(10.0f, 70.0f);
    for (int i = 1; i <= 30; ++i) {
        const float x = 10.0f + 1.0906922f * static_cast<float>(i);
        held.lineTo(x, 40.5f);
        glide.lineTo(x, 20.0f + 0.8f * static_cast<float>(i) * (i > 15 ? 1.0f : 0.3f));
        ribbon.lineTo(x, 70.0f + 3.0f * std::sin(0.4f * static_cast<float>(i)));
    }
    return {held, glide, ribbon};
}

TEST(Stroker, DrawsTheFrameworksStrokeOfTheJoinedPathPixelForPixel)
{
    const auto paths = trailPaths();
    const juce::PathStrokeType types[] = {
        {1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded},
        {5.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded},
        juce::PathStrokeType(0.9f),
    };
    for (float scale : {1.0f, 1.5f})
        for (const auto& path : paths)
            for (const auto& type : types) {
                auto plain = canvas(90, 130);
                auto kept = plain.createCopy();
                {
                    juce::Graphics g(plain);
                    g.addTransform(juce::AffineTransform::scale(scale));
                    g.setColour(juce::Colour(0xb0fff0e0));
                    g.strokePath(path, type);
                }
                Stroker stroker;
                juce::Path joined;
                joinHorizontalRuns(path, joined);
                {
                    juce::Graphics g(kept);
                    g.addTransform(juce::AffineTransform::scale(scale));
                    stroker.stroke(g, joined, type, juce::Colour(0xb0fff0e0));
                }
                EXPECT_EQ(differingPixels(plain, kept), 0) << "scale " << scale << ", width " << type.getStrokeThickness();
            }
}

// A halo laid under its line with the clip narrowed once shows what the two strokes show, also
// under a repaint whose rows cut the halo but not the line.
TEST(Stroker, LaysAHaloUnderItsLineAsTwoStrokesDo)
{
    const juce::PathStrokeType halo(5.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType line(1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::Colour haloColour(0x29fff0e0), lineColour(0xd0fff0e0);
    const juce::Rectangle<int> repaints[] = {{0, 0, 90, 130}, {0, 38, 90, 5}, {0, 18, 90, 60}, {30, 0, 20, 130}};
    for (float scale : {1.0f, 1.5f})
        for (const auto& path : trailPaths())
            for (const auto& repaint : repaints) {
                auto plain = canvas(90, 130);
                auto kept = plain.createCopy();
                {
                    juce::Graphics g(plain);
                    g.reduceClipRegion(repaint);
                    g.addTransform(juce::AffineTransform::scale(scale));
                    g.setColour(haloColour);
                    g.strokePath(path, halo);
                    g.setColour(lineColour);
                    g.strokePath(path, line);
                }
                Stroker stroker;
                {
                    juce::Graphics g(kept);
                    g.reduceClipRegion(repaint);
                    g.addTransform(juce::AffineTransform::scale(scale));
                    stroker.strokeUnder(g, path, halo, haloColour, line, lineColour);
                }
                EXPECT_EQ(differingPixels(plain, kept), 0) << "scale " << scale << ", repaint " << repaint.toString();
            }
}

// A dot on or off the pixel grid, whole or cut by the repaint, at two scales.
TEST(Stroker, FillsADotAsTheFrameworkDoes)
{
    const juce::Rectangle<float> dots[] = {{20.0f, 30.0f, 2.4f, 2.4f}, {40.3f, 50.7f, 3.6f, 3.6f}, {10.6f, 9.2f, 12.0f, 12.0f}};
    const juce::Rectangle<int> repaints[] = {{0, 0, 90, 130}, {0, 14, 90, 3}, {0, 51, 90, 40}};
    for (float scale : {1.0f, 1.5f})
        for (const auto& dot : dots)
            for (const auto& repaint : repaints) {
                auto plain = canvas(90, 130);
                auto kept = plain.createCopy();
                Stroker stroker;
                for (auto* image : {&plain, &kept}) {
                    juce::Graphics g(*image);
                    g.reduceClipRegion(repaint);
                    g.addTransform(juce::AffineTransform::scale(scale));
                    g.setColour(juce::Colour(0xb0fff0e0));
                    if (image == &plain)
                        g.fillEllipse(dot);
                    else
                        stroker.fillDot(g, dot, juce::Colour(0xb0fff0e0));
                }
                EXPECT_EQ(differingPixels(plain, kept), 0) << "scale " << scale << ", dot " << dot.toString()
                                                           << ", repaint " << repaint.toString();
            }
}

// The glass laid piece by piece lays what the whole glass lays, and under a repaint's clip it
// lays that inside the clip and nothing outside: a piece the clip misses is skipped, one it
// cuts is laid in part. Made once for the display's place on the window's pixels, where that
// place falls between pixels too, it lays what the face's glass drawn there straight lays.
TEST(GlassLayer, LaysTheSamePixelsAsTheWholeGlass)
{
    const auto area = layout::screen;
    const juce::Rectangle<int> clips[] = {
        {0, 0, 572, 316},   // everything
        {0, 40, 572, 4},    // a thin band across the middle
        {248, 0, 8, 316},   // a column cutting through pieces
        {300, 152, 20, 20}, // a spot in the middle
        {0, 300, 572, 16},  // the bottom rows
    };
    // The scales' places: on whole pixels, and between them as the screen lies at 0.75 (a
    // half pixel down) or at 0.8.
    const std::pair<float, juce::Point<float>> places[] = {
        {1.0f, {}}, {0.75f, {}}, {1.5f, {}}, {0.75f, {0.0f, 0.5f}}, {0.8f, {0.2f, 0.6f}}};
    for (const auto& [scale, offset] : places)
        for (const auto& clip : clips) {
            PixelPlacement placement;
            placement.scale = scale;
            placement.offset = offset;
            placement.size = juce::Rectangle<float>(area.getWidth() * scale + offset.x, area.getHeight() * scale + offset.y)
                                 .getSmallestIntegerContainer();
            const int w = placement.size.getWidth(), h = placement.size.getHeight();
            const auto under = canvas(w, h);
            auto whole = under.createCopy();
            auto clipped = under.createCopy();
            {
                juce::Graphics g(whole);
                g.addTransform(placement.toPicture());
                drawFaceImage(g, layout::glassKind, false, area, area.getPosition(), 1.0f);
            }
            GlassLayer glass;
            {
                juce::Graphics g(clipped);
                g.addTransform(placement.toPicture());
                g.reduceClipRegion(clip);
                glass.draw(g, placement, area, 1.0f);
            }
            const auto inside = clip.transformedBy(placement.toPicture());
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    wrong += clipped.getPixelAt(x, y) != (inside.contains(x, y) ? whole : under).getPixelAt(x, y);
            EXPECT_EQ(wrong, 0) << "clip " << clip.toString() << ", scale " << scale << ", offset " << offset.toString();
        }
}

TEST(GlassLayer, LeavesOutOnlyClearCells)
{
    juce::Image image(juce::Image::ARGB, 40, 24, true);
    image.setPixelAt(20, 10, juce::Colour(0x10ffffff));
    const auto cells = visibleCells(image, 8, 3);
    // The pixel and everything within three pixels of it: columns 17..23 and rows 7..13.
    EXPECT_EQ(cells.getBounds(), juce::Rectangle<int>(16, 0, 8, 16));
    EXPECT_TRUE(cells.containsRectangle({17, 7, 7, 7}));
    EXPECT_TRUE(visibleCells(juce::Image(juce::Image::ARGB, 40, 24, true), 8, 3).isEmpty());
}

TEST(KeptShadow, IsTheFrameworksShadowUnclippedAndKeepsItsBlur)
{
    juce::Path card;
    card.addRoundedRectangle(juce::Rectangle<float>(40.5f, 30.25f, 160.0f, 90.0f), 16.0f);
    const juce::DropShadow shadow(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x73)), 30, {0, 14});

    auto plain = canvas(260, 220);
    auto kept = plain.createCopy();
    {
        juce::Graphics g(plain);
        shadow.drawForPath(g, card);
    }
    KeptShadow once;
    {
        juce::Graphics g(kept);
        once.draw(g, card, shadow);
    }
    EXPECT_EQ(differingPixels(plain, kept), 0);

    // Drawn again through a small clip, from the blur it kept; blending a mask through a clip
    // may round a level differently, no more.
    const auto largestDifference = [&](const juce::Image& a, const juce::Image& b) {
        int largest = 0;
        for (int y = 200; y < 220; ++y)
            for (int x = 100; x < 140; ++x) {
                const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
                largest = std::max({largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                    std::abs(p.getBlue() - q.getBlue())});
            }
        return largest;
    };
    auto again = canvas(260, 220);
    {
        juce::Graphics g(again);
        g.reduceClipRegion(100, 200, 40, 20);
        once.draw(g, card, shadow);
    }
    EXPECT_LE(largestDifference(again, kept), 1);
}

// A curtain as the wave view draws it: from the floor's left end along the wave to the
// floor's right end.
juce::Path curtainOf(const ProjectedFrame& frame)
{
    juce::Path curtain;
    curtain.startNewSubPath(frame.floorLeft);
    for (auto p : frame.wave)
        curtain.lineTo(p);
    curtain.lineTo(frame.floorRight);
    curtain.closeSubPath();
    return curtain;
}

TEST(CoveredStrips, LieWhollyInsideTheNextCurtain)
{
    // The next picture of a sawtooth with a sharp drop, as the perspective puts it in front of
    // the one whose curtain is drawn: a little lower and wider, its drop a little moved.
    const auto picture = [](float shiftDown, float widen, float dropAt) {
        std::vector<juce::Point<float>> wave;
        for (int j = 0; j <= 256; ++j) {
            const float u = static_cast<float>(j) / 256.0f;
            const float phase = std::fmod(u + 1.0f - dropAt, 1.0f);
            wave.emplace_back(286.0f + (u - 0.5f) * 460.0f * widen, 150.0f + shiftDown - 60.0f * (phase - 0.5f));
        }
        return wave;
    };
    const auto front = picture(3.2f, 1.01f, 0.41f);
    const float floorY = 230.0f, nextFloorY = 233.2f;
    const ProjectedFrame next{{286.0f - 232.3f, nextFloorY}, {286.0f + 232.3f, nextFloorY}, front};

    std::vector<juce::Rectangle<int>> strips;
    coveredStrips(next, floorY, strips);
    ASSERT_GT(strips.size(), 30u) << "most of the curtain is covered by the next";
    const auto nextCurtain = curtainOf(next);
    for (const auto& strip : strips) {
        // Every pixel of the strip, with a unit around it, lies inside the next curtain.
        const auto around = strip.expanded(1);
        for (int y = around.getY(); y <= around.getBottom(); ++y)
            for (int x = around.getX(); x <= around.getRight(); ++x)
                ASSERT_TRUE(nextCurtain.contains(static_cast<float>(x), static_cast<float>(y)))
                    << "strip " << strip.toString() << " point " << x << "," << y;
        // And the strip reaches down through the picture's own floor.
        EXPECT_GT(static_cast<float>(strip.getBottom()), floorY);
    }

    // Floors too close together leave no room: the whole curtain is drawn.
    const ProjectedFrame close{next.floorLeft.withY(floorY + 1.5f), next.floorRight.withY(floorY + 1.5f), front};
    coveredStrips(close, floorY, strips);
    EXPECT_TRUE(strips.empty());
}

// Plots that draw all the kinds of marks the screen has, each in its own rows.
struct PlotCase {
    const char* name;
    void (*seed)(ScreenState&);
};

void heldChordWithRibbons(ScreenState& state)
{
    const float pitches[] = {55.0f, 62.0f, 67.0f, 74.0f};
    for (int v = 0; v < 4; ++v)
        zembrik2ui::testing::seedVoice(state, v, [&](int i) {
            return zembrik2ui::testing::VoicePoint{pitches[v], i < 60 ? 0.0f : 0.8f, v % 2 == 0 ? 3.0f : 0.2f, 1};
        });
}

void glidesThatCross(ScreenState& state)
{
    zembrik2ui::testing::seedVoice(state, 0, [](int i) {
        return zembrik2ui::testing::VoicePoint{60.0f + 16.0f * float(i) / 419.0f, 0.9f, 1.5f, 1};
    });
    zembrik2ui::testing::seedVoice(state, 1, [](int i) {
        return zembrik2ui::testing::VoicePoint{76.0f - 16.0f * float(i) / 419.0f, 0.9f, 0.0f, 1};
    });
    // A sharp zigzag: the ribbon's edges meet at their narrowest corners.
    zembrik2ui::testing::seedVoice(state, 2, [](int i) {
        return zembrik2ui::testing::VoicePoint{i % 2 == 0 ? 52.0f : 56.0f, 0.7f, 4.0f, i < 200 ? 1 : 2};
    });
}

void sparksAlone(ScreenState& state)
{
    for (int n = 0; n < 6; ++n)
        state.sparks.push_back({100.0f + 60.0f * float(n), 60.0f + 35.0f * float(n), 0.0f, 0.0f,
                                1.0f - 0.15f * float(n), 1.0f + 0.6f * float(n), 0xFFFF6FA8u});
}

void arpeggiatorNotes(ScreenState& state)
{
    state.noteMode = true;
    state.now = 20.0;
    state.noteEvents[0] = {15.0, 16.5, 58.0f, 1};
    state.noteEvents[1] = {17.0, -1.0, 70.0f, 3};
    state.noteEvents[2] = {19.9, 19.9, 81.0f, 6};
}

const PlotCase plotCases[] = {
    {"a held chord with ribbons", heldChordWithRibbons},
    {"glides that cross, and a zigzag", glidesThatCross},
    {"sparks", sparksAlone},
    {"the arpeggiator's notes", arpeggiatorNotes},
};

// Where a test paints the screen: alone through a scaled context (its origin on a whole
// pixel), or where the editor puts it on a face scaled so (at 0.75 between pixels).
struct Placing {
    float scale;
    bool onFace;
};

std::string nameOf(Placing where)
{
    return "scale " + juce::String(where.scale).toStdString() + (where.onFace ? " on the face" : " alone");
}

class ScreenInk : public ::testing::Test {
protected:
    void SetUp() override { wasNight = nightFlag(); }
    void TearDown() override { setNightFlag(wasNight); }

    // The screen's pixels after repaints of these areas (its units), one after the other, over
    // a picture of one colour.
    static juce::Image render(Screen& screen, Placing where, const std::vector<juce::RectangleList<int>>& repaints,
                              juce::Colour under = {})
    {
        if (!where.onFace) {
            juce::Image image(juce::Image::ARGB, juce::roundToInt(572 * where.scale),
                              juce::roundToInt(316 * where.scale), true);
            juce::Graphics(image).fillAll(under);
            for (const auto& areas : repaints) {
                juce::Graphics g(image);
                g.addTransform(juce::AffineTransform::scale(where.scale));
                g.reduceClipRegion(areas);
                screen.paint(g);
            }
            return image;
        }
        zembrik2ui::testing::ScreenOnFace face(screen, where.scale);
        juce::Image picture(juce::Image::ARGB, face.face.getWidth(), face.face.getHeight(), true);
        juce::Graphics(picture).fillAll(under);
        for (const auto& areas : repaints)
            face.paint(picture, areas);
        return picture.getClippedImage(face.pixels()).createCopy();
    }

    static juce::Image render(Screen& screen, Placing where)
    {
        return render(screen, where, {juce::RectangleList<int>({0, 0, 572, 316})});
    }

    // The pixels of render's picture that a repaint of the areas reaches.
    static juce::RectangleList<int> pixelsOf(Screen& screen, Placing where, const juce::RectangleList<int>& areas)
    {
        juce::RectangleList<int> pixels;
        if (!where.onFace) {
            for (const auto& area : areas)
                pixels.add(area.toFloat().transformedBy(juce::AffineTransform::scale(where.scale))
                               .getSmallestIntegerContainer());
            return pixels;
        }
        zembrik2ui::testing::ScreenOnFace face(screen, where.scale);
        pixels = face.pixelsOf(areas);
        pixels.offsetAll(-face.pixels().getPosition());
        return pixels;
    }

    bool wasNight = false;
};

TEST_F(ScreenInk, TheBandsHoldEveryPixelThePlotDraws)
{
    for (bool night : {false, true})
        for (const Placing where : {Placing{1.0f, false}, Placing{1.5f, false}, Placing{0.75f, true}})
            for (const auto& plotCase : plotCases) {
                setNightFlag(night);
                Screen drawn, bare;
                for (auto* screen : {&drawn, &bare}) {
                    screen->setBounds(layout::screen.toNearestInt());
                    screen->state = zembrik2ui::testing::freshState();
                    screen->state.lastRecordTime = 3.7;
                }
                plotCase.seed(drawn.state);
                const auto marks = render(drawn, where);
                const auto backdrop = render(bare, where);

                const auto bands = plot::inkBands(drawn.state, plot::findCrossingStars(drawn.state));
                const auto inPixels = pixelsOf(drawn, where, bands);
                int drawnPixels = 0;
                for (int y = 0; y < marks.getHeight(); ++y)
                    for (int x = 0; x < marks.getWidth(); ++x)
                        if (marks.getPixelAt(x, y) != backdrop.getPixelAt(x, y)) {
                            ++drawnPixels;
                            ASSERT_TRUE(inPixels.containsPoint({x, y}))
                                << plotCase.name << (night ? ", night, " : ", day, ") << nameOf(where)
                                << ": pixel " << x << "," << y << " lies outside the bands";
                        }
                EXPECT_GT(drawnPixels, 20) << plotCase.name;
            }
}

TEST_F(ScreenInk, TheBandsLeaveOutRowsWithNothingInThem)
{
    Screen screen;
    screen.state = zembrik2ui::testing::freshState();
    heldChordWithRibbons(screen.state);
    const auto bands = plot::inkBands(screen.state, plot::findCrossingStars(screen.state));
    EXPECT_EQ(bands.getNumRectangles(), 4) << "one band for each of the four notes";
    const int rowsBetweenTheFirstTwoNotes = juce::roundToInt(plot::pitchY(58.5f, 50.0f, 86.0f));
    EXPECT_FALSE(bands.intersectsRectangle({plot::clip.getX(), rowsBetweenTheFirstTwoNotes, plot::clip.getWidth(), 1}));
}

// A repaint of a few bands lays the backdrop, its grey copy and the glass only where the
// bands reach; together the bands must show what one whole paint shows. (Bands across the
// whole width: where a clip starts a row the framework rounds a translucent picture's first
// pixel differently, whatever is laid.)
TEST_F(ScreenInk, APaintInBandsShowsWhatAWholePaintShows)
{
    // Uneven rows through glass pieces and the plot's marks; even, so that at a scale of 1.5
    // they still fall on whole pixels (at 0.75 on the face they do not: neighbouring bands
    // share a row there, which both repaint).
    const int rows[] = {0, 8, 44, 46, 130, 230, 316};
    std::vector<juce::RectangleList<int>> bands;
    for (size_t r = 0; r + 1 < std::size(rows); ++r)
        bands.emplace_back(juce::Rectangle<int>::leftTopRightBottom(0, rows[r], 572, rows[r + 1]));
    for (bool night : {false, true})
        for (float colourAmount : {1.0f, 0.4f})
            for (const Placing where : {Placing{1.0f, false}, Placing{1.5f, false}, Placing{0.75f, true}}) {
                setNightFlag(night);
                Screen screen;
                screen.setBounds(layout::screen.toNearestInt());
                screen.state = zembrik2ui::testing::freshState();
                screen.state.colourAmount = colourAmount;
                heldChordWithRibbons(screen.state);
                const auto whole = render(screen, where);
                const auto inBands = render(screen, where, bands);
                EXPECT_EQ(differingPixels(inBands, whole), 0) << (night ? "night" : "day") << ", colour "
                                                              << colourAmount << ", " << nameOf(where);
            }
}

// Put together in a picture of its own the screen is laid in one go; drawn straight into the
// paint's context instead, every pixel must come out the same over the regions the screen is
// repainted in (rows across its width: the plot's ink bands, the header, the whole), and
// nothing outside the region may change. (Over a region whose pieces cut the plot's rows, the
// framework blends the first and last pixel of each run of the clip a level apart from the
// run's inside, so there the two differ by a level or two at the pieces' edges: straight, those
// edges cut the plot's runs, put together only the plot's own do.)
//
// Where the screen's place on the window falls between pixels, its picture's pixels are counted
// from its own corner and the window's from the window's (or from the repainted area's): the
// same shapes, moved by whole pixels, land a float's rounding apart, and where a nearly flat
// line crosses a row that moves its edge pixel by up to a few tenths of a pixel. A handful of
// pixels may differ there, no more than in a thousand; a picture laid a pixel off, resampled or
// drawn with another transform differs in thousands.
TEST_F(ScreenInk, PutTogetherInAPictureOfItsOwnItShowsWhatItShowsDrawnStraight)
{
    const auto tolerated = [](Placing where, const juce::Image& shown) {
        return where.onFace ? shown.getWidth() * shown.getHeight() / 1000 : 0;
    };
    juce::RectangleList<int> rows({0, 44, 572, 2});
    rows.add({0, 130, 572, 100});
    rows.add({0, 290, 572, 26});
    for (bool night : {false, true})
        for (const Placing where : {Placing{1.0f, false}, Placing{0.75f, true}, Placing{1.25f, true}})
            for (const auto& plotCase : plotCases) {
                setNightFlag(night);
                Screen layered, straight;
                straight.composesInLayer = false;
                for (auto* screen : {&layered, &straight}) {
                    screen->setBounds(layout::screen.toNearestInt());
                    screen->state = zembrik2ui::testing::freshState();
                    screen->state.lastRecordTime = 3.7;
                    plotCase.seed(screen->state);
                }
                const std::vector<std::pair<const char*, juce::RectangleList<int>>> regions{
                    {"whole", juce::RectangleList<int>({0, 0, 572, 316})},
                    {"ink bands", plot::inkBands(layered.state, plot::findCrossingStars(layered.state))},
                    {"header", juce::RectangleList<int>({0, 10, 572, 28})},
                    {"rows", rows}};
                for (const auto& [name, region] : regions) {
                    const juce::Colour before(0x80336699); // what lay there before
                    const auto a = render(layered, where, {region}, before);
                    const auto b = render(straight, where, {region}, before);
                    EXPECT_LE(differingPixels(a, b), tolerated(where, a))
                        << plotCase.name << (night ? ", night, " : ", day, ") << name << ", " << nameOf(where);
                }
            }
}

// The face drawn straight where the screen lies: the plate and, by day, the glass over it.
class FaceDrawnStraight : public juce::Component {
public:
    void paint(juce::Graphics& g) override
    {
        const auto area = getBounds().toFloat();
        // Past the component's edges, so that pixels its edges fall inside are all plate.
        drawFaceImage(g, plateKind, area.expanded(2.0f), area.getPosition(), 1.0f);
        if (!nightFlag())
            drawFaceImage(g, layout::glassKind, area, area.getPosition(), palette()[5].getFloatAlpha());
    }
};

// The screen keeps the face under it and the glass as pictures in the window's pixels: with
// nothing to plot it shows, pixel for pixel, what the face images drawn straight there show,
// also where its place falls between pixels (a picture of the screen's own size stretched over
// it at every paint, or a picture off by a fraction of a pixel, comes out blurred or moved).
TEST_F(ScreenInk, WithNothingToPlotItShowsTheFaceDrawnStraight)
{
    for (bool night : {false, true})
        for (float scale : {1.0f, 0.75f, 0.8f, 1.25f}) {
            setNightFlag(night);
            Screen screen;
            screen.state = zembrik2ui::testing::freshState();
            zembrik2ui::testing::ScreenOnFace onFace(screen, scale);
            const auto shown = onFace.paintWhole({});

            juce::Component face;
            FaceDrawnStraight straight;
            face.setSize(onFace.face.getWidth(), onFace.face.getHeight());
            face.addAndMakeVisible(straight);
            straight.setBounds(layout::screen.toNearestInt());
            straight.setTransform(juce::AffineTransform::scale(scale));
            juce::Image expected(juce::Image::ARGB, face.getWidth(), face.getHeight(), true);
            {
                juce::Graphics g(expected);
                face.paintEntireComponent(g, true);
            }
            face.removeAllChildren();
            int largest = 0, differing = 0;
            const auto pixels = onFace.pixels();
            for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
                for (int x = pixels.getX(); x < pixels.getRight(); ++x) {
                    const auto p = shown.getPixelAt(x, y), q = expected.getPixelAt(x, y);
                    const int d = std::max({std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                            std::abs(p.getBlue() - q.getBlue())});
                    largest = std::max(largest, d);
                    differing += d > 0;
                }
            // By day the glass is laid in pieces at the ink's opacity, and the framework blends
            // a translucent picture's first pixel in each row of a piece a level or two apart.
            EXPECT_LE(largest, night ? 1 : 3) << (night ? "night" : "day") << ", scale " << scale << ", " << differing
                                              << " differ";
        }
}

// One column of a moving picture: voice 0 holds, voice 1 glides across it and falls silent
// half-way, voice 2 comes in late; sparks fly for a while, the pitch range widens once, and
// the arpeggiator runs for a few columns.
void advanceOneColumn(ScreenState& state, int column)
{
    state.newestColumn = (state.newestColumn + 1) % ScreenState::columns;
    ++state.columnCount;
    state.lastRecordTime += 1.0 / 60.0;
    state.now = state.lastRecordTime;
    const auto c = static_cast<size_t>(state.newestColumn);
    const auto set = [&](size_t voice, float pitch, float level, float value) {
        state.pitchHistory[voice][c] = pitch;
        state.levelHistory[voice][c] = level;
        state.valueHistory[voice][c] = value;
        state.stateHistory[voice][c] = 1;
    };
    set(0, 64.0f, 0.8f, 2.5f);
    set(1, 54.0f + 0.5f * float(column), column < 30 ? 0.9f : 0.0f, 1.0f);
    set(2, 78.0f, column > 20 ? 0.7f : 0.0f, 0.0f);
    if (column == 25)
        state.pitchLow = 44.0f;
    state.sparks.clear();
    if (column > 10 && column < 18)
        state.sparks.push_back({200.0f + 9.0f * float(column), 250.0f - 12.0f * float(column), 0.0f, 0.0f, 0.8f,
                                2.5f, 0xFFFFB070u});
    state.noteMode = column >= 40 && column < 44;
    if (column == 40)
        state.noteEvents[0] = {state.now - 1.0, -1.0, 70.0f, 2};
}

TEST_F(ScreenInk, RepaintingOnlyWhereThePlotChangesShowsWhatAWholeRepaintShows)
{
    for (bool night : {false, true})
        for (float scale : {1.0f, 0.75f}) {
            setNightFlag(night);
            Screen screen;
            screen.state = zembrik2ui::testing::freshState();
            // At 1 the window is the screen's size; at 0.75 the screen lies on a face, between pixels.
            zembrik2ui::testing::ScreenOnFace onFace(screen, scale);
            auto& window = onFace.face;
            if (scale == 1.0f) {
                window.setSize(572, 316);
                screen.setBounds(0, 0, 572, 316);
            }
            window.setVisible(true);
            auto* recorder = new zembrik2ui::testing::RepaintRecorder(window);
            window.setCachedComponentImage(recorder);

            juce::Image kept(juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
            {
                juce::Graphics g(kept);
                window.paintEntireComponent(g, true);
            }
            for (int column = 0; column < 50; ++column) {
                advanceOneColumn(screen.state, column);
                recorder->dirty.clear();
                screen.repaintPlot();
                {
                    juce::Graphics g(kept);
                    g.reduceClipRegion(recorder->dirty);
                    window.paintEntireComponent(g, true);
                }
                EXPECT_FALSE(recorder->dirty.containsRectangle(onFace.pixelsOf(juce::RectangleList<int>(plot::clip)).getBounds()))
                    << "column " << column;

                juce::Image whole(juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
                {
                    juce::Graphics g(whole);
                    window.paintEntireComponent(g, true);
                }
                ASSERT_EQ(differingPixels(kept, whole), 0)
                    << (night ? "night" : "day") << ", scale " << scale << ", column " << column;
            }
            window.setCachedComponentImage(nullptr);
        }
}

} // namespace
