// orvoapply run as a process: it loses nothing of the input, reports
// nothing false, and leaves no output (and no temporary file) behind
// whenever it fails or is stopped.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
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

// A listing with the given key lines and a tie point and pixel scale.
std::string KeyListing(const std::string &keys)
{
    return ListingOf("      ModelTiepointTag (2,3):\n"
                     "         0.0000000000000000e+00   0.0000000000000000e+00   "
                     "0.0000000000000000e+00   \n"
                     "         5.0000000000000000e+05   5.0000000000000000e+06   "
                     "0.0000000000000000e+00   \n"
                     "      ModelPixelScaleTag (1,3):\n"
                     "         1.0000000000000000e+01   1.0000000000000000e+01   "
                     "0.0000000000000000e+00   \n",
                     keys);
}

class ToolsApply : public ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        if (IsSkipped())
            return;
        in_ = dir_.file("in.tif");
        fs::copy_file(kSampleTiff, in_);
        out_ = dir_.file("out.tif");
    }

    std::string Keys(const std::string &file) { return Info({"-n", file}).out; }

    // Options that preload the fault shim with one fault asked for.
    static RunOptions Fault(const std::string &name, const std::string &value)
    {
        RunOptions options;
        options.env = {{"LD_PRELOAD", FAULT_SHIM_PATH},
                       {"ASAN_OPTIONS", "verify_asan_link_order=0:alloc_dealloc_mismatch=0"},
                       {name, value}};
        return options;
    }

    // The run failed and left the directory as it was.
    void ExpectNoOutput(const Result &r, const std::vector<std::string> &before)
    {
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(DirectoryNames(dir_.path()), before) << r.err;
    }

    std::string in_, out_;
};

// A listing that does not read cleanly is refused whole, with the line
// and the text that is wrong, and nothing is written.
TEST_F(ToolsApply, ListingsThatDoNotReadCleanlyAreRefused)
{
    const std::string tie_garbage =
        ListingOf("      ModelTiepointTag (2,3):\n"
                  "         0.0000000000000000e+00   0.0000000000000000e+00   "
                  "0.0000000000000000e+00   \n"
                  "         5.0000000000000000e+0x   5.0000000000000000e+06   "
                  "0.0000000000000000e+00   \n",
                  "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n");
    const std::string whole = KeyListing("      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n");
    const std::string cut = whole.substr(0, whole.find("      End_Of_Keys"));
    std::string full_directory;
    for (int i = 0; i < 100; ++i)
        full_directory += "      Unknown-" + std::to_string(5000 + i) + " (Short,1): 1\n";
    struct Case {
        std::string listing;
        std::string where; // "LINE: message" after the file name
        std::string text;
    } cases[] = {
        {KeyListing("      ProjFalseEastingGeoKey (Double,1): abc\n"), ":12: not a number", "abc"},
        {tie_garbage, ":7: not a number", "5.0000000000000000e+0x"},
        {KeyListing("      GTModelTypeGeoKey (Short,1): ModelTypeProjected trailing\n"),
         ":12: not the name or number of a value of this key", "ModelTypeProjected trailing"},
        {KeyListing(full_directory), ":111: the key could not be set", "Unknown-5099"},
        {cut, ":12: the listing ends before End_Of_Keys.", ""},
    };
    const std::vector<std::string> before_listing = DirectoryNames(dir_.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const std::string keys = dir_.file("keys.txt");
        WriteFile(keys, c.listing);
        std::vector<std::string> before = before_listing;
        before.push_back("keys.txt");
        std::sort(before.begin(), before.end());
        const Result r = Apply({"-g", keys, in_, out_});
        ExpectNoOutput(r, before);
        EXPECT_NE(r.err.find("orvoapply: " + keys + c.where), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        fs::remove(keys);
    }
}

// SHORT keys of several values survive the listing both ways, and a
// dump, an edit-free re-apply and a dump give the same listing, with
// the image data unchanged.
TEST_F(ToolsApply, ListingRoundTripIsExact)
{
    const std::string listing =
        KeyListing("      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                   "      GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint\n"
                   "      ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_33N\n"
                   "      Unknown-5000 (Short,5): 1          -2         3          \n"
                   "4          -1         \n"
                   "      Unknown-5001 (Short,2): 7          8          \n");
    WriteFile(dir_.file("keys.txt"), listing);
    Result r = Apply({"-g", dir_.file("keys.txt"), in_, out_});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Keys(out_), listing);

    WriteFile(dir_.file("dump.txt"), Keys(out_));
    r = Apply({"-g", dir_.file("dump.txt"), out_, dir_.file("again.tif")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Keys(dir_.file("again.tif")), listing);
    EXPECT_EQ(RawImageData(dir_.file("again.tif")), RawImageData(kSampleTiff));
}

// A code replaces the system's keys only: raster type, vertical keys and
// citations stay (the replaced system's citation names the new one), so
// a PixelIsPoint file keeps its pixel positions.
TEST_F(ToolsApply, EpsgCodeKeepsTheOtherKeys)
{
    const std::string listing =
        KeyListing("      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                   "      GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint\n"
                   "      GTCitationGeoKey (Ascii,12): \"survey 2021\"\n"
                   "      GeographicTypeGeoKey (Short,1): GCS_NAD27\n"
                   "      GeogCitationGeoKey (Ascii,6): \"NAD27\"\n"
                   "      ProjectedCSTypeGeoKey (Short,1): User-Defined\n"
                   "      PCSCitationGeoKey (Ascii,8): \"my grid\"\n"
                   "      ProjCoordTransGeoKey (Short,1): CT_TransverseMercator\n"
                   "      ProjNatOriginLongGeoKey (Double,1): 1.5000000000000000e+01   \n"
                   "      ProjFalseEastingGeoKey (Double,1): 5.0000000000000000e+05   \n"
                   "      VerticalCSTypeGeoKey (Short,1): 5703\n"
                   "      VerticalUnitsGeoKey (Short,1): Linear_Meter\n");
    WriteFile(dir_.file("keys.txt"), listing);
    ASSERT_EQ(Apply({"-g", dir_.file("keys.txt"), in_, dir_.file("point.tif")}).status, 0);
    const std::string before = Info({"-c", kBundledTables, dir_.file("point.tif")}).out;

    const Result r = Apply({"-c", kBundledTables, "-e", "32633", dir_.file("point.tif"), out_});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Keys(out_),
              KeyListing("      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                         "      GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint\n"
                         "      GTCitationGeoKey (Ascii,12): \"survey 2021\"\n"
                         "      GeogCitationGeoKey (Ascii,7): \"WGS 84\"\n"
                         "      ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_33N\n"
                         "      PCSCitationGeoKey (Ascii,22): \"WGS 84 / UTM zone 33N\"\n"
                         "      VerticalCSTypeGeoKey (Short,1): Unknown-5703\n"
                         "      VerticalUnitsGeoKey (Short,1): Linear_Meter\n"));
    const std::string after = Info({"-c", kBundledTables, out_}).out;
    const auto corners = [](const std::string &report) {
        return report.substr(report.find("Corner Coordinates:"));
    };
    EXPECT_EQ(corners(after), corners(before));

    // A geographic code leaves no projected system behind.
    ASSERT_EQ(Apply({"-c", kBundledTables, "-e", "4326", out_, dir_.file("geo.tif")}).status, 0);
    const std::string geo = Keys(dir_.file("geo.tif"));
    EXPECT_NE(geo.find("GeographicTypeGeoKey (Short,1): GCS_WGS_84\n"
                       "      GeogCitationGeoKey (Ascii,7): \"WGS 84\"\n"),
              std::string::npos)
        << geo;
    EXPECT_EQ(geo.find("PCS"), std::string::npos) << geo;
    EXPECT_NE(geo.find("RasterPixelIsPoint"), std::string::npos) << geo;
}

// A citation that names the replaced system names the new one after a
// code replaced it, by --epsg or by --set of the system code; a citation
// that names something else stays.
TEST_F(ToolsApply, CitationsOfTheReplacedSystemNameTheNewOne)
{
    const std::string utm = "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                            "      GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n"
                            "      GTCitationGeoKey (Ascii,23): \"wgs 84 / UTM zone 33N|\"\n"
                            "      GeogCitationGeoKey (Ascii,7): \"WGS 84\"\n"
                            "      ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_33N\n"
                            "      PCSCitationGeoKey (Ascii,22): \"WGS 84 / UTM zone 33N\"\n";
    const std::string lambert = "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                                "      GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n"
                                "      GTCitationGeoKey (Ascii,22): \"RGF93 v1 / Lambert-93\"\n"
                                "      GeogCitationGeoKey (Ascii,9): \"RGF93 v1\"\n"
                                "      ProjectedCSTypeGeoKey (Short,1): Unknown-2154\n"
                                "      PCSCitationGeoKey (Ascii,22): \"RGF93 v1 / Lambert-93\"\n";
    const std::string geographic = "      GTModelTypeGeoKey (Short,1): ModelTypeGeographic\n"
                                   "      GTCitationGeoKey (Ascii,7): \"WGS 84\"\n"
                                   "      GeographicTypeGeoKey (Short,1): GCS_WGS_84\n"
                                   "      GeogCitationGeoKey (Ascii,12): \"survey datum\"\n";
    const std::string etrs = "      GTModelTypeGeoKey (Short,1): ModelTypeGeographic\n"
                             "      GTCitationGeoKey (Ascii,7): \"ETRS89\"\n"
                             "      GeographicTypeGeoKey (Short,1): GCS_EUREF89\n"
                             "      GeogCitationGeoKey (Ascii,7): \"ETRS89\"\n";
    // A citation that names something else than the system.
    auto scanned = [](std::string keys) {
        const std::string head = "      GTCitationGeoKey (Ascii,7): ";
        const size_t at = keys.find(head);
        return keys.replace(at, keys.find('\n', at) - at,
                            "      GTCitationGeoKey (Ascii,13): \"scanned 1998\"");
    };
    struct Case {
        std::string keys;
        std::vector<std::string> edit;
        std::string expected;
    } cases[] = {
        {utm, {"-e", "2154"}, lambert},
        {utm, {"--set", "ProjectedCSTypeGeoKey=2154"}, lambert},
        // The geographic system's own citation names it, whatever its text.
        {geographic, {"--set", "GeographicTypeGeoKey=4258"}, etrs},
        {geographic, {"-e", "4258"}, etrs},
        {scanned(geographic), {"--set", "GeographicTypeGeoKey=4258"}, scanned(etrs)},
        {scanned(geographic), {"-e", "4258"}, scanned(etrs)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit[0] + " " + c.edit[1]);
        WriteFile(dir_.file("keys.txt"), KeyListing(c.keys));
        ASSERT_EQ(Apply({"-g", dir_.file("keys.txt"), in_, dir_.file("old.tif")}).status, 0);
        std::vector<std::string> args = {"-c", kBundledTables};
        args.insert(args.end(), c.edit.begin(), c.edit.end());
        args.insert(args.end(), {dir_.file("old.tif"), out_});
        const Result r = Apply(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Keys(out_), KeyListing(c.expected));
    }
}

// Without tables, a run that needs them fails and says where it looked.
TEST_F(ToolsApply, MissingTablesAreAnError)
{
    fs::create_directory(dir_.file("empty"));
    const std::vector<std::string> before = DirectoryNames(dir_.path());
    struct Case {
        std::vector<std::string> args;
        RunOptions options;
        std::string searched;
    } cases[] = {
        {{"--csv", dir_.file("empty"), "-e", "32633", in_, out_},
         {},
         "--csv " + dir_.file("empty")},
        {{"-e", "32633", in_, out_}, {}, "ORVO_CSV=/nowhere"},
    };
    cases[1].options.env = {{"ORVO_CSV", "/nowhere"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.searched);
        const Result r = Apply(c.args, c.options);
        ExpectNoOutput(r, before);
        EXPECT_NE(r.err.find("cannot open the EPSG table"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.searched), std::string::npos) << r.err;
    }
    // Run from another directory, the build tree's tools find the tables.
    RunOptions unset;
    unset.env = {{"ORVO_CSV", ""}};
    const Result r = Apply({"-e", "32633", in_, out_}, unset);
    EXPECT_EQ(r.status, 0) << r.err;
}

// SubIFDs (reduced images, as libtiff writes them) are copied with their
// data, below the directory they belong to.
TEST_F(ToolsApply, SubIfdsAreCopied)
{
    const std::string in = dir_.file("subifd.tif");
    {
        TiffPtr tif = OpenTiff(in, "w");
        ASSERT_TRUE(tif);
        TIFF *t = tif.get();
        auto page = [t](uint32_t side, unsigned char shade, bool reduced) {
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, side);
            if (reduced)
                TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
            std::vector<unsigned char> row(side, shade);
            for (uint32_t y = 0; y < side; ++y) {
                row[0] = static_cast<unsigned char>(y);
                TIFFWriteScanline(t, row.data(), y, 0);
            }
        };
        uint64_t placeholders[2] = {0, 0};
        TIFFSetField(t, TIFFTAG_SUBIFD, 2, placeholders);
        SetDoublesTag(t, ModelTiepointTag, {0, 0, 0, 500000, 5000000, 0});
        page(16, 1, false);
        ASSERT_TRUE(TIFFWriteDirectory(t));
        page(8, 2, true);
        ASSERT_TRUE(TIFFWriteDirectory(t));
        page(4, 3, true);
        ASSERT_TRUE(TIFFWriteDirectory(t));
        page(12, 4, false);
    }
    const auto data = RawImageData(in);
    ASSERT_EQ(data.size(), 4u);
    const Result r = Apply({"-c", kBundledTables, "-e", "32633", in, out_});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(RawImageData(out_), data);
    TiffPtr tif = OpenTiff(out_);
    uint16_t count = 0;
    uint64_t *offsets = nullptr;
    ASSERT_TRUE(TIFFGetField(tif.get(), TIFFTAG_SUBIFD, &count, &offsets));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(TIFFNumberOfDirectories(tif.get()), 2);
}

// OUT is a regular file or a new name: anything else is refused and left
// as it was; an existing file keeps its mode, a new one gets the input's.
TEST_F(ToolsApply, OutputPathsAndModes)
{
    const std::string target = dir_.file("target.tif");
    WriteFile(target, "target bytes");
    fs::create_symlink(target, dir_.file("link.tif"));
    ASSERT_EQ(mkfifo(dir_.file("fifo.tif").c_str(), 0644), 0);
    WriteFile(dir_.file("readonly.tif"), "read-only bytes");
    chmod(dir_.file("readonly.tif").c_str(), 0444);
    fs::create_directory(dir_.file("dir.tif"));
    struct Case {
        std::string out, reason;
    } refused[] = {
        {dir_.file("link.tif"), "is a symbolic link"},
        {dir_.file("fifo.tif"), "is not a regular file"},
        {dir_.file("dir.tif"), "is not a regular file"},
        {dir_.file("readonly.tif"), "is read-only"},
    };
    const std::vector<std::string> before = DirectoryNames(dir_.path());
    for (const Case &c : refused) {
        SCOPED_TRACE(c.out);
        const Result r = Apply({"-s", in_, c.out});
        ExpectNoOutput(r, before);
        EXPECT_NE(r.err.find("orvoapply: " + c.out + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_symlink(dir_.file("link.tif")));
    EXPECT_EQ(ReadFile(target), "target bytes");
    EXPECT_EQ(ReadFile(dir_.file("readonly.tif")), "read-only bytes");

    auto mode_of = [](const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    const mode_t saved_umask = umask(022);
    WriteFile(dir_.file("existing.tif"), "old");
    chmod(dir_.file("existing.tif").c_str(), 0640);
    chmod(in_.c_str(), 0600);
    EXPECT_EQ(Apply({"-s", in_, dir_.file("existing.tif")}).status, 0);
    EXPECT_EQ(Apply({"-s", in_, dir_.file("new.tif")}).status, 0);
    chmod(in_.c_str(), 0666);
    EXPECT_EQ(Apply({"-s", in_, dir_.file("new2.tif")}).status, 0);
    umask(saved_umask);
    EXPECT_EQ(mode_of(dir_.file("existing.tif")), 0640u);
    EXPECT_EQ(mode_of(dir_.file("new.tif")), 0600u);
    EXPECT_EQ(mode_of(dir_.file("new2.tif")), 0644u);
    EXPECT_NE(ReadFile(dir_.file("existing.tif")), "old");
}

// A tag libtiff reads with a warning that drops it (here 12,000 tie
// points, more values than its count field holds) fails the run.
TEST_F(ToolsApply, TagsThatLibtiffDropsFailTheRun)
{
    std::vector<double> ties(72000);
    for (size_t i = 0; i < ties.size(); ++i)
        ties[i] = static_cast<double>(i);
    const std::string in = dir_.file("ties.tif");
    WriteFile(in, HandMadeTiff({{33922, 12, 72000, DoubleBytes(ties)}}));
    const std::vector<std::string> before = DirectoryNames(dir_.path());
    const Result r = Apply({"-c", kBundledTables, "-e", "32633", in, out_});
    ExpectNoOutput(r, before);
    EXPECT_NE(r.err.find("warning: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not written: libtiff dropped or changed data"), std::string::npos)
        << r.err;
}

// The temporary file goes with the process, whatever signal ends it.
TEST_F(ToolsApply, SignalsLeaveNoTemporaryFile)
{
    const std::vector<std::string> before = DirectoryNames(dir_.path());
    for (int sig :
         {SIGPIPE, SIGUSR1, SIGUSR2, SIGXFSZ, SIGTERM, SIGINT, SIGHUP, SIGALRM, SIGQUIT, SIGSEGV}) {
        SCOPED_TRACE(strsignal(sig));
        const Result r =
            Apply({"-s", in_, out_}, Fault("ORVO_FAULT_SIGNAL_AT_SYNC", std::to_string(sig)));
        EXPECT_EQ(r.signal, sig) << r.err;
        EXPECT_EQ(DirectoryNames(dir_.path()), before);
    }
    // The kernel's own SIGXFSZ, for an output beyond the file size limit.
    RunOptions limited;
    limited.limit_bytes = 2000;
    limited.keep_sigxfsz = true;
    const Result r = Apply({"-s", kSampleTiff, out_}, limited);
    EXPECT_EQ(r.signal, SIGXFSZ);
    EXPECT_EQ(DirectoryNames(dir_.path()), before);
}

// Out of memory in the tool's own code: a message, exit 1, no file.
TEST_F(ToolsApply, OutOfMemoryLeavesNoTemporaryFile)
{
    const std::vector<std::string> before = DirectoryNames(dir_.path());
    const Result r = Apply({"-c", kBundledTables, "-e", "32633", in_, out_},
                           Fault("ORVO_FAULT_NEW_AFTER_TEMP", "1"));
    ExpectNoOutput(r, before);
    EXPECT_NE(r.err.find("orvoapply: out of memory"), std::string::npos) << r.err;
}

// libtiff errors while the output is opened count: here the GeoTIFF tags
// cannot be registered on it, so the copy could not hold them.
TEST_F(ToolsApply, ErrorsWhileOpeningTheOutputFailTheRun)
{
    const std::vector<std::string> before = DirectoryNames(dir_.path());
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-c", kBundledTables, "-e", "32633", in_, out_},
          std::vector<std::string>{"-s", in_, out_}}) {
        const Result r = Apply(args, Fault("ORVO_FAULT_WRITE_FIELDS", "1"));
        ExpectNoOutput(r, before);
        EXPECT_NE(r.err.find("Failed to allocate memory for the field information"),
                  std::string::npos)
            << r.err;
    }
}

} // namespace
