// Pixel/line to model coordinates and back, on real files.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/tiff_fixture.h"

using orvo_test::GeoTags;
using orvo_test::HandlePtr;

namespace {

// Open writes the tags to a real file and reads them back, so the conversions see what a reader of
// that file would. The handle it returns works on tif_, which therefore has to outlive it.
class Transform : public ::testing::Test {
protected:
    HandlePtr Open(const GeoTags &tags)
    {
        const std::string path = dir_.file("georef.tif");
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(orvo_test::WriteTiff(path, tags));
        tif_ = orvo_test::OpenTiff(path);
        EXPECT_NE(tif_, nullptr);
        return HandlePtr(ORVONew(tif_.get()));
    }
    orvo_test::TempDir dir_;
    // Declared after dir_ so that it is destroyed first, closing the file before its directory
    // goes.
    orvo_test::TiffPtr tif_;
};

GeoTags TiePointAndScale()
{
    GeoTags tags;
    tags.tie_points = {0, 0, 0, 100, 200, 0};
    tags.pixel_scale = {2, 2, 0};
    return tags;
}

// The 16 values are the rows of a 4 x 4 matrix: x = m0 * column + m1 * line + m3 and y = m4 *
// column + m5 * line + m7.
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
    // 100 + 10 * 2 = 120 and 200 - 20 * 2 = 160: the model's y falls as the line number grows.
    // These values are exact in a double, so plain equality is used.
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
    tags.pixel_scale = {60, 30, 0};
    HandlePtr gt = Open(tags);
    double x = 3.5, y = 4.5;
    ASSERT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 1);
    // The distance is measured from the tie point, 3.5 - 1.5 = 2 pixels. The two scales differ, so
    // mixing them up would show.
    EXPECT_DOUBLE_EQ(x, 440720 + 2 * 60);
    EXPECT_DOUBLE_EQ(y, 3751320 - 2 * 30);
    ASSERT_EQ(ORVOPCSToImage(gt.get(), &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 3.5);
    EXPECT_DOUBLE_EQ(y, 4.5);
}

TEST_F(Transform, MatrixWinsOverTiePointAndScale)
{
    GeoTags tags = TiePointAndScale();
    tags.transformation = Matrix(0, 3, 1000, -2, 0, 5000); // rotated by 90 degrees
    HandlePtr gt = Open(tags);
    double x = 10, y = 20;
    ASSERT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 1);
    // 3 * 20 + 1000 = 1060 and -2 * 10 + 5000 = 4980, where the tie point and scale would have
    // given 120 and 160.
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
    // This matrix could be inverted on its own, so the failure comes from the tie points.
    twoTies.transformation = Matrix(1, 0, 0, 0, -1, 0);
    GeoTags scaleOnly;
    scaleOnly.pixel_scale = {2, 2, 0};
    GeoTags shortMatrix;
    shortMatrix.transformation = std::vector<double>(12, 1.0);
    GeoTags singular;
    // The four factors are 0, so every pixel lands on (7, 9): the forward way works, but there is
    // no way back.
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
        // The inverse runs first and must leave the point at (1, 2), which the forward call then
        // starts from.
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
        // The handle goes before the TIFF it works on, and both before the next case writes the
        // same file again.
        gt.reset();
        tif_.reset();
    }
}

TEST_F(Transform, SeveralTiePointsWithAScaleUseTheFirst)
{
    GeoTags tags = TiePointAndScale();
    // The second tie point contradicts the first: using it would give (10 - 50) * 2 = -80 for x.
    tags.tie_points.insert(tags.tie_points.end(), {50, 50, 0, 0, 0, 0});
    HandlePtr gt = Open(tags);
    double x = 10, y = 20;
    ASSERT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 1);
    EXPECT_EQ(x, 120.0);
    EXPECT_EQ(y, 160.0);
}

TEST(TransformWithoutFile, HandleWithoutATiffFails)
{
    HandlePtr gt(ORVONewX(nullptr, 0));
    ASSERT_NE(gt, nullptr);
    double x = 1, y = 2;
    EXPECT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 0);
    EXPECT_EQ(ORVOPCSToImage(gt.get(), &x, &y), 0);
}

} // namespace
