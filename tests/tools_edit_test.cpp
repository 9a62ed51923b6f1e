// orvoapply's key edits (--set, --delete), --in-place and --strip --all,
// run as a process; every edit leaves the image data as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/listing_text.h"
#include "support/tiff_fixture.h"
#include "support/tool_runner.h"
#include "support/tools_fixture.h"

namespace fs = std::filesystem;
using namespace orvo_test;

namespace {

// The keys section of a listing, between its section lines.
std::string KeysOf(const std::string &listing)
{
    // The listing sets its keys between two marker lines. The start marker ends in a newline and
    // the end marker begins at its line's indentation, so the text between them is whole lines,
    // the last with its newline.
    const std::string head = "   Keyed_Information:\n";
    const size_t start = listing.find(head);
    const size_t end = listing.find("      End_Of_Keys.");
    // Without this return, npos would enter the arithmetic below and wrap round. The placeholder
    // matches no expected key list, so a failed comparison says what went wrong.
    if (start == std::string::npos || end == std::string::npos)
        return "<no keys>";
    return listing.substr(start + head.size(), end - start - head.size());
}

// Every test edits in.tif, a copy of the sample made in the test's own directory, and checks the
// result through orvoinfo's listing.
class ToolsEdit : public ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so the derived one has to stop
        // by itself before it touches dir_.
        if (IsSkipped())
            return;
        in_ = dir_.file("in.tif");
        fs::copy_file(kSampleTiff, in_);
    }
    // Directories are numbered from 0. Only standard output is returned: a run that fails shows up
    // as text missing from the listing, not as a status.
    std::string Listing(const std::string &file, int directory = 0)
    {
        return Info({"-n", "-d", std::to_string(directory), file}).out;
    }
    std::string in_;
};

TEST_F(ToolsEdit, SetAndDeleteKeys)
{
    const std::string out = dir_.file("out.tif");
    // Options take effect in order: VerticalGeoKey and VerticalCSTypeGeoKey name one key, so the
    // last --delete undoes the earlier --set and no vertical key is expected below.
    const Result r = Apply({"--set",    "GTRasterTypeGeoKey=RasterPixelIsPoint",
                            "--set",    "ProjectedCRSGeoKey=2154", // a 1.1 name, a number
                            "--set",    "GTCitationGeoKey=Lambert 93, edited",
                            "--set",    "ProjFalseEastingGeoKey=700000",
                            "--set",    "3081=46.5", // a number for the key
                            "--set",    "VerticalGeoKey=5703",
                            "--set",    "5000=1,2,65535", // SHORT values, inferred
                            "--set",    "5001=1.5,-2",    // DOUBLE values, inferred
                            "--set",    "5002=a text",
                            "--set",    "5003=",                // an empty text
                            "--delete", "VerticalCSTypeGeoKey", // the key just set
                            in_,        out});
    ASSERT_EQ(r.status, 0) << r.err;
    // No warning either: the deleted key was there to delete, unlike the absent one at the end of
    // this test.
    EXPECT_EQ(r.err, "");
    // Text counts include the terminating NUL: "a text" is 6 + 1 = 7 and the empty text is 1. The
    // listing prints SHORT values as signed, so 65535 appears as 65535 - 65536 = -1. The comma in
    // the citation does not split it, since that key holds text.
    EXPECT_EQ(KeysOf(Listing(out)),
              "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
              "      GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint\n"
              "      GTCitationGeoKey (Ascii,19): \"Lambert 93, edited\"\n"
              "      ProjectedCSTypeGeoKey (Short,1): Unknown-2154\n"
              "      ProjNatOriginLatGeoKey (Double,1): 4.6500000000000000e+01   \n"
              "      ProjFalseEastingGeoKey (Double,1): 7.0000000000000000e+05   \n"
              "      Unknown-5000 (Short,3): 1          2          -1         \n"
              "      Unknown-5001 (Double,2): 1.5000000000000000e+00   -2.0000000000000000e+00  \n"
              "      Unknown-5002 (Ascii,7): \"a text\"\n"
              "      Unknown-5003 (Ascii,1): \"\"\n");
    EXPECT_EQ(RawImageData(out), RawImageData(in_));

    // The same edits through a dump, an edited listing and a re-apply.
    WriteFile(dir_.file("keys.txt"), Listing(out));
    // The -1 printed for 65535 and the inferred types of the unknown keys must survive being read
    // back for the two listings to agree.
    ASSERT_EQ(Apply({"-g", dir_.file("keys.txt"), in_, dir_.file("again.tif")}).status, 0);
    EXPECT_EQ(Listing(dir_.file("again.tif")), Listing(out));

    // A key of the file keeps its type: a SHORT key takes no text.
    struct Bad {
        std::vector<std::string> args;
        // 2 for a command line that is wrong in itself, such as key 70000, which exceeds the
        // 16-bit limit of 65535; 1 for a well-formed edit whose value the key cannot take, such as
        // 7e5x with its trailing letter.
        int status;
        std::string message;
    } bad[] = {
        {{"--set", "GTRasterTypeGeoKey=Pointy", in_, out}, 1, "is neither a value name"},
        {{"--set", "ProjFalseEastingGeoKey=7e5x", in_, out}, 1, "is not a number"},
        {{"--set", "NoSuchGeoKey=1", in_, out}, 2, "is not a key name or number"},
        {{"--set", "GTRasterTypeGeoKey", in_, out}, 2, "expected KEY=VALUE"},
        {{"--set", "70000=1", in_, out}, 2, "is not a key name or number"},
        {{"--strip", "--set", "5000=1", in_, out}, 2, "cannot be combined with --strip"},
    };
    // The failing runs all name the out.tif written above as their output. Comparing its bytes
    // after the loop shows that none of them truncated or replaced it.
    const std::string before = ReadFile(out);
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.message);
        const Result failed = Apply(b.args);
        EXPECT_EQ(failed.status, b.status) << failed.err;
        EXPECT_NE(failed.err.find(b.message), std::string::npos) << failed.err;
    }
    EXPECT_EQ(ReadFile(out), before);

    // Deleting a key the file lacks is only a warning.
    const Result absent = Apply({"--delete", "VerticalUnitsGeoKey", in_, dir_.file("d.tif")});
    EXPECT_EQ(absent.status, 0);
    EXPECT_NE(absent.err.find("warning: --delete VerticalUnitsGeoKey: the directory holds no "
                              "such key"),
              std::string::npos)
        << absent.err;
}

TEST_F(ToolsEdit, InPlaceReplacesTheFileWhole)
{
    // A mode that a newly created file would not normally get: 0666 under a umask of 022 gives
    // 0644. Finding 0640 afterwards means the mode was carried over.
    chmod(in_.c_str(), 0640);
    const auto data = RawImageData(in_);
    Result r = Apply({"--in-place", "--set", "GTRasterTypeGeoKey=RasterPixelIsPoint", in_});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Listing(in_).find("GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint"),
              std::string::npos);
    EXPECT_EQ(RawImageData(in_), data);
    struct stat st;
    ASSERT_EQ(stat(in_.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // No temporary file may stay behind next to the replaced one.
    EXPECT_EQ(DirectoryNames(dir_.path()), std::vector<std::string>{"in.tif"});

    // With a code, then a failure that changes nothing.
    r = Apply({"-i", "-c", kBundledTables, "-e", "32632", in_});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Listing(in_).find("PCS_WGS84_UTM_zone_32N"), std::string::npos);
    const std::string bytes = ReadFile(in_);
    // The key holds a DOUBLE, so "x" is refused; the bytes must then equal those of the last
    // successful edit.
    r = Apply({"-i", "--set", "ProjFalseEastingGeoKey=x", in_});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(in_), bytes);
    EXPECT_EQ(DirectoryNames(dir_.path()), std::vector<std::string>{"in.tif"});

    // Usage: a file to replace, and no OUT that is IN without --in-place.
    EXPECT_EQ(Apply({"-i", "-s"}).status, 2);
    EXPECT_EQ(Apply({"-s", in_, in_}).status, 2);
}

TEST_F(ToolsEdit, StripAllDirectories)
{
    // Three directories, each with keys or model tags of its own.
    const std::string in = dir_.file("pages.tif");
    {
        // The handle lives only in this block, so it is gone before orvoapply opens the file.
        TiffPtr tif = OpenTiff(in, "w");
        ASSERT_TRUE(tif);
        for (int page = 0; page < 3; ++page) {
            TIFF *t = tif.get();
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4u);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4u);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4u);
            // Raster point (0,0,0) maps to (page,2,0), which gives each directory a different tag.
            // The factor 1.0 makes the value a double, as an int variable may not be narrowed
            // inside braces.
            SetDoublesTag(t, ModelTiepointTag, {0, 0, 0, 1.0 * page, 2, 0});
            ORVO *gt = ORVONewX(t, 0);
            ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeGeographic);
            // The keys have to be set before TIFFWriteDirectory, which writes the current
            // directory and starts an empty one; that is also why all fields are set again on each
            // pass.
            ORVOWriteKeys(gt);
            ORVOFree(gt);
            unsigned char row[4] = {1, 2, 3, static_cast<unsigned char>(page)};
            for (uint32_t y = 0; y < 4; ++y)
                TIFFWriteScanline(t, row, y, 0);
            ASSERT_TRUE(TIFFWriteDirectory(t));
        }
    }
    const std::string out = dir_.file("plain.tif");
    Result r = Apply({"--strip", "--all", in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        const std::string listing = Listing(out, page);
        // "Tag (" would match the line of a model tag and "GeoKey" that of any named key.
        EXPECT_EQ(listing.find("Tag ("), std::string::npos) << listing;
        EXPECT_EQ(listing.find("GeoKey"), std::string::npos) << listing;
    }
    EXPECT_EQ(RawImageData(out), RawImageData(in));

    // Without --all only the first directory is stripped.
    ASSERT_EQ(Apply({"--strip", in, dir_.file("first.tif")}).status, 0);
    // Index 2 is the third directory, which must still list the same tie point and key as in the
    // input.
    EXPECT_EQ(Listing(dir_.file("first.tif"), 2), Listing(in, 2));
    // --all is refused as a usage error with a code to apply, and with -d, which picks a single
    // directory.
    EXPECT_EQ(Apply({"--all", "-e", "4326", in, dir_.file("x.tif")}).status, 2);
    EXPECT_EQ(Apply({"--all", "-s", "-d", "1", in, dir_.file("x.tif")}).status, 2);
}

} // namespace
