// The tools and EPSG tables they cannot use: a table that is missing, or
// there but not something the library reads, fails what needs it with the
// table named, and nothing made without it is printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tiff_fixture.h"
#include "support/tool_runner.h"
#include "support/tools_fixture.h"

namespace fs = std::filesystem;
using namespace orvo_test;

namespace {

class ToolsTables : public ToolsFixture {
protected:
    // A copy of the bundled tables with one table removed.
    std::string TablesWithout(const std::string &table)
    {
        const std::string tables = dir_.file("tables");
        fs::remove_all(tables);
        fs::copy(kBundledTables, tables);
        fs::remove(fs::path(tables) / table);
        return tables;
    }
};

// An empty table, a directory or a blank first line in a table's place is
// the missing-table error, naming the table and what is wrong with it,
// instead of names reported unknown and codes taken for unknown ones.
TEST_F(ToolsTables, UnusableTablesAreMissingTables)
{
    struct Case {
        std::string what;
        void (*make)(const std::string &path);
        std::string problem;
    } cases[] = {
        {"empty", [](const std::string &path) { WriteFile(path, ""); }, "the file is empty"},
        {"directory", [](const std::string &path) { fs::create_directory(path); },
         "a directory, not a table file"},
        {"blank header",
         [](const std::string &path) { WriteFile(path, "  \n32633,WGS 84 / UTM zone 33N\n"); },
         "no header line"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tables = TablesWithout("pcs.csv");
        c.make(tables + "/pcs.csv");
        const std::string error =
            ": cannot open the EPSG table " + tables + "/pcs.csv: " + c.problem;
        const struct {
            const char *tool;
            std::vector<std::string> args;
            std::string label;
        } runs[] = {
            {"orvoinfo", {kSampleTiff}, kSampleTiff},
            {"orvoinfo", {"--json", kSampleTiff}, kSampleTiff},
            {"orvoinfo", {"EPSG:2154"}, "EPSG:2154"},
            {"orvoapply", {"-e", "2154", kSampleTiff, dir_.file("out.tif")}, "EPSG:2154"},
        };
        for (const auto &run : runs) {
            SCOPED_TRACE(run.args[0]);
            std::vector<std::string> args = {"--csv", tables};
            args.insert(args.end(), run.args.begin(), run.args.end());
            const bool info = std::string(run.tool) == "orvoinfo";
            const Result r = info ? Info(args) : Apply(args);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find(std::string(run.tool) + ": " + run.label + error),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(r.err.find("unknown code"), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("name unknown"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("\"name\":null"), std::string::npos) << r.out;
        }
        EXPECT_FALSE(fs::exists(dir_.file("out.tif")));
    }
}

// Every output of orvoinfo, for a file and for a code, holds back what it
// would have made without the table: the text report shows the key
// listing alone, the other outputs nothing.
TEST_F(ToolsTables, EveryOutputHoldsBackWhatNeedsAMissingTable)
{
    const std::string tables = TablesWithout("projop_wparm.csv");
    const std::string error = ": cannot open the EPSG table " + tables + "/projop_wparm.csv";
    const std::string listing = Info({"-n", kSampleTiff}).out;
    ASSERT_NE(listing, "");
    for (const std::string output : {"", "--proj4", "--json", "--wkt", "--projjson"}) {
        for (const std::string &arg : {kSampleTiff, std::string("EPSG:2154")}) {
            SCOPED_TRACE(output + " " + arg);
            std::vector<std::string> args = {"--csv", tables, arg};
            if (!output.empty())
                args.insert(args.begin(), output);
            const Result r = Info(args);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("orvoinfo: " + arg + error), std::string::npos) << r.err;
            EXPECT_EQ(r.out, output.empty() && arg == kSampleTiff ? listing : "");
        }
    }
}

} // namespace
