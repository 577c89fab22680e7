// The plate and the lit plate, by day and by night, against the reference pictures: the
// mean colour of every cell of a coarse grid must lie near the reference's, so a blank,
// misplaced or wrongly coloured face fails while small differences of drawing pass. The
// rendered images are written beside the test binary for a look.
#include "ui/FaceImages.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

using namespace zembrik2ui;

constexpr int columns = 14, rows = 11;   // cells of 70 x 70 grid units
constexpr double tolerance = 16.0;       // mean absolute difference per channel, 0..255

// Per-channel mean colours, one per grid cell, all starting at zero.
struct CellMeans {
    double r[rows][columns]{}, g[rows][columns]{}, b[rows][columns]{};
};

// Cell sizes come from integer division, so the pixels left over at the right and bottom edges are
// never sampled. A width of 985 gives cells 70 pixels wide and leaves 5 columns out. Every second
// pixel in each direction is read.
CellMeans cellMeans(const juce::Image& image)
{
    CellMeans m;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const int cw = data.width / columns, ch = data.height / rows;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            double r = 0, g = 0, b = 0;
            for (int y = row * ch; y < (row + 1) * ch; y += 2)
                for (int x = col * cw; x < (col + 1) * cw; x += 2) {
                    const auto c = data.getPixelColour(x, y);
                    r += c.getRed();
                    g += c.getGreen();
                    b += c.getBlue();
                }
            // The divisor equals the number of pixels sampled: a cell 71 high is read at y offsets
            // 0, 2, …, 70, which is 36 rows, or (71 + 1) / 2.
            const double n = (double) ((ch + 1) / 2) * (double) ((cw + 1) / 2);
            m.r[row][col] = r / n;
            m.g[row][col] = g / n;
            m.b[row][col] = b / n;
        }
    return m;
}

// kind and night go to renderFaceImage. file names both the picture written out and the reference
// it is held against.
struct Case {
    int kind;
    bool night;
    const char* file;
};

// gtest prints a parameter through this, so failures name the picture's file.
void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

class FacePicture : public ::testing::TestWithParam<Case> {};

TEST_P(FacePicture, MatchesTheReferenceCellByCell)
{
    const auto [kind, night, file] = GetParam();
    const auto image = renderFaceImage(kind, night);
    ASSERT_TRUE(image.isValid());

    const juce::File output = juce::File(ZEMBRIK_TEST_OUTPUT).getChildFile(file);
    // Deleting first means that a failed write cannot leave an older picture standing in for this
    // one.
    output.deleteFile();
    {
        juce::FileOutputStream stream(output);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }

    const juce::File reference = juce::File(ZEMBRIK_FACE_REFERENCES).getChildFile(file);
    ASSERT_TRUE(reference.existsAsFile()) << "reference picture missing: " << reference.getFullPathName();
    const auto expected = juce::ImageFileFormat::loadFrom(reference);
    // The sizes must match, or the two grids would cut the images into different cells.
    ASSERT_EQ(expected.getBounds(), image.getBounds());

    const auto got = cellMeans(image), want = cellMeans(expected);
    double worst = 0.0, total = 0.0;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            // d is the mean of the three channels' differences: differences of 10, 20 and 30 give
            // 20, which is over the 16 allowed.
            const double d = (std::abs(got.r[row][col] - want.r[row][col]) + std::abs(got.g[row][col] - want.g[row][col])
                              + std::abs(got.b[row][col] - want.b[row][col]))
                             / 3.0;
            total += d;
            worst = std::max(worst, d);
            EXPECT_LT(d, tolerance) << file << ": cell column " << col << ", row " << row;
        }
    // The mean and the worst cell go into gtest's report of properties as well as onto stdout.
    RecordProperty("mean_cell_difference", juce::String(total / (rows * columns), 2).toStdString());
    RecordProperty("worst_cell_difference", juce::String(worst, 2).toStdString());
    std::printf("%s: mean cell difference %.2f, worst %.2f\n", file, total / (rows * columns), worst);
}

INSTANTIATE_TEST_SUITE_P(PlateAndLitPlate, FacePicture,
                         ::testing::Values(Case{0, false, "face_k0_day.png"}, Case{0, true, "face_k0_night.png"},
                                           Case{1, false, "face_k1_day.png"}, Case{1, true, "face_k1_night.png"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The test names come out as kind0Day, kind0Night, kind1Day and
                             // kind1Night.
                             return "kind" + std::to_string(info.param.kind) + (info.param.night ? "Night" : "Day");
                         });

} // namespace
