// The command-line tools run as a user runs them: separate processes,
// arguments passed without a shell, output and exit status checked.
//
// The expected orvoinfo output of the bundled sample is the golden file
// tests/tools/golden/utm33n_sample.txt.  After a deliberate change of the
// output, rewrite it with
//     ORVO_UPDATE_GOLDEN=1 BUILD/tests/tools_test --gtest_filter='*Golden*'
// and check the difference by eye before committing it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/tiff_fixture.h"
#include "support/tool_runner.h"
#include "support/tools_fixture.h"

namespace fs = std::filesystem;
using orvo_test::DirectoryNames;
using orvo_test::kBundledTables;
using orvo_test::kSampleTiff;
using orvo_test::RawImageData;
using orvo_test::ReadFile;
using orvo_test::Result;
using orvo_test::RunOptions;
using orvo_test::RunTool;
using orvo_test::TempDir;
using orvo_test::ToolsFixture;
using orvo_test::WriteFile;

namespace {

// The path is joined to the source tree at compile time, so a rewrite under ORVO_UPDATE_GOLDEN
// changes the golden file of the source tree and not a copy beside the test program.
const std::string kGolden = ORVO_SOURCE_DIR "/tests/tools/golden/utm33n_sample.txt";

// The names in the test's directory, taken before and after a failing run to show that nothing was
// added or left behind. Only names are compared, so the content of existing files needs a check of
// its own.
std::vector<std::string> Listing(const TempDir &dir) { return DirectoryNames(dir.path()); }

// A private text tag, unknown to the readers of the files written here.
constexpr uint32_t kPrivateTag = 65000;

// Writes a tag that libtiff has no definition for: it refuses to set an unknown tag, so the
// definition is merged into this handle first. The lookup before the merge lets the helper be
// called for each directory of one handle.
void SetPrivateTag(TIFF *tif, const char *text)
{
    // Static, because libtiff keeps the pointer to the name for as long as the handle lives, and
    // not const, because the struct member is a plain char pointer.
    static char name[] = "PrivateText";
    // The counts of -1 mean a variable length, and the 0 before the name means that no count is
    // passed, so TIFFSetField takes just the terminated string.
    static const TIFFFieldInfo info = {kPrivateTag, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, name};
    if (TIFFFindField(tif, kPrivateTag, TIFF_ANY) == nullptr) {
        TIFFMergeFieldInfo(tif, &info, 1);
    }
    TIFFSetField(tif, kPrivateTag, text);
}

// The private tag's text as a reader that does not know the tag sees it.
std::string PrivateTag(const std::string &path, int dir)
{
    // The tag is deliberately not registered here. For a tag it does not know, libtiff makes up a
    // field whose getter passes a count as well as a pointer, which is why this call differs from
    // the one in TagText.
    orvo_test::TiffPtr tif = orvo_test::OpenTiff(path);
    uint32_t count = 0;
    char *text = nullptr;
    // The order matters: the handle must be open before a directory is chosen, and the directory
    // chosen before its tag is read. Refusing a count of 0 keeps count - 1 from wrapping round
    // below.
    if (!tif || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(dir)) ||
        !TIFFGetField(tif.get(), kPrivateTag, &count, &text) || count == 0) {
        return "(none)";
    }
    // The count includes the terminating NUL: "page one" is stored as 9 values and returned as 8
    // characters. The text belongs to the handle, so it is copied before tif closes.
    return std::string(text, count - 1);
}

// A 48 x 40 RGB file of two directories: the first tiled, LZW with a
// horizontal predictor, with a description and GeoTIFF keys of its own;
// the second a 16-bit grey page in strips, deflated, with a tie point.
// Each has its own private tag.
void WriteTwoDirectoryTiff(const std::string &path, bool big_endian)
{
    // The mode letter fixes the byte order of the file whatever the host's is. An ASSERT in this
    // helper leaves only the helper, so the caller checks for itself that two directories came
    // out.
    orvo_test::TiffPtr tif = orvo_test::OpenTiff(path, big_endian ? "wb" : "wl");
    ASSERT_TRUE(tif);
    TIFF *t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 48u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 40u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The compression has to come before the predictor, because libtiff knows the predictor tag
    // only once a codec that uses it has been chosen.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // Tiles of 16 x 16 cover 48 x 40 pixels in 3 columns and 3 rows, 9 tiles, and the last row of
    // tiles is only half filled by the image (40 - 32 = 8 lines).
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16u);
    TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "first page");
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    SetPrivateTag(t, "page one");
    // The keys reach the TIFF's tags only through ORVOWriteKeys, so that call must come before
    // both ORVOFree and TIFFWriteDirectory. The citation "old keys" is there to be replaced: the
    // round trip would show it if it survived.
    ORVO *gt = ORVONewX(t, 0);
    ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeGeographic);
    ORVOKeySet(gt, GeographicTypeGeoKey, TYPE_SHORT, 1, 4326);
    ORVOKeySet(gt, GeogCitationGeoKey, TYPE_ASCII, 0, "old keys");
    ORVOWriteKeys(gt);
    ORVOFree(gt);
    const double tie[6] = {0, 0, 0, 10.0, 50.0, 0};
    const double scale[3] = {0.25, 0.25, 0};
    TIFFSetField(t, ModelTiepointTag, 6, tie);
    TIFFSetField(t, ModelPixelScaleTag, 3, scale);
    std::vector<unsigned char> tile(16 * 16 * 3);
    for (uint32_t i = 0; i < TIFFNumberOfTiles(t); ++i) {
        // The pattern depends on the tile number, so tiles that were swapped or written twice
        // would not compare equal. Byte 40 of tile 2, for example, is 40 * 7 + 2 = 282, which is
        // kept as 26.
        for (size_t k = 0; k < tile.size(); ++k)
            tile[k] = static_cast<unsigned char>(k * 7 + i);
        ASSERT_GT(TIFFWriteEncodedTile(t, i, tile.data(), tile.size()), 0);
    }
    // Ends the first directory and starts an empty one, which is why the size, sample layout and
    // compression are set again below.
    ASSERT_TRUE(TIFFWriteDirectory(t));

    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 20u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 10u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Ten lines at 4 to a strip make strips of 4, 4 and 2 lines, so a short last strip is covered
    // too. No TIFFWriteDirectory follows the lines: libtiff writes the pending directory when the
    // file is closed.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4u);
    TIFFSetField(t, ModelTiepointTag, 6, tie);
    SetPrivateTag(t, "page two");
    std::vector<uint16_t> row(20);
    for (uint32_t y = 0; y < 10; ++y) {
        // The largest value is 19 * 1000 + 9 = 19009, which fits 16 bits. The whole row is filled
        // again for each line because libtiff may swap the bytes of the caller's buffer in place
        // when the file's byte order is not the host's.
        for (uint32_t x = 0; x < 20; ++x)
            row[x] = static_cast<uint16_t>(x * 1000 + y);
        ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
    }
}

// For ASCII tags that libtiff defines itself, such as the image description: the getter gives a
// pointer without a count. The returned string is a copy, made before the handle that owns the
// text is closed.
std::string TagText(const std::string &path, int dir, uint32_t tag)
{
    orvo_test::TiffPtr tif = orvo_test::OpenTiff(path);
    char *text = nullptr;
    if (!tif || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(dir)) ||
        !TIFFGetField(tif.get(), tag, &text)) {
        return "(none)";
    }
    return text;
}

class ToolsTest : public ToolsFixture {};

TEST_F(ToolsTest, GoldenOutputForSample)
{
    Result r = Info({"--csv", kBundledTables, kSampleTiff});
    // The status and the error output are checked before the golden file may be rewritten. The
    // ASSERT stops a failed run from becoming the new reference.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Only the presence of the variable counts, so even ORVO_UPDATE_GOLDEN=0 rewrites the file.
    // GTEST_SKIP leaves the test, and the run is then shown as skipped instead of passed.
    if (std::getenv("ORVO_UPDATE_GOLDEN") != nullptr) {
        WriteFile(kGolden, r.out);
        GTEST_SKIP() << "rewrote " << kGolden;
    }
    EXPECT_EQ(r.out, ReadFile(kGolden));
}

#ifdef MAKE_SAMPLE_PATH
// The committed sample is what its program makes today.
TEST_F(ToolsTest, SampleProgramRemakesTheSample)
{
    const std::string remade = dir_.file("sample.tif");
    ASSERT_EQ(RunTool(dir_, MAKE_SAMPLE_PATH, {remade}).status, 0);
    // The report and the image data are compared, not the bytes of the two files, so a different
    // arrangement inside the file does not fail the test.
    EXPECT_EQ(Info({"--csv", kBundledTables, remade}).out, ReadFile(kGolden));
    EXPECT_EQ(RawImageData(remade), RawImageData(kSampleTiff));
}
#endif

TEST_F(ToolsTest, OptionsSelectTheSections)
{
    const std::string golden = ReadFile(kGolden);
    // The expected texts are cut from the golden file, so a deliberate change of the output is
    // made in one place. The 16 is the length of "End_Of_Geotiff.\n", which keeps that line in the
    // listing.
    const std::string listing = golden.substr(0, golden.find("End_Of_Geotiff.\n") + 16);

    Result r = Info({"-n", kSampleTiff});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, listing);

    r = Info({"--proj4", "-c", kBundledTables, kSampleTiff});
    EXPECT_EQ(r.status, 0);
    // The sample is in UTM zone 33, whose central meridian is 33 * 6 - 183 = 15 degrees. With a
    // single file the line has no file name in front.
    EXPECT_EQ(
        r.out,
        "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84 +units=m\n");

    r = Info({"--no-corners", "--csv", kBundledTables, kSampleTiff});
    EXPECT_EQ(r.status, 0);
    // The searched text starts with a newline, so the line break before the heading is cut off
    // along with the corners.
    EXPECT_EQ(r.out, golden.substr(0, golden.find("\nCorner Coordinates:")));

    // ORVO_CSV pointing nowhere is overridden by --csv.
    setenv("ORVO_CSV", "/nonexistent", 1);
    r = Info({"-c", kBundledTables, kSampleTiff});
    // setenv changes the test process itself, so the variable is removed straight after the run,
    // before the later calls of Info.
    unsetenv("ORVO_CSV");
    EXPECT_EQ(r.out, golden);

    // Two files: each block is named, and one failure makes the status 1.
    r = Info({"-p", kSampleTiff, dir_.file("missing.tif")});
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the text. The same idiom is used for the error messages below.
    EXPECT_EQ(r.out.rfind(kSampleTiff + ": +proj=", 0), 0u) << r.out;

    // Directories are counted from 0, so 1 is the first number past the end of the sample.
    r = Info({"-d", "1", kSampleTiff});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvoinfo: " + kSampleTiff + ": has no TIFF directory 1\n");
}

TEST_F(ToolsTest, InfoFailuresAreReportedAgainstTheFile)
{
    const std::string sample = ReadFile(kSampleTiff);
    WriteFile(dir_.file("text.tif"), "This is a plain text file, not an image.\n");
    // The cut keeps the TIFF header, so the file gets past the "Not a TIFF" check and fails at its
    // directory instead.
    WriteFile(dir_.file("truncated.tif"), sample.substr(0, 3000));
    ASSERT_TRUE(orvo_test::WriteTiff(dir_.file("plain.tif")));

    struct Case {
        std::string file;
        std::string reason; // expected in "orvoinfo: FILE: reason"
    } cases[] = {
        {dir_.file("missing.tif"), "No such file or directory"},
        {dir_.file("text.tif"), "Not a TIFF"},
        {dir_.file("truncated.tif"), "directory"},
        {dir_.file("plain.tif"), "no GeoTIFF tags"},
        {dir_.path(), "Is a directory"},
    };
    for (const Case &c : cases) {
        Result r = Info({c.file});
        EXPECT_EQ(r.status, 1) << c.file;
        // The message must begin with the tool and the file, while the reason may stand anywhere
        // in it, as part of the wording comes from the system or libtiff.
        EXPECT_EQ(r.err.rfind("orvoinfo: " + c.file + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

// Status 2 is kept for a command line that makes no sense, and 1 for a file that could not be
// handled. A usage error must also print nothing to standard output, where a script would take it
// for a result.
TEST_F(ToolsTest, UsageErrorsExitTwo)
{
    const std::vector<std::vector<std::string>> info_cases = {
        {}, {"--bogus", kSampleTiff}, {"-d"}, {"-d", "x", kSampleTiff}, {"-n", "-p", kSampleTiff}};
    for (const auto &args : info_cases) {
        Result r = Info(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("orvoinfo: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const std::string out = dir_.file("out.tif");
    // In order: no source of keys, two sources at once, no output, a code that is not a number,
    // and an output that is also the input. The last case names the real sample, so it has to be
    // refused before anything is opened for writing.
    const std::vector<std::vector<std::string>> apply_cases = {
        {kSampleTiff, out},
        {"-s", "-e", "4326", kSampleTiff, out},
        {"-s", kSampleTiff},
        {"-e", "abc", kSampleTiff, out},
        {"-s", kSampleTiff, kSampleTiff},
    };
    for (const auto &args : apply_cases) {
        Result r = Apply(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("orvoapply: ", 0), 0u) << r.err;
    }
    // One check after the loop is enough, because no run in this test is meant to create the file.
    EXPECT_FALSE(fs::exists(out));

    for (const std::string &tool : {std::string(ORVOINFO_PATH), std::string(ORVOAPPLY_PATH)}) {
        Result r = RunTool(dir_, tool, {"--version"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(ORVO_VERSION_STRING), std::string::npos);
        r = RunTool(dir_, tool, {"-h"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u);
    }
}

TEST_F(ToolsTest, FailedApplyLeavesNoOutput)
{
    const std::string in = dir_.file("in.tif");
    fs::copy_file(kSampleTiff, in);
    const std::string in_bytes = ReadFile(in);
    const std::string existing = dir_.file("existing.tif");
    WriteFile(existing, "previous content");
    // The unknown model name stands on the seventh line of this listing, counting from 1, and the
    // ":7:" expected at the end of the test depends on it. A line added above it moves that
    // number.
    WriteFile(dir_.file("bad.txt"),
              "Geotiff_Information:\n   Version: 1\n   Key_Revision: 1.0\n"
              "   Tagged_Information:\n      End_Of_Tags.\n   Keyed_Information:\n"
              "      GTModelTypeGeoKey (Short,1): NoSuchModel\n      End_Of_Keys.\n"
              "   End_Of_Geotiff.\n");

    // The file named in the message is the one at fault, which may be the listing, the EPSG code,
    // the input or the output. The first case is run once more after the loop, so it must stay the
    // one with the bad listing.
    struct Case {
        std::vector<std::string> args;
        std::string file;   // named in the message
        std::string reason; // in the message
    } cases[] = {
        {{"-g", dir_.file("bad.txt"), in, dir_.file("new.tif")},
         dir_.file("bad.txt"),
         "not a valid key listing"},
        {{"-g", dir_.file("bad.txt"), in, existing},
         dir_.file("bad.txt"),
         "not a valid key listing"},
        {{"-g", dir_.file("nope.txt"), in, dir_.file("new.tif")},
         dir_.file("nope.txt"),
         "No such file"},
        {{"-c", kBundledTables, "-e", "1234", in, dir_.file("new.tif")},
         "EPSG:1234",
         "unknown code"},
        {{"-s", dir_.file("missing.tif"), dir_.file("new.tif")},
         dir_.file("missing.tif"),
         "No such file"},
        {{"-s", "-d", "3", in, dir_.file("new.tif")}, in, "has no TIFF directory 3"},
        {{"-s", in, dir_.file("no/such/dir_/new.tif")},
         dir_.file("no/such/dir_/new.tif"),
         "cannot create"},
    };
    // Taken after the inputs are written, so it holds for each case in turn: a failed run must add
    // neither its output nor a temporary file.
    const std::vector<std::string> before = Listing(dir_);
    for (const Case &c : cases) {
        Result r = Apply(c.args);
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_NE(r.err.find("orvoapply: " + c.file + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(Listing(dir_), before) << "files made or left behind by " << c.reason;
    }
    // The listing reader names the line it could not parse, and why.
    EXPECT_NE(Apply(cases[0].args)
                  .err.find("orvoapply: " + dir_.file("bad.txt") +
                            ":7: not the name or number of a value of this key: "
                            "'NoSuchModel'\n"),
              std::string::npos);
    // The listing of names cannot show that an output which was already there has been
    // overwritten, so its content is compared here, and the input's below.
    EXPECT_EQ(ReadFile(existing), "previous content");
    EXPECT_EQ(ReadFile(in), in_bytes);
}

TEST_F(ToolsTest, FullDiskLeavesNoOutput)
{
    // Large enough that the copy cannot fit in the size limit.
    const std::string in = dir_.file("big.tif");
    {
        // The inner block closes the handle at its end, so the file is complete before the tool
        // reads it.
        orvo_test::TiffPtr tif = orvo_test::OpenTiff(in, "w");
        ASSERT_TRUE(tif);
        TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, 256u);
        TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, 256u);
        TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, 32u);
        std::vector<unsigned char> row(256, 7);
        for (uint32_t y = 0; y < 256; ++y)
            TIFFWriteScanline(tif.get(), row.data(), y, 0);
    }
    const std::vector<std::string> before = Listing(dir_);
    RunOptions full_disk;
    // The image is stored uncompressed and needs 256 * 256 = 65536 bytes, four times this limit.
    // The limit is passed with this run's options, after the input has been written in full.
    full_disk.limit_bytes = 16384;
    Result r = Apply({"-e", "4326", in, dir_.file("out.tif")}, full_disk);
    EXPECT_EQ(r.status, 1);
    // The output is blamed, not the input, since it is the writing that fails.
    EXPECT_EQ(r.err.rfind("orvoapply: " + dir_.file("out.tif") + ": ", 0), 0u) << r.err;
    EXPECT_EQ(Listing(dir_), before);
}

// Each step works on the result of an earlier one: the listing makes out.tif, and the EPSG and
// strip steps read it. Both byte orders go through the same steps and reuse the same file names.
TEST_F(ToolsTest, ApplyThenInfoRoundTrip)
{
    for (bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
        const std::string in = dir_.file("two.tif");
        WriteTwoDirectoryTiff(in, big_endian);
        const std::string in_bytes = ReadFile(in);
        const auto in_data = RawImageData(in);
        ASSERT_EQ(in_data.size(), 2u);

        // New keys and model tags from a listing, in the printed layout.
        const std::string listing =
            "Geotiff_Information:\n"
            "   Version: 1\n"
            "   Key_Revision: 1.0\n"
            "   Tagged_Information:\n"
            "      ModelTiepointTag (2,3):\n"
            "         0.0000000000000000e+00   0.0000000000000000e+00   0.0000000000000000e+00   \n"
            "         4.5000000000000000e+05   4.0000000000000000e+06   0.0000000000000000e+00   \n"
            "      ModelPixelScaleTag (1,3):\n"
            "         1.0000000000000000e+01   1.0000000000000000e+01   0.0000000000000000e+00   \n"
            "      End_Of_Tags.\n"
            "   Keyed_Information:\n"
            "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
            "      GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n"
            "      GTCitationGeoKey (Ascii,8): \"UTM 32N\"\n"
            "      ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_32N\n"
            "      End_Of_Keys.\n"
            "   End_Of_Geotiff.\n";
        // The listing is both the input and the expected output, so its layout must match
        // orvoinfo's to the last trailing blank. "Ascii,8" counts the 7 characters of UTM 32N and
        // the terminating NUL.
        WriteFile(dir_.file("keys.txt"), listing);
        const std::string out = dir_.file("out.tif");
        Result r = Apply({"--listing", dir_.file("keys.txt"), in, out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Comparing the whole text also shows that the first page's former keys, with their
        // citation "old keys", were replaced and not merged.
        EXPECT_EQ(Info({"--no-norm", out}).out, listing);
        EXPECT_EQ(
            Info({"-p", "-c", kBundledTables, out}).out,
            "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84 +units=m\n");
        EXPECT_EQ(RawImageData(out), in_data);
        // The description and the private tags have nothing to do with the keys. They must come
        // through the copy, even a tag that libtiff has no definition for.
        EXPECT_EQ(TagText(out, 0, TIFFTAG_IMAGEDESCRIPTION), "first page");
        EXPECT_EQ(PrivateTag(out, 0), "page one");
        EXPECT_EQ(PrivateTag(out, 1), "page two");
        // The second directory keeps its own tie point.
        EXPECT_EQ(Info({"-n", "-d", "1", out}).out, Info({"-n", "-d", "1", in}).out);
        EXPECT_EQ(ReadFile(in), in_bytes);

        // An EPSG code replaces the system's keys and keeps the model tags,
        // the raster type and the general citation.
        r = Apply({"-c", kBundledTables, "--epsg", "32633", out, dir_.file("epsg.tif")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string epsg_listing = Info({"-n", dir_.file("epsg.tif")}).out;
        EXPECT_NE(epsg_listing.find("ModelTiepointTag (2,3):"), std::string::npos);
        // The block is searched as one piece up to End_Of_Keys, so an extra key or a different
        // order fails. The zone changes from 32N to 33N, and the new citation's 21 characters and
        // its NUL make the 22.
        EXPECT_NE(
            epsg_listing.find("   Keyed_Information:\n"
                              "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                              "      GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n"
                              "      GTCitationGeoKey (Ascii,8): \"UTM 32N\"\n"
                              "      ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_33N\n"
                              "      PCSCitationGeoKey (Ascii,22): \"WGS 84 / UTM zone 33N\"\n"
                              "      End_Of_Keys.\n"),
            std::string::npos)
            << epsg_listing;
        r = Apply({"-c", kBundledTables, "-e", "4326", out, dir_.file("geo.tif")});
        ASSERT_EQ(r.status, 0) << r.err;
        // A geographic code applied to a projected file must bring in its own key, not just alter
        // the projected one.
        EXPECT_NE(Info({"-n", dir_.file("geo.tif")})
                      .out.find("GeographicTypeGeoKey (Short,1): GCS_WGS_84"),
                  std::string::npos);

        // Stripping leaves a file without GeoTIFF tags, image intact.
        r = Apply({"--strip", out, dir_.file("plain.tif")});
        ASSERT_EQ(r.status, 0) << r.err;
        // Status 1 is the wanted result here: orvoinfo treats a file without GeoTIFF tags as a
        // failure.
        r = Info({dir_.file("plain.tif")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("no GeoTIFF tags"), std::string::npos);
        EXPECT_EQ(RawImageData(dir_.file("plain.tif")), in_data);
    }
}

} // namespace
