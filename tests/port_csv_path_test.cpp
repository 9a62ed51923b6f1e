// Where the CSV tables are looked for: the hook, ORVO_CSV, the probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "orvo.h"
#include "port/csv.h"
#include "port/csv_search.h"
#include "port/vesk.h"
#include "support/tiff_fixture.h"

namespace {

// Runs the test in a directory of its own with no ORVO_CSV and no hook,
// restoring all three afterwards.
class CsvPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *value = std::getenv("ORVO_CSV"))
            saved_env_ = value;
        unsetenv("ORVO_CSV");
        orvoSetCSVFilenameHook(nullptr);
        // The library's own tables (the source tree's, here) would be found
        // before the fixed places these tests probe.
        saved_own_ = orvo::port::OwnTableDirectories();
        orvo::port::SetOwnTableDirectories({});
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_cwd_ = cwd;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override
    {
        (void)chdir(saved_cwd_.c_str());
        if (saved_env_.empty())
            unsetenv("ORVO_CSV");
        else
            setenv("ORVO_CSV", saved_env_.c_str(), 1);
        orvoSetCSVFilenameHook(nullptr);
        orvo::port::SetOwnTableDirectories(saved_own_);
    }

    static bool Exists(const char *path)
    {
        struct stat st;
        return stat(path, &st) == 0;
    }
    void MakeRelativeProbe()
    {
        ASSERT_EQ(mkdir("csv", 0755), 0);
        FILE *fp = std::fopen("csv/pcs.csv", "w");
        ASSERT_NE(fp, nullptr);
        std::fputs("COORD_REF_SYS_CODE\n", fp);
        std::fclose(fp);
    }

    orvo_test::TempDir dir_;
    std::string saved_env_;
    std::string saved_cwd_;
    std::vector<std::string> saved_own_;
};

const char *HookPath(const char *basename)
{
    static std::string path;
    path = std::string("/hooked/") + basename;
    return path.c_str();
}

const char *NullHook(const char *) { return nullptr; }

} // namespace

TEST_F(CsvPath, EnvironmentDirectoryWinsOverTheProbes)
{
    MakeRelativeProbe();
    setenv("ORVO_CSV", "/data/epsg", 1);
    EXPECT_STREQ(orvoCSVFilename("gcs.csv"), "/data/epsg/gcs.csv");
}

TEST_F(CsvPath, ProbesThenFallback)
{
    if (Exists("/usr/local/share/epsg/csv/pcs.csv"))
        GTEST_SKIP() << "this machine has tables in /usr/local/share/epsg/csv";
    MakeRelativeProbe();
    EXPECT_STREQ(orvoCSVFilename("gcs.csv"), "csv/gcs.csv");

    // Nothing is remembered: without the probe file the next call falls on.
    ASSERT_EQ(std::remove("csv/pcs.csv"), 0);
    if (Exists("share/epsg_csv/pcs.csv") || Exists("/usr/share/epsg_csv/pcs.csv"))
        GTEST_SKIP() << "this machine has tables in a probed directory";
    EXPECT_STREQ(orvoCSVFilename("gcs.csv"), "/usr/local/share/epsg_csv/gcs.csv");
}

TEST_F(CsvPath, PathsTooLongForTheBufferAreRefused)
{
    // "%s/%s" with the base name must fit 511 bytes plus the terminator.
    const std::string base = "gcs.csv";
    std::string fits(511 - 1 - base.size(), 'd');
    setenv("ORVO_CSV", fits.c_str(), 1);
    EXPECT_EQ(std::string(orvoCSVFilename(base.c_str())), fits + "/" + base);

    // One byte more: refused, never cut (a cut path could name another
    // file).  The refused path opens nothing.
    MakeRelativeProbe();
    std::string too_long = fits + "d";
    setenv("ORVO_CSV", too_long.c_str(), 1);
    const char *refused = orvoCSVFilename(base.c_str());
    EXPECT_STREQ(refused, "");
    EXPECT_EQ(orvo::port::vesk_Open(refused, "rb", 0), nullptr);
    EXPECT_EQ(orvoCSVScanFile(refused, 0, "1", CSVMatchInteger), nullptr);
    EXPECT_STREQ(orvoCSVGetField(refused, "a", "1", CSVMatchInteger, "b"), "");

    // An overlong base name on the probed directories is refused too.
    unsetenv("ORVO_CSV");
    EXPECT_STREQ(orvoCSVFilename(std::string(600, 'b').c_str()), "");
}

TEST_F(CsvPath, HookReplacesTheWholeSearch)
{
    setenv("ORVO_CSV", "/data/epsg", 1);
    orvoSetCSVFilenameHook(&HookPath);
    EXPECT_STREQ(orvoCSVFilename("datum.csv"), "/hooked/datum.csv");
    // A hook that gives no path yields the empty path, never null.
    orvoSetCSVFilenameHook(&NullHook);
    EXPECT_STREQ(orvoCSVFilename("datum.csv"), "");
    orvoSetCSVFilenameHook(nullptr);
    EXPECT_STREQ(orvoCSVFilename("datum.csv"), "/data/epsg/datum.csv");
}

// The library's own tables come after ORVO_CSV and before the fixed
// places; a directory without pcs.csv is passed over.
TEST_F(CsvPath, OwnTablesComeBeforeTheFixedPlaces)
{
    MakeRelativeProbe();
    ASSERT_EQ(mkdir("own", 0755), 0);
    ASSERT_EQ(mkdir("own/tables", 0755), 0);
    FILE *fp = std::fopen("own/tables/pcs.csv", "w");
    ASSERT_NE(fp, nullptr);
    std::fclose(fp);
    orvo::port::SetOwnTableDirectories({dir_.file("empty"), dir_.file("own/tables")});
    EXPECT_EQ(std::string(orvoCSVFilename("gcs.csv")), dir_.file("own/tables/gcs.csv"));
    setenv("ORVO_CSV", "/data/epsg", 1);
    EXPECT_STREQ(orvoCSVFilename("gcs.csv"), "/data/epsg/gcs.csv");
    unsetenv("ORVO_CSV");

    // The whole list, in the order it is probed.
    std::vector<std::string> list;
    for (int i = 0; orvoCSVSearchDirectory(i) != nullptr; ++i)
        list.push_back(orvoCSVSearchDirectory(i));
    EXPECT_EQ(list, (std::vector<std::string>{dir_.file("empty"), dir_.file("own/tables"),
                                              "/usr/local/share/epsg/csv", "csv", "share/epsg_csv",
                                              "/usr/share/epsg_csv", "/usr/local/share/epsg_csv"}));
    EXPECT_EQ(orvoCSVSearchDirectory(-1), nullptr);
}

// A probe is passed over when its pcs.csv could not be opened as a table
// (here a directory), and is taken without a free file descriptor: a
// process that has used up its descriptors still finds its tables.
TEST_F(CsvPath, ProbesNeedATableButNoFileDescriptor)
{
    if (Exists("/usr/local/share/epsg/csv/pcs.csv"))
        GTEST_SKIP() << "this machine has tables in /usr/local/share/epsg/csv";
    ASSERT_EQ(mkdir("csv", 0755), 0);
    ASSERT_EQ(mkdir("csv/pcs.csv", 0755), 0);
    EXPECT_STRNE(orvoCSVFilename("gcs.csv"), "csv/gcs.csv");
    ASSERT_EQ(rmdir("csv/pcs.csv"), 0);
    ASSERT_EQ(rmdir("csv"), 0);

    MakeRelativeProbe();
    const pid_t child = fork();
    if (child == 0) {
        const struct rlimit none = {0, 0};
        const bool found = setrlimit(RLIMIT_NOFILE, &none) == 0 && open("/", O_RDONLY) < 0 &&
                           std::strcmp(orvoCSVFilename("gcs.csv"), "csv/gcs.csv") == 0;
        _exit(found ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Inside one definition call the directory is probed once and kept for
// every table path of the call; after the call the next path is probed
// afresh, so tables that appear in an earlier directory are found.
TEST_F(CsvPath, ProbedDirectoryIsKeptOnlyWithinOneCall)
{
    MakeRelativeProbe();
    ASSERT_EQ(mkdir("first", 0755), 0);
    orvo::port::SetOwnTableDirectories({dir_.file("first")});
    {
        const orvo::port::CSVCallScope call;
        EXPECT_STREQ(orvoCSVFilename("gcs.csv"), "csv/gcs.csv");
        FILE *fp = std::fopen("first/pcs.csv", "w");
        ASSERT_NE(fp, nullptr);
        std::fclose(fp);
        EXPECT_STREQ(orvoCSVFilename("datum.csv"), "csv/datum.csv");
    }
    EXPECT_EQ(std::string(orvoCSVFilename("gcs.csv")), dir_.file("first/gcs.csv"));

    // A definition call leaves nothing behind either.
    ASSERT_EQ(std::remove("first/pcs.csv"), 0);
    ORVO *gt = ORVONewX(nullptr, 0);
    ASSERT_NE(gt, nullptr);
    ORVODefn defn;
    ORVOGetDefn(gt, &defn);
    ORVOFree(gt);
    EXPECT_STREQ(orvoCSVFilename("gcs.csv"), "csv/gcs.csv");
}

// Built in this tree, the library finds the tables of its source tree.
TEST(CsvOwnTables, TheSourceTreeTablesAreInTheList)
{
    const std::vector<std::string> own = orvo::port::OwnTableDirectories();
    EXPECT_NE(std::find(own.begin(), own.end(), std::string(ORVO_SOURCE_DIR "/data/epsg_csv")),
              own.end());
    // The installed prefix's directory is named after the project.
    ASSERT_FALSE(own.empty());
    EXPECT_NE(own.front().find("share/orvo/epsg_csv"), std::string::npos) << own.front();
}

// The tables directory beside the library file is the lexically normal
// form of the two joined, for the plain paths worked out without
// std::filesystem as for any other.
TEST(CsvOwnTables, TablesBesideTheLibraryAreTheNormalJoin)
{
    const char *const libraries[] = {"/usr/lib/x86_64-linux-gnu/liborvo.so.1",
                                     "/opt/orvo/lib/liborvo.so.1",
                                     "/liborvo.so.1",
                                     "/a/b/c/liborvo.so",
                                     "/a/./b/liborvo.so",
                                     "/a/../b/liborvo.so",
                                     "//a/b/liborvo.so",
                                     "/a/b//liborvo.so",
                                     "lib/liborvo.so.1",
                                     "./liborvo.so.1",
                                     "../x/liborvo.so.1"};
    const char *const relatives[] = {"../share/orvo/epsg_csv",
                                     "../../share/orvo/epsg_csv",
                                     "../../../../../share/epsg",
                                     "share/orvo/epsg_csv",
                                     "./share/epsg",
                                     "../share/../epsg",
                                     "..",
                                     "../"};
    for (const char *library : libraries) {
        for (const char *relative : relatives) {
            const std::filesystem::path want =
                std::filesystem::absolute(std::filesystem::path(library).parent_path() / relative);
            EXPECT_EQ(orvo::port::TablesDirectoryBeside(library, relative),
                      want.lexically_normal().string())
                << library << " + " << relative;
        }
    }
    EXPECT_EQ(orvo::port::TablesDirectoryBeside("liborvo.so.1", "../share"), "");
}
