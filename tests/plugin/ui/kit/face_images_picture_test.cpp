// Every face image, by day and by night, against the reference pictures: the
// mean colour of every cell of a coarse grid must lie near the reference's, so a blank,
// misplaced or wrongly coloured face fails while small differences of drawing pass. The
// rendered images are written beside the test binary for a look.
#include "ui/kit/FaceImages.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

using namespace zembrik2ui;

constexpr int cellPixels = 140;          // cells of 70 x 70 grid units
constexpr double tolerance = 16.0;       // mean absolute difference per channel, 0..255

// Mean colour of each cell, row after row; a partial last row of cells is left out.
std::vector<juce::Colour> cellMeans(const juce::Image& image)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    std::vector<juce::Colour> means;
    for (int top = 0; top + cellPixels <= data.height; top += cellPixels)
        for (int left = 0; left + cellPixels <= data.width; left += cellPixels) {
            double r = 0, g = 0, b = 0, n = 0;
            for (int y = top; y < top + cellPixels; y += 2)
                for (int x = left; x < left + cellPixels; x += 2) {
                    const auto c = data.getPixelColour(x, y);
                    r += c.getRed();
                    g += c.getGreen();
                    b += c.getBlue();
                    ++n;
                }
            means.push_back(juce::Colour((uint8_t) std::lround(r / n), (uint8_t) std::lround(g / n),
                                         (uint8_t) std::lround(b / n)));
        }
    return means;
}

// The glass is seen over a mid grey, so its shadow and reflection count.
juce::Image overGrey(const juce::Image& image)
{
    if (!image.hasAlphaChannel())
        return image;
    juce::Image flat(juce::Image::RGB, image.getWidth(), image.getHeight(), false);
    juce::Graphics g(flat);
    g.fillAll(juce::Colour(0xff808080));
    g.drawImageAt(image, 0, 0);
    return flat;
}

struct Picture {
    int kind;
    bool night;
    const char* file;
};

void PrintTo(const Picture& c, std::ostream* os) { *os << c.file; }

class FacePicture : public ::testing::TestWithParam<Picture> {};

TEST_P(FacePicture, MatchesTheReferenceCellByCell)
{
    const auto [kind, night, file] = GetParam();
    const auto image = renderFaceImage(kind, night);
    ASSERT_TRUE(image.isValid());

    const juce::File output = juce::File(ZEMBRIK_TEST_OUTPUT).getChildFile(file);
    output.deleteFile();
    {
        juce::FileOutputStream stream(output);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }

    // The references are kept beside the repository, where CI has them; a clone alone skips.
    const juce::File reference = juce::File(ZEMBRIK_FACE_REFERENCES).getChildFile(file);
    if (! reference.existsAsFile() && std::getenv("CI") == nullptr)
        GTEST_SKIP() << "reference picture not found: " << reference.getFullPathName()
                     << " (configure with -DZEMBRIK_FACE_REFERENCES=FOLDER)";
    ASSERT_TRUE(reference.existsAsFile()) << "reference picture missing: " << reference.getFullPathName();
    const auto expected = juce::ImageFileFormat::loadFrom(reference);
    ASSERT_EQ(expected.getBounds(), image.getBounds());

    const auto got = cellMeans(overGrey(image)), want = cellMeans(overGrey(expected));
    const int columns = image.getWidth() / cellPixels;
    double worst = 0.0, total = 0.0;
    for (size_t i = 0; i < got.size(); ++i) {
        const double d = (std::abs(got[i].getRed() - want[i].getRed()) + std::abs(got[i].getGreen() - want[i].getGreen())
                          + std::abs(got[i].getBlue() - want[i].getBlue()))
                         / 3.0;
        total += d;
        worst = std::max(worst, d);
        EXPECT_LT(d, tolerance) << file << ": cell column " << (int) i % columns << ", row " << (int) i / columns;
    }
    const double mean = total / (double) got.size();
    RecordProperty("mean_cell_difference", juce::String(mean, 2).toStdString());
    RecordProperty("worst_cell_difference", juce::String(worst, 2).toStdString());
    std::printf("%s: mean cell difference %.2f, worst %.2f\n", file, mean, worst);
}

INSTANTIATE_TEST_SUITE_P(EveryFace, FacePicture,
                         ::testing::Values(Picture{0, false, "face_k0_day.png"}, Picture{0, true, "face_k0_night.png"},
                                           Picture{1, false, "face_k1_day.png"}, Picture{1, true, "face_k1_night.png"},
                                           Picture{2, false, "face_k2_day.png"}, Picture{2, true, "face_k2_night.png"},
                                           Picture{3, false, "face_k3_day.png"}, Picture{3, true, "face_k3_night.png"},
                                           Picture{4, false, "face_k4_day.png"}, Picture{4, true, "face_k4_night.png"},
                                           Picture{5, false, "face_k5_day.png"}, Picture{5, true, "face_k5_night.png"},
                                           Picture{7, false, "face_k7_day.png"}, Picture{7, true, "face_k7_night.png"},
                                           Picture{6, false, "glass.png"}),
                         [](const ::testing::TestParamInfo<Picture>& testCase) {
                             if (testCase.param.kind == 6)
                                 return std::string("glass");
                             return "kind" + std::to_string(testCase.param.kind) + (testCase.param.night ? "Night" : "Day");
                         });

} // namespace
