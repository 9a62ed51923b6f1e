// Pixel/line to model coordinates and back, on real files.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/tiff_fixture.h"

using orvo_test::GeoTags;
using orvo_test::HandlePtr;

namespace {

// Open keeps the TIFF in tif_ and gives out a handle made from its raw pointer, so a handle has to
// go before tif_ does. Members are destroyed in reverse order, which closes the file before dir_
// goes.
class Transform : public ::testing::Test {
protected:
    HandlePtr Open(const GeoTags &tags)
    {
        const std::string path = dir_.file("georef.tif");
        // The ASSERT macros return without a value, which a method that returns a handle cannot
        // do, so EXPECT stands here.
        EXPECT_TRUE(orvo_test::WriteTiff(path, tags));
        tif_ = orvo_test::OpenTiff(path);
        EXPECT_NE(tif_, nullptr);
        return HandlePtr(ORVONew(tif_.get()));
    }
    orvo_test::TempDir dir_;
    orvo_test::TiffPtr tif_;
};

// Ties pixel (0, 0) to model (100, 200) at 2 units a pixel. Rows count downward while model y
// grows upward, so pixel (10, 20) gives x = 100 + 10 * 2 = 120 and y = 200 - 20 * 2 = 160.
GeoTags TiePointAndScale()
{
    GeoTags tags;
    tags.tie_points = {0, 0, 0, 100, 200, 0};
    tags.pixel_scale = {2, 2, 0};
    return tags;
}

// Lays out a 4 by 4 matrix row by row from the six values that matter in two dimensions: x = m0 *
// col + m1 * row + m3 and y = m4 * col + m5 * row + m7.
std::vector<double> Matrix(double m0, double m1, double m3, double m4, double m5, double m7)
{
    return {m0, m1, 0, m3, m4, m5, 0, m7, 0, 0, 0, 0, 0, 0, 0, 1};
}

TEST_F(Transform, TiePointAndPixelScaleBothWays)
{
    HandlePtr gt = Open(TiePointAndScale());
    ASSERT_NE(gt, nullptr);
    double x = 10, y = 20;
    ASSERT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 1);
    EXPECT_EQ(x, 120.0);
    EXPECT_EQ(y, 160.0);
    ASSERT_EQ(ORVOPCSToImage(gt.get(), &x, &y), 1);
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(y, 20.0);
}

TEST_F(Transform, TiePointAwayFromTheOrigin)
{
    GeoTags tags;
    tags.tie_points = {1.5, 2.5, 0, 440720, 3751320, 0};
    // Unequal scales would show up swapped axes: the point lies 2 pixels from the tie point both
    // ways, yet x moves by 120 and y by 60.
    tags.pixel_scale = {60, 30, 0};
    HandlePtr gt = Open(tags);
    double x = 3.5, y = 4.5;
    ASSERT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 440720 + 2 * 60);
    EXPECT_DOUBLE_EQ(y, 3751320 - 2 * 30);
    ASSERT_EQ(ORVOPCSToImage(gt.get(), &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 3.5);
    EXPECT_DOUBLE_EQ(y, 4.5);
}

TEST_F(Transform, MatrixWinsOverTiePointAndScale)
{
    GeoTags tags = TiePointAndScale();
    // Pixel (10, 20) gives x = 3 * 20 + 1000 = 1060 and y = -2 * 10 + 5000 = 4980, where the tie
    // point and scale would give (120, 160).
    tags.transformation = Matrix(0, 3, 1000, -2, 0, 5000); // rotated by 90 degrees
    HandlePtr gt = Open(tags);
    double x = 10, y = 20;
    ASSERT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 1060);
    EXPECT_DOUBLE_EQ(y, 4980);
    ASSERT_EQ(ORVOPCSToImage(gt.get(), &x, &y), 1);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 20, 1e-9);
}

TEST_F(Transform, UnusableGeoreferencingFailsAndLeavesThePoint)
{
    struct Case {
        const char *what;
        GeoTags tags;
        bool forward; // raster to model still works
    };
    GeoTags twoTies;
    twoTies.tie_points = {0, 0, 0, 100, 200, 0, 4, 4, 0, 108, 192, 0};
    // This matrix would do by itself (x = col, y = -row), so the failure comes from the two tie
    // points without a scale.
    twoTies.transformation = Matrix(1, 0, 0, 0, -1, 0);
    GeoTags scaleOnly;
    scaleOnly.pixel_scale = {2, 2, 0};
    GeoTags shortMatrix;
    shortMatrix.transformation = std::vector<double>(12, 1.0);
    GeoTags singular;
    // Every pixel lands on (7, 9), so the way forward works but nothing leads back.
    singular.transformation = Matrix(0, 0, 7, 0, 0, 9);
    GeoTags shortScale = TiePointAndScale();
    shortScale.pixel_scale = {2, 2};
    const Case cases[] = {
        {"no georeferencing", GeoTags{}, false},
        {"two tie points without a scale, even with a matrix", twoTies, false},
        {"a pixel scale without a tie point", scaleOnly, false},
        {"a matrix of 12 values", shortMatrix, false},
        {"a pixel scale of 2 values", shortScale, false},
        {"a matrix without an inverse", singular, true},
    };
    for (const Case &c : cases) {
        HandlePtr gt = Open(c.tags);
        ASSERT_NE(gt, nullptr) << c.what;
        double x = 1, y = 2;
        // The inverse fails in each case and goes first, so the forward call below still starts
        // from (1, 2).
        EXPECT_EQ(ORVOPCSToImage(gt.get(), &x, &y), 0) << c.what;
        EXPECT_EQ(x, 1.0);
        EXPECT_EQ(y, 2.0);
        EXPECT_EQ(ORVOImageToPCS(gt.get(), &x, &y), c.forward ? 1 : 0) << c.what;
        if (c.forward) {
            EXPECT_EQ(x, 7.0);
            EXPECT_EQ(y, 9.0);
        } else {
            EXPECT_EQ(x, 1.0);
            EXPECT_EQ(y, 2.0);
        }
        // The handle goes before the TIFF it was made from, and both before the next Open writes
        // the same file name again.
        gt.reset();
        tif_.reset();
    }
}

TEST_F(Transform, SeveralTiePointsWithAScaleUseTheFirst)
{
    GeoTags tags = TiePointAndScale();
    // The second tie point contradicts the first, which puts pixel (50, 50) at (200, 100); using
    // it instead would give (-80, 60) below.
    tags.tie_points.insert(tags.tie_points.end(), {50, 50, 0, 0, 0, 0});
    HandlePtr gt = Open(tags);
    double x = 10, y = 20;
    ASSERT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 1);
    EXPECT_EQ(x, 120.0);
    EXPECT_EQ(y, 160.0);
}

// The array forms give each point what the one-point calls give it, for
// both kinds of georeferencing, and leave every point alone on failure.
TEST_F(Transform, ArraysMatchTheOnePointCalls)
{
    GeoTags rotated = TiePointAndScale();
    rotated.transformation = Matrix(0.5, 3, 1000, -2, 0.25, 5000);
    for (const GeoTags &tags : {TiePointAndScale(), rotated}) {
        HandlePtr gt = Open(tags);
        ASSERT_NE(gt, nullptr);
        std::vector<double> x = {0, 10, -3.5, 1e6}, y = {0, 20, 7.25, -1e6};
        // The array calls overwrite their input, so the pixels are kept for the one-point calls.
        const std::vector<double> col = x, row = y;
        ASSERT_EQ(ORVOImageToPCSArray(gt.get(), x.size(), x.data(), y.data()), 1);
        for (size_t k = 0; k < x.size(); ++k) {
            double px = col[k], py = row[k];
            ASSERT_EQ(ORVOImageToPCS(gt.get(), &px, &py), 1);
            EXPECT_EQ(x[k], px);
            EXPECT_EQ(y[k], py);
            ASSERT_EQ(ORVOPCSToImage(gt.get(), &px, &py), 1);
            // The array inverse is held to the one-point inverse, not to the starting pixel, which
            // rounding may miss by a little.
            const double mx = px, my = py;
            px = x[k];
            py = y[k];
            ASSERT_EQ(ORVOPCSToImageArray(gt.get(), 1, &px, &py), 1);
            EXPECT_EQ(px, mx);
            EXPECT_EQ(py, my);
        }
        // With no points to convert, null arrays are accepted.
        EXPECT_EQ(ORVOImageToPCSArray(gt.get(), 0, nullptr, nullptr), 1);
        gt.reset();
        tif_.reset();
    }
    GeoTags singular;
    singular.transformation = Matrix(0, 0, 7, 0, 0, 9);
    HandlePtr gt = Open(singular);
    std::vector<double> x = {1, 2}, y = {3, 4};
    EXPECT_EQ(ORVOPCSToImageArray(gt.get(), x.size(), x.data(), y.data()), 0);
    EXPECT_EQ(x, (std::vector<double>{1, 2}));
    EXPECT_EQ(y, (std::vector<double>{3, 4}));
    // This matrix does work forward, so only the null array can make the call fail.
    EXPECT_EQ(ORVOImageToPCSArray(gt.get(), 2, nullptr, y.data()), 0);
}

TEST(TransformWithoutFile, HandleWithoutATiffFails)
{
    // A handle made on no TIFF exists but has no georeferencing to convert with.
    HandlePtr gt(ORVONewX(nullptr, 0));
    ASSERT_NE(gt, nullptr);
    double x = 1, y = 2;
    EXPECT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 0);
    EXPECT_EQ(ORVOPCSToImage(gt.get(), &x, &y), 0);
}

} // namespace
