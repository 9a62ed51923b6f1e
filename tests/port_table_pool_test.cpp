// The table pool: tables kept across the definition calls' releases and
// checked against their files, the pool's bound, the host's release, file
// names that are no regular file, and the per-thread texts and records.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "orvo.h"
#include "port/csv_internal.h"
#include "port/csv_watch.h"
#include "port/port_internal.h"
#include "support/csv_snapshot.h"
#include "support/csv_tables_fixture.h"
#include "support/tiff_fixture.h"

namespace {

using orvo::port::CSVCachedTable;
using orvo::port::TableSnapshot;
using orvo_test::Snapshot;

std::string Field(const std::string &path, const char *key)
{
    return orvoCSVGetField(path.c_str(), "code", key, CSVMatchInteger, "name");
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::fclose(fp);
}

// Sets a file's modification time well into the past, so that the pool
// trusts its snapshot (a file changed less than two seconds before it is
// read is read again on every check).
void Age(const std::string &path, int seconds_ago = 60)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds_ago;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The number of files the process has open.
int OpenFiles()
{
    int count = 0;
    if (DIR *fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr)
            ++count;
        closedir(fds);
    }
    return count;
}

const char kPcs[] = "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,UOM_CODE,COORD_OP_CODE,"
                    "SOURCE_GEOGCRS_CODE,DEPRECATED\n";

// A handle whose keys name the projected system 2000, and the projection
// its definition gives.
orvo_test::HandlePtr HandleOfSystem2000()
{
    orvo_test::HandlePtr gt = orvo_test::NewKeyHandle();
    ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    ORVOKeySet(gt.get(), ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 2000);
    return gt;
}

short ProjectionOf(ORVO *gt)
{
    ORVODefn defn;
    ORVOGetDefn(gt, &defn);
    return defn.ProjectionCode;
}

class TablePool : public ::testing::Test {
protected:
    // The watch from the first check on, as a long-running process has it.
    void SetUp() override
    {
        orvoCSVDeaccess(nullptr);
        orvo::port::CSVWatchAfterStatusChecks(0);
    }
    void TearDown() override
    {
        orvo::port::CSVSetPoolBound(0);
        orvo::port::CSVWatchAfterStatusChecks(orvo::port::kStatusChecksBeforeWatch);
        orvoCSVDeaccess(nullptr);
    }
    std::string Table(const std::string &name, const std::string &rows)
    {
        std::string path = dir_.file(name);
        WriteFile(path, "code,name\n" + rows);
        Age(path);
        return path;
    }

    orvo_test::TempDir dir_;
};

} // namespace

TEST_F(TablePool, AReleasedTableIsKeptWhileItsFileIsUnchanged)
{
    const std::string path = Table("t.csv", "1,one\n2,two\n");
    EXPECT_EQ(Field(path, "1"), "one");
    const TableSnapshot *first = Snapshot(path);
    ASSERT_NE(first, nullptr);
    const std::uint64_t serial = first->Serial;

    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(orvo::port::ReadLineBufferSize(), 0); // given back as a release does
    EXPECT_EQ(orvo::port::CSVPoolTables(), 1u);
    EXPECT_GT(orvo::port::CSVPoolBytes(), 0u);
    EXPECT_EQ(Field(path, "2"), "two");
    EXPECT_EQ(Snapshot(path)->Serial, serial); // not read again
}

// Between two calls a table may change in every way a file can; the
// second call sees each.  Without a release the table stays as it was
// read, as a cached table always did.
TEST_F(TablePool, ChangesBetweenCallsAreSeenByTheNextCall)
{
    const std::string path = Table("t.csv", "1,one\n");
    struct Change {
        const char *what;
        std::function<void()> apply;
        std::string want; // the field of key 1 afterwards
    };
    const Change changes[] = {
        {"rewritten in place, same size",
         [&] {
             WriteFile(path, "code,name\n1,uno\n");
             Age(path);
         },
         "uno"},
        {"rewritten in place, longer",
         [&] {
             WriteFile(path, "code,name\n1,eins\n");
             Age(path);
         },
         "eins"},
        // Not aged: a table changed just before it is read is read again.
        {"rewritten just now, same size", [&] { WriteFile(path, "code,name\n1,unu\n"); }, "unu"},
        {"rewritten just now again", [&] { WriteFile(path, "code,name\n1,ein\n"); }, "ein"},
        {"replaced by rename",
         [&] {
             const std::string next = dir_.file("next.csv");
             WriteFile(next, "code,name\n1,yksi\n");
             Age(next);
             ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
         },
         "yksi"},
        {"deleted", [&] { ASSERT_EQ(std::remove(path.c_str()), 0); }, ""},
        {"created again",
         [&] {
             WriteFile(path, "code,name\n1,jeden\n");
             Age(path);
         },
         "jeden"},
        {"replaced by a FIFO",
         [&] {
             ASSERT_EQ(std::remove(path.c_str()), 0);
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         ""},
    };
    // With the watch on the directory (where this machine allows one);
    // then twice without: with the directory aged after each change, so
    // that its time stamp answers for the table's name and the open table
    // file for its content; then with a directory changed just now, where
    // each check looks at the file by its path.
    struct WatchBack {
        ~WatchBack() { orvo::port::CSVAllowWatch(true); }
    } watch_back;
    for (int way = 0; way < 3; ++way) {
        const bool watched = way == 0;
        const bool aged_directory = way != 2;
        orvo::port::CSVAllowWatch(watched);
        orvoCSVDeaccess(nullptr);
        SCOPED_TRACE(watched          ? "the watch answers"
                     : aged_directory ? "directory answers"
                                      : "file checked by path");
        std::remove(path.c_str()); // the FIFO the changes leave
        WriteFile(path, "code,name\n1,one\n");
        Age(path);
        if (aged_directory)
            Age(dir_.path());
        orvo::port::CSVReleaseAfterCall();
        EXPECT_EQ(Field(path, "1"), "one");
        EXPECT_EQ(Snapshot(path)->DirectoryAnswers, aged_directory);
        if (watched && !Snapshot(path)->Watched)
            continue; // no watch on this machine's temporary directory
        EXPECT_EQ(Snapshot(path)->Watched, watched);
        for (const Change &change : changes) {
            SCOPED_TRACE(change.what);
            change.apply();
            if (aged_directory)
                Age(dir_.path());
            orvo::port::CSVReleaseAfterCall();
            EXPECT_EQ(Field(path, "1"), change.want);
        }
    }

    // With no release in between, the table is used as it was read.
    std::remove(path.c_str());
    WriteFile(path, "code,name\n1,first\n");
    Age(path);
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "first");
    WriteFile(path, "code,name\n1,second\n");
    Age(path);
    EXPECT_EQ(Field(path, "1"), "first");
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "second");
}

// The watch sees a change made between two calls by another thread, by
// another process and to a directory above the table's; a child process
// that reads tables with the watch it inherited takes no event from its
// parent.  No file is aged: the watch does not go by time stamps.
TEST_F(TablePool, TheWatchSeesChangesFromOtherThreadsAndProcesses)
{
    ASSERT_EQ(mkdir(dir_.file("tables").c_str(), 0700), 0);
    const std::string path = dir_.file("tables/t.csv");
    WriteFile(path, "code,name\n1,one\n");
    EXPECT_EQ(Field(path, "1"), "one");
    if (!Snapshot(path)->Watched)
        GTEST_SKIP() << "no watch on this machine's temporary directory";
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "one");
    const std::uint64_t serial = Snapshot(path)->Serial;
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "one");
    EXPECT_EQ(Snapshot(path)->Serial, serial); // unchanged: not read again

    std::thread([&] { WriteFile(path, "code,name\n1,two\n"); }).join();
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "two");

    // The child reads the table (through the watch it inherited), changes
    // it, and reads it again, which would take the change's event from the
    // parent if the two shared the watch.
    const pid_t child = fork();
    if (child == 0) {
        orvo::port::CSVReleaseAfterCall();
        bool ok = Field(path, "1") == "two";
        WriteFile(path, "code,name\n1,three\n");
        orvo::port::CSVReleaseAfterCall();
        ok = ok && Field(path, "1") == "three";
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "three");

    // The directory itself replaced: renamed away, and another made in its
    // place.
    ASSERT_EQ(std::rename(dir_.file("tables").c_str(), dir_.file("old").c_str()), 0);
    ASSERT_EQ(mkdir(dir_.file("tables").c_str(), 0700), 0);
    WriteFile(path, "code,name\n1,four\n");
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "four");
    orvo::port::CSVReleaseAfterCall();
    ASSERT_EQ(std::remove(path.c_str()), 0);
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "");
    std::remove(dir_.file("old/t.csv").c_str());
    rmdir(dir_.file("old").c_str());
    rmdir(dir_.file("tables").c_str());
}

// A process starts its watch only after some checks by status (a watch
// makes its exit wait for the kernel): until then no table is watched;
// from the check that reaches the number on, the tables are read anew and
// watched, and changes are seen all along.
TEST_F(TablePool, TheWatchStartsAfterTheChecksByStatus)
{
    ASSERT_EQ(mkdir(dir_.file("tables").c_str(), 0700), 0);
    const std::string path = dir_.file("tables/t.csv");
    WriteFile(path, "code,name\n1,one\n");
    Age(path); // old enough for its time stamps to answer for it
    orvo::port::CSVWatchAfterStatusChecks(3);
    orvoCSVDeaccess(nullptr);
    EXPECT_EQ(Field(path, "1"), "one");
    EXPECT_FALSE(Snapshot(path)->Watched);
    const std::uint64_t first = Snapshot(path)->Serial;
    for (int check = 1; check <= 2; ++check) {
        orvo::port::CSVReleaseAfterCall();
        EXPECT_EQ(Field(path, "1"), "one");
        EXPECT_FALSE(Snapshot(path)->Watched) << "check " << check;
        EXPECT_EQ(Snapshot(path)->Serial, first) << "check " << check;
    }
    WriteFile(path, "code,name\n1,two\n"); // seen by status
    Age(path);
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "two"); // the third check: read anew
    if (!Snapshot(path)->Watched)
        GTEST_SKIP() << "no watch on this machine's temporary directory";
    const std::uint64_t serial = Snapshot(path)->Serial;
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "two");
    EXPECT_EQ(Snapshot(path)->Serial, serial); // the watch answers: not read again
    WriteFile(path, "code,name\n1,three\n");
    Age(path);
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "three");
    std::remove(path.c_str());
    rmdir(dir_.file("tables").c_str());
}

// A missing table (as the override tables are) is remembered, and checked
// again after a release like a present one: however it comes to be there
// (written, renamed into its directory, or as the target of a link that
// pointed nowhere), the next call after a release finds it.  The
// directory is aged first, so that its own time stamp may answer for the
// absent tables in it.
TEST_F(TablePool, AMissingTableIsRememberedAndSeenWhenItAppears)
{
    struct Arrival {
        const char *how;
        std::function<void(const std::string &path)> bring;
    };
    const Arrival arrivals[] = {
        {"written", [&](const std::string &path) { WriteFile(path, "code,name\n1,override\n"); }},
        {"renamed into the directory",
         [&](const std::string &path) {
             orvo_test::TempDir elsewhere;
             const std::string from = elsewhere.file("t.csv");
             WriteFile(from, "code,name\n1,override\n");
             ASSERT_EQ(std::rename(from.c_str(), path.c_str()), 0);
         }},
    };
    for (const Arrival &arrival : arrivals) {
        SCOPED_TRACE(arrival.how);
        orvo_test::TempDir dir;
        const std::string path = dir.file("pcs.override.csv");
        Age(dir.path());
        EXPECT_EQ(orvoCSVScanFile(path.c_str(), 0, "1", CSVMatchInteger), nullptr);
        ASSERT_NE(Snapshot(path), nullptr);
        EXPECT_FALSE(Snapshot(path)->Present);
        EXPECT_TRUE(Snapshot(path)->DirectoryAnswers);
        const std::uint64_t serial = Snapshot(path)->Serial;
        orvo::port::CSVReleaseAfterCall();
        EXPECT_EQ(orvoCSVGetFileFieldId(path.c_str(), "code"), -1);
        EXPECT_EQ(Snapshot(path)->Serial, serial);

        arrival.bring(path);
        Age(path);
        EXPECT_EQ(Field(path, "1"), ""); // no release yet
        orvo::port::CSVReleaseAfterCall();
        EXPECT_EQ(Field(path, "1"), "override");
        orvoCSVDeaccess(nullptr);
    }

    // A link to nowhere: its directory does not change when the target
    // appears, so the table itself is checked.
    orvo_test::TempDir dir, target_dir;
    const std::string path = dir.file("gcs.override.csv");
    const std::string target = target_dir.file("real.csv");
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    Age(dir.path());
    EXPECT_EQ(Field(path, "1"), "");
    EXPECT_FALSE(Snapshot(path)->DirectoryAnswers);
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "");
    WriteFile(target, "code,name\n1,linked\n");
    Age(target);
    EXPECT_EQ(Field(path, "1"), "");
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(path, "1"), "linked");
}

// The definition calls end with the release: through them, an override
// table that appears, and an EPSG table that changes, are seen by the next
// call.
TEST(TablePoolDefinition, TheDefinitionCallsSeeChangedTables)
{
    orvo_test::CsvTables tables;
    tables.Write("pcs.csv", std::string(kPcs) + "2000,A,9001,19942,4600,0\n");
    Age(tables.Path("pcs.csv"));
    orvo_test::HandlePtr gt = HandleOfSystem2000();
    auto projection = [&] { return ProjectionOf(gt.get()); };
    EXPECT_EQ(projection(), 19942);
    tables.Write("pcs.csv", std::string(kPcs) + "2000,A,9001,19943,4600,0\n");
    Age(tables.Path("pcs.csv"));
    EXPECT_EQ(projection(), 19943);
    tables.Write("pcs.override.csv", std::string(kPcs) + "2000,B,9001,19944,4600,0\n");
    Age(tables.Path("pcs.override.csv"));
    EXPECT_EQ(projection(), 19944);
    ASSERT_EQ(std::remove(tables.Path("pcs.override.csv").c_str()), 0);
    EXPECT_EQ(projection(), 19943);
}

// Within a table batch the definition calls share one version of the
// tables: a change is seen by the first call after the outermost end, and
// the host's release still frees the tables inside a batch.
TEST(TablePoolDefinition, ABatchSharesOneVersionOfTheTables)
{
    orvo_test::CsvTables tables;
    auto write = [&](int projection) {
        tables.Write("pcs.csv",
                     std::string(kPcs) + "2000,A,9001," + std::to_string(projection) + ",4600,0\n");
        Age(tables.Path("pcs.csv"));
    };
    write(19942);
    orvo_test::HandlePtr gt = HandleOfSystem2000();
    auto projection = [&] { return ProjectionOf(gt.get()); };
    ORVOEndCSVBatch(); // an end without a begin does nothing
    ORVOBeginCSVBatch();
    EXPECT_EQ(projection(), 19942);
    write(19943);
    EXPECT_EQ(projection(), 19942);
    ORVOBeginCSVBatch(); // nested: the outermost end counts
    ORVOEndCSVBatch();
    EXPECT_EQ(projection(), 19942);
    EXPECT_EQ(orvo::port::ReadLineBufferSize(), 0); // the release still gives it back
    ORVOEndCSVBatch();
    EXPECT_EQ(projection(), 19943);

    ORVOBeginCSVBatch();
    EXPECT_EQ(projection(), 19943);
    write(19944);
    orvoCSVDeaccess(nullptr);
    EXPECT_EQ(projection(), 19944);
    ORVOEndCSVBatch();
    ORVODeaccessCSV();
}

// A table released before a batch begins is still checked at its first
// use inside the batch, even after the batch's own releases.
TEST_F(TablePool, ACheckDueBeforeABatchIsStillMade)
{
    const std::string a = Table("a.csv", "1,a\n");
    const std::string b = Table("b.csv", "1,b\n");
    EXPECT_EQ(Field(a, "1"), "a");
    EXPECT_EQ(Field(b, "1"), "b");
    orvo::port::CSVReleaseAfterCall();
    WriteFile(b, "code,name\n1,BB\n");
    Age(b);
    ORVOBeginCSVBatch();
    EXPECT_EQ(Field(a, "1"), "a");
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(Field(b, "1"), "BB");
    ORVOEndCSVBatch();
}

TEST_F(TablePool, TheHostsReleaseFreesEverything)
{
    const std::string a = Table("a.csv", "1,a\n");
    const std::string b = Table("b.csv", "1,b\n");
    Age(dir_.path());                         // the pool keeps these files open to check them
    orvo::port::CSVWatchTablePath(a.c_str()); // the watch's own descriptor is open
    const int files_before = OpenFiles();
    EXPECT_EQ(Field(a, "1"), "a");
    EXPECT_EQ(Field(b, "1"), "b");
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(orvo::port::CSVPoolTables(), 2u);
    EXPECT_EQ(OpenFiles(), files_before + 2);

    ORVODeaccessCSV();
    EXPECT_EQ(orvo::port::CSVPoolTables(), 0u);
    EXPECT_EQ(orvo::port::CSVPoolBytes(), 0u);
    EXPECT_EQ(OpenFiles(), files_before); // the tables' files are closed
    EXPECT_EQ(CSVCachedTable(a.c_str()), nullptr);
    EXPECT_EQ(CSVCachedTable(b.c_str()), nullptr);

    // One table by its path: the others stay.
    EXPECT_EQ(Field(a, "1"), "a");
    EXPECT_EQ(Field(b, "1"), "b");
    orvoCSVDeaccess(a.c_str());
    EXPECT_EQ(orvo::port::CSVPoolTables(), 1u);
    EXPECT_EQ(CSVCachedTable(a.c_str()), nullptr);
    EXPECT_NE(CSVCachedTable(b.c_str()), nullptr);
}

// The files the pool keeps open to check its tables are few, however many
// tables there are; the others are checked by their path, just as well.
TEST_F(TablePool, FewTableFilesAreKeptOpen)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 60; ++i)
        paths.push_back(Table("t" + std::to_string(i) + ".csv", "1,v" + std::to_string(i) + "\n"));
    Age(dir_.path());
    orvo::port::CSVWatchTablePath(paths[0].c_str()); // the watch's own descriptor is open
    const int files_before = OpenFiles();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(Field(paths[i], "1"), "v" + std::to_string(i));
        orvo::port::CSVReleaseAfterCall();
    }
    EXPECT_LE(OpenFiles(), files_before + 32);
    WriteFile(paths[59], "code,name\n1,changed\n");
    Age(paths[59]);
    WriteFile(paths[0], "code,name\n1,changed too\n");
    Age(paths[0]);
    EXPECT_EQ(Field(paths[59], "1"), "changed");
    EXPECT_EQ(Field(paths[0], "1"), "changed too");
    orvoCSVDeaccess(nullptr);
    EXPECT_EQ(OpenFiles(), files_before);
}

// The pool never keeps more than its bound: the least recently used
// tables go first, and a table larger than the whole bound is used by
// the call that reads it and given back by its release.
TEST_F(TablePool, ThePoolKeepsToItsBound)
{
    std::string rows;
    for (int code = 1; code <= 400; ++code)
        rows += std::to_string(code) + ",row " + std::to_string(code) + "\n";
    const std::string tables[] = {Table("t1.csv", rows), Table("t2.csv", rows),
                                  Table("t3.csv", rows), Table("t4.csv", rows)};
    EXPECT_EQ(Field(tables[0], "7"), "row 7");
    const std::size_t one = orvo::port::CSVPoolBytes();
    ASSERT_GT(one, rows.size());
    orvoCSVDeaccess(nullptr);

    // Room for two tables and a half.
    orvo::port::CSVSetPoolBound(one * 5 / 2);
    for (int round = 0; round < 3; ++round) {
        for (const std::string &path : tables) {
            ASSERT_EQ(Field(path, "399"), "row 399");
            EXPECT_LE(orvo::port::CSVPoolBytes(), one * 5 / 2);
            orvo::port::CSVReleaseAfterCall();
        }
    }
    EXPECT_EQ(orvo::port::CSVPoolTables(), 2u);
    // The two used last are the ones kept.
    EXPECT_NE(CSVCachedTable(tables[3].c_str()), nullptr);
    EXPECT_NE(CSVCachedTable(tables[2].c_str()), nullptr);
    EXPECT_EQ(CSVCachedTable(tables[0].c_str()), nullptr);

    orvo::port::CSVSetPoolBound(one / 2);
    orvoCSVDeaccess(nullptr);
    EXPECT_EQ(Field(tables[0], "12"), "row 12");
    EXPECT_EQ(Field(tables[0], "13"), "row 13");
    EXPECT_EQ(orvo::port::CSVPoolBytes(), 0u);
    orvo::port::CSVReleaseAfterCall();
    EXPECT_EQ(CSVCachedTable(tables[0].c_str()), nullptr);
}

// A file named like a table that is no regular file counts as absent, and
// nothing waits on it: a FIFO as the table of ORVO_CSV, and a FIFO at the
// relative probe csv/pcs.csv.  Each lookup runs in a child process that
// must end on its own.
TEST(TablePoolFiles, AFifoNamedLikeATableIsAbsentAndNeverWaitedOn)
{
    orvo_test::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pcs.csv").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("csv").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.file("csv/pcs.csv").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("dir.csv").c_str(), 0700), 0);

    auto in_child = [&](const std::function<bool()> &lookup) {
        pid_t child = fork();
        if (child == 0)
            _exit(lookup() ? 0 : 1);
        int status = 0;
        for (int waited = 0; waited < 200; ++waited) {
            if (waitpid(child, &status, WNOHANG) == child)
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            usleep(50000);
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the lookup waited on a FIFO";
        return false;
    };
    EXPECT_TRUE(in_child([&] {
        setenv("ORVO_CSV", dir.path().c_str(), 1);
        return ORVOGetPCSInfo(26915, nullptr, nullptr, nullptr, nullptr) == 0 &&
               orvoCSVGetFileFieldId(dir.file("dir.csv").c_str(), "code") == -1;
    }));
    EXPECT_TRUE(in_child([&] {
        unsetenv("ORVO_CSV");
        if (chdir(dir.path().c_str()) != 0)
            return false;
        // The probe passes over the FIFO to the directories after it.
        return std::strcmp(orvoCSVFilename("gcs.csv"), "csv/gcs.csv") != 0 &&
               orvoCSVScanFile("csv/pcs.csv", 0, "1", CSVMatchInteger) == nullptr;
    }));
}

// The texts the library owns are per thread: a thread's name, angle text,
// path, last error and table record stay as its own calls left them while
// another thread makes the same calls.
TEST(TablePoolThreads, EachThreadKeepsItsOwnTexts)
{
    orvo_test::TempDir dir;
    const std::string path = dir.file("t.csv");
    WriteFile(path, "code,name\n1,one\n2,two\n");
    setenv("ORVO_CSV", "/first", 1);
    orvoCPLErrorReset();

    const char *name = ORVOKeyName(5001);
    const char *dms = ORVODecToDMS(10.5, "Lat", 1);
    const char *csv_path = orvoCSVFilename("a.csv");
    const char *field = orvoCSVGetField(path.c_str(), "code", "1", CSVMatchInteger, "name");
    orvoCPLSetErrorHandler([](int, int, const char *) {});
    orvoCPLError(ErrClassFailure, 41, "first thread");

    std::thread other([&] {
        setenv("ORVO_CSV", "/second", 1);
        EXPECT_STREQ(ORVOKeyName(6002), "Unknown-6002");
        EXPECT_STREQ(ORVODecToDMS(-20.25, "Long", 0), " 20d15'  0\"W");
        EXPECT_STREQ(orvoCSVFilename("b.csv"), "/second/b.csv");
        EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "2", CSVMatchInteger, "name"), "two");
        EXPECT_EQ(orvoCPLGetLastErrorNo(), 0);
        orvoCPLError(ErrClassFailure, 42, "second thread");
        EXPECT_STREQ(orvoCPLGetLastErrorMsg(), "second thread");
        orvoCSVDeaccess(nullptr);
    });
    other.join();
    orvoCPLSetErrorHandler(nullptr);
    unsetenv("ORVO_CSV");

    EXPECT_STREQ(name, "Unknown-5001");
    EXPECT_STREQ(dms, " 10d30' 0.0\"N");
    EXPECT_STREQ(csv_path, "/first/a.csv");
    EXPECT_STREQ(field, "one"); // the other thread's release took the pool's copy only
    EXPECT_EQ(orvoCPLGetLastErrorNo(), 41);
    EXPECT_STREQ(orvoCPLGetLastErrorMsg(), "first thread");
    orvoCSVDeaccess(nullptr);
}

// A handle's key index comes back to the next handle with every entry of
// the earlier keys cleared.
TEST(CheapHandles, AKeyIndexComesBackCleared)
{
    for (int round = 0; round < 6; ++round) {
        orvo_test::HandlePtr gt = orvo_test::NewKeyHandle();
        ASSERT_NE(gt, nullptr);
        int set = 0;
        for (int key = 0; key < 65536; ++key)
            set += gt->KeyIndex[key] != 0;
        ASSERT_EQ(set, 0) << "round " << round;
        ASSERT_EQ(ORVOKeySet(gt.get(), 1024 + round, TYPE_SHORT, 1, 7), 1);
        ASSERT_EQ(ORVOKeySet(gt.get(), 65535 - round, TYPE_SHORT, 1, 8), 1);
        ASSERT_EQ(ORVOKeySet(gt.get(), 4096 * round, TYPE_SHORT, 1, 9), 1);
        ASSERT_EQ(ORVOKeySet(gt.get(), 4096 * round, TYPE_SHORT, -1), 1);
    }
}
