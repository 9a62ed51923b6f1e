// Registration of the GeoTIFF tags with libtiff, and the open wrappers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "support/tiff_fixture.h"

namespace {

// A host extender installed before the library's first call, as a host
// that registers tags of its own would do.
int host_calls = 0;
bool geo_tags_known_to_host = false;

void HostExtender(TIFF *tif)
{
    ++host_calls;
    geo_tags_known_to_host = TIFFFindField(tif, GeoKeyDirectoryTag, TIFF_ANY) != nullptr &&
                             TIFFFindField(tif, IntergraphMatrixTag, TIFF_ANY) != nullptr;
}

const TIFFExtendProc kBeforeHost = TIFFSetTagExtender(HostExtender);

TEST(TagRegistration, InstalledOnceAndChainsTheEarlierExtender)
{
    EXPECT_EQ(kBeforeHost, nullptr);
    XTIFFInitialize();
    XTIFFInitialize();
    orvo_test::TempDir dir;
    const std::string path = dir.file("chain.tif");
    ASSERT_TRUE(orvo_test::WriteTiff(path));

    // Each file set-up runs the host extender once per directory, after the
    // GeoTIFF tags were merged; a second installation would run it twice
    // (or loop through the library's own extender).
    host_calls = 0;
    geo_tags_known_to_host = false;
    orvo_test::TiffPtr tif = orvo_test::OpenTiff(path);
    ASSERT_NE(tif, nullptr);
    const int per_open = host_calls;
    EXPECT_GE(per_open, 1);
    EXPECT_TRUE(geo_tags_known_to_host);
    tif.reset();
    host_calls = 0;
    tif = orvo_test::OpenTiff(path);
    EXPECT_EQ(host_calls, per_open);
}

TEST(TagRegistration, FailedOpenReturnsNullAndKeepsTheExtender)
{
    orvo_test::TempDir dir;
    TIFFSetErrorHandler(nullptr); // keep libtiff's complaint off the test output
    EXPECT_EQ(XTIFFOpen(dir.file("missing.tif").c_str(), "r"), nullptr);
    const std::string path = dir.file("after.tif");
    ASSERT_TRUE(orvo_test::WriteTiff(path));
    orvo_test::TiffPtr tif(TIFFOpen(path.c_str(), "r")); // libtiff's own open
    ASSERT_NE(tif, nullptr);
    EXPECT_NE(TIFFFindField(tif.get(), GeoAsciiParamsTag, TIFF_ANY), nullptr);
}

TEST(TagRegistration, SevenTagsSurviveAWriteAndReadThroughEveryOpen)
{
    orvo_test::TempDir dir;
    const std::string path = dir.file("seven.tif");
    orvo_test::GeoTags tags;
    tags.key_directory = orvo_test::MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 1}});
    tags.double_params = {1.5, 2.5};
    tags.ascii_params = "text|";
    tags.tie_points = {0, 0, 0, 100, 200, 0};
    tags.pixel_scale = {2, 2, 0};
    tags.transformation = std::vector<double>(16, 0.25);
    const std::vector<double> intergraph(16, 0.5);
    ASSERT_TRUE(orvo_test::WriteTiff(path, tags, [&](TIFF *tif) {
        orvo_test::SetDoublesTag(tif, IntergraphMatrixTag, intergraph);
    }));

    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    orvo_test::TiffPtr tif(XTIFFFdOpen(fd, path.c_str(), "r")); // closes fd
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(orvo_test::GetShortsTag(tif.get(), GeoKeyDirectoryTag), tags.key_directory);
    EXPECT_EQ(orvo_test::GetDoublesTag(tif.get(), GeoDoubleParamsTag), tags.double_params);
    EXPECT_EQ(orvo_test::GetAsciiTag(tif.get(), GeoAsciiParamsTag), tags.ascii_params);
    EXPECT_EQ(orvo_test::GetDoublesTag(tif.get(), ModelTiepointTag), tags.tie_points);
    EXPECT_EQ(orvo_test::GetDoublesTag(tif.get(), ModelPixelScaleTag), tags.pixel_scale);
    EXPECT_EQ(orvo_test::GetDoublesTag(tif.get(), ModelTransformationTag), tags.transformation);
    EXPECT_EQ(orvo_test::GetDoublesTag(tif.get(), IntergraphMatrixTag), intergraph);
    const TIFFField *field = TIFFFindField(tif.get(), GeoAsciiParamsTag, TIFF_ANY);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(TIFFFieldName(field), "GeoASCIIParams");
    XTIFFClose(nullptr);
}

} // namespace
