// orvoinfo run as a process: it says what it found wrong with a file's
// GeoTIFF tags, --strict makes that a failure, and a definition that
// needs EPSG tables it cannot open is an error, not a report of unknowns.
#include <gtest/gtest.h>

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

class ToolsInfo : public ToolsFixture {};

GeoTags Projected(std::vector<KeyEntry> entries, std::vector<unsigned short> values = {})
{
    GeoTags tags;
    entries.insert(entries.begin(), {GTModelTypeGeoKey, 0, 1, ModelTypeProjected});
    tags.key_directory = MakeKeyDirectory(entries, values);
    tags.tie_points = {0, 0, 0, 500000, 5000000, 0};
    tags.pixel_scale = {10, 10, 0};
    return tags;
}

// Each malformed directory is shown as far as it reads, with a warning
// that says what was wrong; --strict turns the warning into exit 1.
TEST_F(ToolsInfo, MalformedDirectoriesAreWarnedAbout)
{
    struct Case {
        const char *what;
        GeoTags tags;
        std::string warning;
    } cases[] = {
        {"a DOUBLE offset past the tag",
         [] {
             GeoTags t = Projected({{ProjFalseEastingGeoKey, GeoDoubleParamsTag, 1, 5}});
             t.double_params = {1.0, 2.0};
             return t;
         }(),
         "ProjFalseEastingGeoKey (3082): its 1 DOUBLE values at 5 lie past the end of "
         "GeoDoubleParamsTag (2 values)"},
        {"a duplicate key id",
         Projected({{ProjectedCSTypeGeoKey, 0, 1, 32633}, {ProjectedCSTypeGeoKey, 0, 1, 32634}}),
         "ProjectedCSTypeGeoKey (3072) is in the directory more than once"},
        {"a 2-value directory",
         [] {
             GeoTags t;
             t.key_directory = {1, 1};
             t.tie_points = {0, 0, 0, 1, 2, 0};
             return t;
         }(),
         "GeoKeyDirectoryTag holds 2 values, less than its header of 4"},
        {"a count cut short",
         [] {
             GeoTags t = Projected({});
             t.key_directory[3] = 3;
             return t;
         }(),
         "GeoKeyDirectoryTag names 3 keys but holds entries for 1"},
        {"an entry without values", Projected({{GTRasterTypeGeoKey, 0, 0, 1}}),
         "GTRasterTypeGeoKey (1025) has no values: not loaded"},
        {"SHORT values past the tag", Projected({{5000, GeoKeyDirectoryTag, 4, 40}}),
         "Unknown-5000 (5000): its 4 SHORT values at 40 lie past the end"},
        {"a zero pixel scale",
         [] {
             GeoTags t = Projected({});
             t.pixel_scale = {10, 0, 0};
             return t;
         }(),
         "ModelPixelScaleTag has a zero or missing X or Y scale"},
        {"keys out of order",
         Projected({{ProjectedCSTypeGeoKey, 0, 1, 32633}, {GTRasterTypeGeoKey, 0, 1, 1}}),
         "the keys of GeoKeyDirectoryTag are not in ascending order"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir_.file("bad.tif");
        ASSERT_TRUE(WriteTiff(file, c.tags));
        Result r = Info({"-c", kBundledTables, file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("orvoinfo: " + file + ": warning: " + c.warning), std::string::npos)
            << r.err;
        EXPECT_NE(r.out.find("Keyed_Information:"), std::string::npos);
        r = Info({"--strict", "-n", file});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    }

    // A sound file: no warning, and --strict changes nothing.
    const Result r = Info({"--strict", "-c", kBundledTables, kSampleTiff});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// libtiff's warnings (here a tag it ignores) count for --strict.
TEST_F(ToolsInfo, LibtiffWarningsCountForStrict)
{
    std::vector<double> ties(72000, 1.0);
    const std::string file = dir_.file("ties.tif");
    WriteFile(file, HandMadeTiff({{ModelPixelScaleTag, 12, 3, DoubleBytes({1, 1, 0})},
                                  {ModelTiepointTag, 12, 72000, DoubleBytes(ties)}}));
    Result r = Info({"-n", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: "), std::string::npos) << r.err;
    r = Info({"-n", "--strict", file});
    EXPECT_EQ(r.status, 1) << r.err;
}

// A definition needs the tables: without them, exit 1 and the places
// searched, instead of "+to_meter=1.0" and unknown names.
TEST_F(ToolsInfo, MissingTablesAreAnError)
{
    fs::create_directory(dir_.file("empty"));
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string searched;
    } cases[] = {
        {{"--csv", dir_.file("empty"), kSampleTiff}, {}, "--csv " + dir_.file("empty")},
        {{"-p", kSampleTiff}, {{"ORVO_CSV", "/nowhere"}}, "ORVO_CSV=/nowhere"},
        {{kSampleTiff}, {{"ORVO_CSV", dir_.file("empty")}}, "ORVO_CSV=" + dir_.file("empty")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.searched);
        RunOptions options;
        options.env = c.env;
        const Result r = Info(c.args, options);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("orvoinfo: " + kSampleTiff + ": cannot open the EPSG table "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.searched), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("+to_meter"), std::string::npos) << r.out;
    }

    // The key listing alone needs no tables.
    RunOptions nowhere;
    nowhere.env = {{"ORVO_CSV", "/nowhere"}};
    EXPECT_EQ(Info({"-n", kSampleTiff}, nowhere).status, 0);

    // Without ORVO_CSV the tools of the build tree find the tables of the
    // source tree, wherever they are run from.
    RunOptions unset;
    unset.env = {{"ORVO_CSV", ""}};
    const Result r = Info({"-p", kSampleTiff}, unset);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84 +units=m\n");
}

// A missing table fails the arguments that need it, not the ones after
// them; a file whose keys were already normalized (the definition reused)
// still needs the table.
TEST_F(ToolsInfo, MissingTableFailsOnlyTheArgumentsThatNeedIt)
{
    const std::string tables = dir_.file("tables");
    fs::copy(kBundledTables, tables);
    fs::remove(fs::path(tables) / "projop_wparm.csv");
    const std::string missing = ": cannot open the EPSG table " + tables + "/projop_wparm.csv";
    struct Case {
        std::string output;  // "" for the text report
        std::string needing; // an argument that needs projop_wparm.csv
    } cases[] = {
        {"-p", "EPSG:32633"},
        {"--json", kSampleTiff},
        {"--wkt", kSampleTiff},
        {"", kSampleTiff},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output + " " + c.needing);
        std::vector<std::string> args = {"-c", tables, c.needing, "EPSG:4326", c.needing};
        if (!c.output.empty())
            args.insert(args.begin(), c.output);
        const Result r = Info(args);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string failure = "orvoinfo: " + c.needing + missing;
        const size_t first = r.err.find(failure);
        ASSERT_NE(first, std::string::npos) << r.err;
        EXPECT_NE(r.err.find(failure, first + failure.size()), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("EPSG:4326" + missing), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("EPSG:4326"), std::string::npos) << r.out;
    }
}

} // namespace
