// A file opened with libtiff's own open in a process that never registered
// the GeoTIFF tags: libtiff then knows GeoKeyDirectoryTag only by the type
// the file stores it with.  This program must never call an XTIFF function,
// since registration would hold for the rest of the process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/tiff_fixture.h"

namespace {

using orvo_test::HandlePtr;

struct LibtiffCloser {
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using Tiff = std::unique_ptr<TIFF, LibtiffCloser>;

char kName[] = "KeyDirectoryAsDoubles";

// Writes a 1x1 TIFF whose tag 34735 holds `values` as DOUBLEs (8 bytes
// each), the tag registered on this one handle only.
bool WriteDirectoryAsDoubles(const std::string &path, const std::vector<double> &values)
{
    Tiff tif(TIFFOpen(path.c_str(), "w"));
    if (!tif)
        return false;
    const TIFFFieldInfo info = {GeoKeyDirectoryTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kName};
    TIFFMergeFieldInfo(tif.get(), &info, 1);
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, 1);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, 1);
    if (TIFFSetField(tif.get(), GeoKeyDirectoryTag, static_cast<int>(values.size()),
                     values.data()) == 0)
        return false;
    unsigned char pixel = 0;
    return TIFFWriteScanline(tif.get(), &pixel, 0, 0) == 1;
}

// Writing the directory back must not hand libtiff a SHORT buffer for a
// tag it takes as 8-byte values: libtiff would copy four times the bytes
// the handle holds, reading far past its Shorts block.
TEST(UnregisteredTags, DirectoryOfAnotherValueWidthIsNotSetFromShorts)
{
    // 99 inline keys, packed four SHORTs to a double so that the handle
    // loads them as a valid directory from the first values.
    std::vector<unsigned short> dir = {1, 1, 0, 99};
    for (unsigned short i = 0; i < 99; ++i) {
        const unsigned short entry[4] = {static_cast<unsigned short>(5000 + i), 0, 1, i};
        dir.insert(dir.end(), entry, entry + 4);
    }
    std::vector<double> packed(dir.size(), 0.0);
    std::memcpy(packed.data(), dir.data(), dir.size() * sizeof(unsigned short));

    orvo_test::TempDir tmp;
    const std::string path = tmp.file("unregistered.tif");
    ASSERT_TRUE(WriteDirectoryAsDoubles(path, packed));

    Tiff tif(TIFFOpen(path.c_str(), "r+"));
    ASSERT_TRUE(tif);
    ASSERT_EQ(
        TIFFDataWidth(TIFFFieldDataType(TIFFFindField(tif.get(), GeoKeyDirectoryTag, TIFF_ANY))),
        8);
    HandlePtr gt(ORVONew(tif.get()));
    ASSERT_NE(gt, nullptr);
    ASSERT_EQ(gt->NumKeys, 99);
    ASSERT_EQ(ORVOKeySet(gt.get(), 5000, TYPE_SHORT, 1, 7), 1);
    EXPECT_EQ(ORVOWriteKeys(gt.get()), 0);
    EXPECT_NE(gt->Flags & FlagModified, 0);

    // The tag libtiff holds is left as it was.
    uint32_t count = 0;
    const double *values = nullptr;
    ASSERT_EQ(TIFFGetField(tif.get(), GeoKeyDirectoryTag, &count, &values), 1);
    ASSERT_EQ(count, packed.size());
    EXPECT_EQ(std::memcmp(values, packed.data(), packed.size() * sizeof(double)), 0);
}

// A new file opened with libtiff's own open knows none of the GeoTIFF
// tags, so libtiff takes none of them: the write must say so.
TEST(UnregisteredTags, WriteIntoAFileWithoutTheTagsFails)
{
    orvo_test::TempDir tmp;
    const std::string path = tmp.file("new.tif");
    {
        Tiff tif(TIFFOpen(path.c_str(), "w"));
        ASSERT_TRUE(tif);
        ASSERT_EQ(TIFFFindField(tif.get(), GeoKeyDirectoryTag, TIFF_ANY), nullptr);
        HandlePtr gt(ORVONewX(tif.get(), 0));
        ASSERT_NE(gt, nullptr);
        ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, 1), 1);
        EXPECT_EQ(ORVOWriteKeys(gt.get()), 0);
        EXPECT_NE(gt->Flags & FlagModified, 0);
        uint32_t count = 0;
        const uint16_t *values = nullptr;
        EXPECT_EQ(TIFFGetField(tif.get(), GeoKeyDirectoryTag, &count, &values), 0);
    }
}

} // namespace
