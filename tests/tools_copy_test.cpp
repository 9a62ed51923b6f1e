// orvoapply's copy of the image and of the tags around it, run as a
// process: sparse strips and tiles stay sparse, strips keep their layout,
// and every tag libtiff read reaches the output or the run is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/tiff_fixture.h"
#include "support/tool_runner.h"
#include "support/tools_fixture.h"

namespace fs = std::filesystem;
using namespace orvo_test;

namespace {

class ToolsCopy : public ToolsFixture {
protected:
    // orvoapply with a key edit, which copies every tag and block.
    Result Edit(const std::string &in, const std::string &out)
    {
        return Apply({"--set", "GTRasterTypeGeoKey=RasterPixelIsPoint", in, out});
    }
};

// The offset and size arrays of the current directory.
struct Striles {
    std::vector<uint64_t> offsets, sizes;
};

Striles StrilesOf(TIFF *tif)
{
    Striles s;
    const uint32_t n = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (uint32_t i = 0; i < n; ++i) {
        s.offsets.push_back(TIFFGetStrileOffset(tif, i));
        s.sizes.push_back(TIFFGetStrileByteCount(tif, i));
    }
    return s;
}

// The fields of an image of one strip of rows_per_strip rows, or of
// tiles when rows_per_strip is 0, with a tie point; samples of 8 bits
// unless `bits` says otherwise.
void SetImage(TIFF *t, uint32_t width, uint32_t length, uint16_t samples, uint16_t photometric,
              uint32_t rows_per_strip, uint16_t bits = 8)
{
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    if (rows_per_strip > 0)
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
    SetDoublesTag(t, ModelTiepointTag, {0, 0, 0, 500000, 5000000, 0});
}

// A 64 x 64 grey image in 16 tiles of 16 x 16 or 4 strips of 16 rows, of
// which only `written` hold data: the others have offset and size 0, as
// a writer leaves blocks it never filled.
void WriteSparse(const std::string &path, bool tiled, const std::vector<uint32_t> &written)
{
    TiffPtr tif = OpenTiff(path, "w");
    ASSERT_TRUE(tif);
    TIFF *t = tif.get();
    SetImage(t, 64, 64, 1, PHOTOMETRIC_MINISBLACK, tiled ? 0 : 16);
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    }
    // Sets up the arrays, all 0, even when no block is written.
    ASSERT_TRUE(TIFFWriteCheck(t, tiled ? 1 : 0, "sparse"));
    const size_t block = tiled ? 16 * 16 : 16 * 64;
    for (uint32_t i : written) {
        std::vector<unsigned char> data(block, static_cast<unsigned char>(i + 1));
        ASSERT_EQ(tiled ? TIFFWriteRawTile(t, i, data.data(), block)
                        : TIFFWriteRawStrip(t, i, data.data(), block),
                  static_cast<tmsize_t>(block));
    }
    ASSERT_TRUE(TIFFWriteDirectory(t));
}

// Blocks never written are copied as never written, in a copy that
// libtiff reads like the input; --in-place keeps the file readable too.
TEST_F(ToolsCopy, SparseStripsAndTilesStaySparse)
{
    struct Case {
        const char *what;
        bool tiled;
        std::vector<uint32_t> written;
    } cases[] = {
        {"tiles, none written", true, {}},
        {"tiles, two written", true, {0, 5}},
        {"strips, none written", false, {}},
        {"strips, one written", false, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = dir_.file("sparse.tif"), out = dir_.file("out.tif");
        WriteSparse(in, c.tiled, c.written);
        Striles want;
        {
            TiffPtr tif = OpenTiff(in);
            ASSERT_TRUE(tif);
            want = StrilesOf(tif.get());
        }
        for (bool in_place : {false, true}) {
            const Result r =
                in_place
                    ? Apply({"--set", "GTRasterTypeGeoKey=RasterPixelIsPoint", "--in-place", in})
                    : Edit(in, out);
            ASSERT_EQ(r.status, 0) << r.err;
            TiffPtr tif = OpenTiff(in_place ? in : out);
            ASSERT_TRUE(tif) << "the copy cannot be read";
            const Striles got = StrilesOf(tif.get());
            EXPECT_EQ(got.sizes, want.sizes);
            for (size_t i = 0; i < got.sizes.size(); ++i) {
                if (want.sizes[i] == 0) {
                    EXPECT_EQ(got.offsets[i], 0u) << "block " << i;
                }
            }
            EXPECT_EQ(RawImageData(in_place ? in : out), RawImageData(in));
        }
        fs::remove(in);
        fs::remove(out);
    }
}

// One strip of 64 rows (256 KiB) stays one strip: the input is read as
// its strips are, not in the smaller pieces libtiff may cut them into.
TEST_F(ToolsCopy, StripsKeepTheirLayout)
{
    const std::string in = dir_.file("strip.tif"), out = dir_.file("out.tif");
    {
        TiffPtr tif = OpenTiff(in, "w");
        ASSERT_TRUE(tif);
        TIFF *t = tif.get();
        SetImage(t, 4096, 64, 1, PHOTOMETRIC_MINISBLACK, 64);
        std::vector<unsigned char> data(4096 * 64);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i * 7);
        ASSERT_EQ(TIFFWriteRawStrip(t, 0, data.data(), static_cast<tmsize_t>(data.size())),
                  static_cast<tmsize_t>(data.size()));
    }
    const Result r = Edit(in, out);
    ASSERT_EQ(r.status, 0) << r.err;
    TiffPtr tif = OpenTiff(out, "rc"); // as the file has it, not chopped
    ASSERT_TRUE(tif);
    uint32_t rows = 0;
    ASSERT_TRUE(TIFFGetField(tif.get(), TIFFTAG_ROWSPERSTRIP, &rows));
    EXPECT_EQ(rows, 64u);
    EXPECT_EQ(TIFFNumberOfStrips(tif.get()), 1u);
    EXPECT_EQ(TIFFGetStrileByteCount(tif.get(), 0), 4096u * 64u);
}

// Tags libtiff keeps apart from its list of the tags it read (the fax
// codec's line counts, the number of inks) are copied with their values,
// in either byte order and in BigTIFF files too.
TEST_F(ToolsCopy, TagsKeptApartByLibtiffAreCopied)
{
    const std::string fax = dir_.file("fax.tif"), fax_out = dir_.file("fax_out.tif");
    for (const char *mode : {"wl", "wb", "wl8", "wb8"}) {
        SCOPED_TRACE(mode);
        {
            TiffPtr tif = OpenTiff(fax, mode);
            ASSERT_TRUE(tif);
            TIFF *t = tif.get();
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            SetImage(t, 64, 8, 1, PHOTOMETRIC_MINISWHITE, 8, 1);
            TIFFSetField(t, TIFFTAG_BADFAXLINES, 3u);
            TIFFSetField(t, TIFFTAG_CLEANFAXDATA, CLEANFAXDATA_REGENERATED);
            TIFFSetField(t, TIFFTAG_CONSECUTIVEBADFAXLINES, 2u);
            unsigned char row[8];
            for (uint32_t y = 0; y < 8; ++y) {
                std::memset(row, static_cast<int>(y * 17), sizeof row);
                ASSERT_EQ(TIFFWriteScanline(t, row, y, 0), 1);
            }
        }
        const Result r = Edit(fax, fax_out);
        ASSERT_EQ(r.status, 0) << r.err;
        {
            TiffPtr tif = OpenTiff(fax_out);
            ASSERT_TRUE(tif);
            EXPECT_EQ(TIFFIsBigTIFF(tif.get()), mode[2] == '8');
            uint32_t bad = 0, run = 0;
            uint16_t clean = 0;
            EXPECT_TRUE(TIFFGetField(tif.get(), TIFFTAG_BADFAXLINES, &bad));
            EXPECT_TRUE(TIFFGetField(tif.get(), TIFFTAG_CLEANFAXDATA, &clean));
            EXPECT_TRUE(TIFFGetField(tif.get(), TIFFTAG_CONSECUTIVEBADFAXLINES, &run));
            EXPECT_EQ(bad, 3u);
            EXPECT_EQ(clean, CLEANFAXDATA_REGENERATED);
            EXPECT_EQ(run, 2u);
        }
        EXPECT_EQ(RawImageData(fax_out), RawImageData(fax));
        fs::remove(fax_out);
    }

    const std::string cmyk = dir_.file("cmyk.tif"), cmyk_out = dir_.file("cmyk_out.tif");
    {
        TiffPtr tif = OpenTiff(cmyk, "w");
        ASSERT_TRUE(tif);
        TIFF *t = tif.get();
        SetImage(t, 4, 4, 4, PHOTOMETRIC_SEPARATED, 4);
        TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
        TIFFSetField(t, TIFFTAG_NUMBEROFINKS, 4);
        std::vector<unsigned char> data(4 * 4 * 4, 9);
        ASSERT_EQ(TIFFWriteEncodedStrip(t, 0, data.data(), static_cast<tmsize_t>(data.size())),
                  static_cast<tmsize_t>(data.size()));
    }
    const Result r = Edit(cmyk, cmyk_out);
    ASSERT_EQ(r.status, 0) << r.err;
    TiffPtr tif = OpenTiff(cmyk_out);
    ASSERT_TRUE(tif);
    uint16_t inks = 0;
    EXPECT_TRUE(TIFFGetField(tif.get(), TIFFTAG_NUMBEROFINKS, &inks));
    EXPECT_EQ(inks, 4);
}

// A tag that the directory holds and that libtiff does not hand out
// (here GrayResponseUnit and ColorResponseUnit, which it reads past), or
// that the copy cannot carry (InkNames), refuses the run, naming the tag
// once with its reason; nothing is written.
TEST_F(ToolsCopy, TagsThatCannotBeCopiedAreNamed)
{
    const std::string in = dir_.file("in.tif");
    struct Case {
        RawEntry entry;
        std::string message;
    } cases[] = {
        {{290, 3, 1, std::string("\x02\0", 2)},
         "tag 290 (GrayResponseUnit) cannot be copied: libtiff does not hand out its value"},
        {{300, 3, 1, std::string("\x02\0", 2)},
         "tag 300 (ColorResponseUnit) cannot be copied: libtiff does not hand out its value"},
        {{TIFFTAG_INKNAMES, 2, 2, std::string("K\0", 2)}, "the InkNames tag cannot be copied"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        WriteFile(in, HandMadeTiff({c.entry}));
        const std::vector<std::string> before = DirectoryNames(dir_.path());
        const Result r = Edit(in, dir_.file("out.tif"));
        EXPECT_EQ(r.status, 1) << r.err;
        // The one message, naming the tag with its reason.
        EXPECT_EQ(r.err, "orvoapply: " + in + ": " + c.message + "\n");
        EXPECT_EQ(DirectoryNames(dir_.path()), before);
    }
    // A codec's tag in uncompressed data describes nothing, and is left out.
    WriteFile(in, HandMadeTiff({{TIFFTAG_GROUP3OPTIONS, 4, 1, std::string("\x05\0\0\0", 4)}}));
    const Result r = Edit(in, dir_.file("out.tif"));
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
