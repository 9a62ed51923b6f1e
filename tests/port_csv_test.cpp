// CSV tables: syntax, loading and its line index, the cache, the binary
// search, file mode after a short read, and malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "orvo.h"
#include "port/csv_internal.h"
#include "port/port_internal.h"
#include "port/vesk.h"
#include "port/vesk_seam.h"
#include "support/csv_snapshot.h"
#include "support/tiff_fixture.h"

namespace {

using orvo::port::CSVCachedTable;
using orvo::port::TableSnapshot;
using orvo_test::IndexedSnapshot;
using orvo_test::Snapshot;

std::vector<std::string> ToVector(char **list)
{
    std::vector<std::string> out;
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i)
        out.emplace_back(list[i]);
    return out;
}

struct Report {
    int eclass = 0;
    int errnum = 0;
    std::string msg;
    int calls = 0;
};
Report g_report;

void RecordReport(int eclass, int errnum, const char *msg)
{
    g_report = {eclass, errnum, msg, g_report.calls + 1};
}

// The automatic choice of line scanner back when a test that forced one
// ends.
struct RestoreScanner {
    RestoreScanner() = default;
    RestoreScanner(const RestoreScanner &) = delete;
    RestoreScanner &operator=(const RestoreScanner &) = delete;
    ~RestoreScanner() { orvo::port::CSVForceLineScanner(orvo::port::LineScanner::Best); }
};

// Reads one byte less than asked, as when the file shrank after its
// length was taken.
std::size_t ShortRead(FILE *fp, void *buf, std::size_t count)
{
    return count == 0 ? 0 : std::fread(buf, 1, count - 1, fp);
}

class CsvTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvoCSVDeaccess(nullptr);
        g_report = Report{};
        orvoCPLSetErrorHandler(&RecordReport);
    }
    void TearDown() override
    {
        orvo::port::SetReadSeqOverride(nullptr);
        orvoCSVDeaccess(nullptr);
        orvoCPLSetErrorHandler(nullptr);
    }

    std::string Write(const std::string &name, const std::string &bytes)
    {
        std::string path = dir_.file(name);
        FILE *fp = std::fopen(path.c_str(), "wb");
        EXPECT_NE(fp, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), fp);
        std::fclose(fp);
        return path;
    }

    orvo_test::TempDir dir_;
};

} // namespace

TEST(CsvSyntax, SplittingRecords)
{
    struct Case {
        const char *text;
        std::vector<std::string> fields;
    } const cases[] = {
        {"1,\"a,b\",", {"1", "a,b", ""}},
        {"\"\"\"x\"\"\"", {"\"x\""}},
        {"ab\"c,d\"e,f", {"abc,de", "f"}}, // quotes open anywhere
        {"a\"\"b", {"ab"}},                // an empty quoted part
        {",", {"", ""}},
        {"", {}},
        {"a,,b", {"a", "", "b"}},
        {"\"two\nlines\",x", {"two\nlines", "x"}},
        {"\"never closed,", {"never closed,", ""}}, // unbalanced: no overrun
        {"\"", {""}},
    };
    // Both splitters: into a list of its own, and into one reused block
    // (grown from too small, then reused for a shorter record).
    void *block = nullptr;
    std::size_t bytes = 0;
    for (const Case &c : cases) {
        char **list = orvo::port::CSVSplitFields(c.text);
        ASSERT_NE(list, nullptr) << c.text;
        EXPECT_EQ(ToVector(list), c.fields) << c.text;
        orvoCSLDestroy(list);
        EXPECT_EQ(ToVector(orvo::port::CSVSplitRecordInto(c.text, &block, &bytes)), c.fields)
            << c.text;
    }
    _ORVOFree(block);
    std::string longfield(5000, 'w');
    const std::string quoted = "\"" + longfield + "\",1";
    char **list = orvo::port::CSVSplitFields(quoted.c_str());
    EXPECT_EQ(ToVector(list), (std::vector<std::string>{longfield, "1"}));
    orvoCSLDestroy(list);
    block = nullptr;
    bytes = 0;
    EXPECT_EQ(ToVector(orvo::port::CSVSplitRecordInto(quoted.c_str(), &block, &bytes)),
              (std::vector<std::string>{longfield, "1"}));
    EXPECT_EQ(ToVector(orvo::port::CSVSplitRecordInto("a,b", &block, &bytes)),
              (std::vector<std::string>{"a", "b"}));
    _ORVOFree(block);
}

// Loading indexes all lines in one sweep; it must find exactly the lines
// (and leave exactly the text) that ending one line after another gives,
// stopping after as many lines as there are line feeds.
TEST(CsvSyntax, LineIndexAgreesWithLineByLineWalk)
{
    using orvo::port::LineScanner;
    const LineScanner kScanners[] = {LineScanner::Best, LineScanner::Portable, LineScanner::Avx2};
    const char alphabet[] = {'a', '1', ',', ' ', '"', '"', '\\', '\r', '\n', '\n', '\0'};
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::size_t size = random() % (round < 2000 ? 200 : 1500);
        std::string text(size, ' ');
        for (char &c : text)
            c = alphabet[random() % sizeof alphabet];

        std::vector<char> walked(text.begin(), text.end());
        walked.push_back('\0');
        std::vector<std::size_t> want;
        std::size_t bound = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        char *end = walked.data() + size;
        for (char *line = orvo::port::CSVNextLine(walked.data(), end);
             line != nullptr && want.size() < bound; line = orvo::port::CSVNextLine(line, end))
            want.push_back(static_cast<std::size_t>(line - walked.data()));

        for (LineScanner scanner : kScanners) {
            if (!orvo::port::CSVLineScannerAvailable(scanner))
                continue;
            SCOPED_TRACE("scanner " + std::to_string(static_cast<int>(scanner)) + ", round " +
                         std::to_string(round));
            std::vector<char> swept(text.begin(), text.end());
            swept.push_back('\0');
            orvo::port::LineIndex index =
                orvo::port::CSVIndexLinesUsing(scanner, swept.data(), size);
            std::vector<std::size_t> got;
            for (int i = 0; i < index.Count; ++i)
                got.push_back(static_cast<std::size_t>(index.Starts[i] - swept.data()));

            ASSERT_EQ(got, want);
            // Every line kept reads the same; bytes after the last may differ.
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_STREQ(swept.data() + got[i], walked.data() + got[i]);
            ASSERT_STREQ(swept.data(), walked.data()); // the header
            ASSERT_EQ(index.Starts == nullptr, index.Count == 0);
            _ORVOFree(index.Starts);
            _ORVOFree(index.FirstFieldValues);
        }
    }
}

TEST(CsvSyntax, KeyCriteria)
{
    struct Case {
        const char *field;
        const char *value;
        int criterion;
        bool match;
    } const cases[] = {
        {"Abc", "Abc", CSVMatchExact, true},
        {"Abc", "abc", CSVMatchExact, false},
        {"Abc", "aBC", CSVMatchCaseless, true},
        {"Abc", "abd", CSVMatchCaseless, false},
        {" 0042", "42", CSVMatchInteger, true},
        {"42abc", "+42", CSVMatchInteger, true},
        {"abc", "0", CSVMatchInteger, true},
        {"-7", "7", CSVMatchInteger, false},
        {"99999999999", "99999999999", CSVMatchInteger, true},
        {"1", "1", 3, false},
        {"1", "1", -1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orvo::port::CSVKeyMatches(c.field, c.value, c.criterion), c.match)
            << c.field << " / " << c.value << " / " << c.criterion;
}

namespace {

// When the quick search may read a text, spelled out line by line: its
// lines are the stretches between line feeds (no line feed inside quotes
// that count, none after a backslash; no CR but before an LF), every data
// line but empty ones has a key the quick search reads, shorter than the
// longest line it reads, and the keys never decrease.
long QuickStartByLines(const std::string &text)
{
    if (text.empty() || text[0] == '\n' || text[0] == '\r')
        return -1;
    bool inside = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return -1;
        if (text[i] == '"' && (i == 0 || text[i - 1] != '\\'))
            inside = !inside;
        if (text[i] == '\n' && inside)
            return -1;
    }
    if (inside)
        return -1;
    const std::size_t header_end = text.find('\n');
    const std::size_t data = header_end == std::string::npos ? text.size() : header_end + 1;
    const char *end = text.c_str() + text.size();
    long long previous = LLONG_MIN;
    for (std::size_t start = data; start < text.size();) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string::npos)
            stop = text.size();
        if (stop - start >= orvo::port::kQuickLineBytes)
            return -1;
        if (text[start] != '\n' && text[start] != '\r') {
            int key = 0;
            if (!orvo::port::CSVLineKey(text.c_str() + start, end, &key) || key < previous)
                return -1;
            previous = key;
        }
        start = stop + 1;
    }
    return static_cast<long>(data);
}

// A first field for a key: mostly plain digits, sometimes a spelling the
// quick search reads otherwise (leading zeros, a sign, quotes, blanks,
// eight digits or more), or no key at all.
std::string QuickKeySpelling(int value, std::mt19937 &random)
{
    const std::string digits = std::to_string(value);
    switch (random() % 24) {
    case 0: return "0" + digits;
    case 1: return "\"" + digits + "\"";
    case 2: return " " + digits;
    case 3: return "+" + digits;
    case 4: return digits + "x";
    case 5: return "";
    case 6: return "\"" + digits + "\n\"";
    case 7: return digits + "\r";
    default: return digits;
    }
}

} // namespace

// The one walk that decides whether the quick search may read a table
// gives, with every scanner, what the rule spelled out line by line gives,
// on tables whose lines fall anywhere in the walk's blocks.
TEST(CsvSyntax, QuickSearchCheckAgreesWithTheRuleLineByLine)
{
    using orvo::port::LineScanner;
    const RestoreScanner restore;
    struct Case {
        const char *text;
        long start;
    } const cases[] = {
        {"code,name\n1,a\n2,b\n", 10},
        {"code\n9,a\n10,b\n99,c\n100,d\n9999999,e\n10000000,f\n2147483647,g\n", 5},
        {"code\n13,a\n012,b\n", -1},       // 12 after 13
        {"code\n11,a\n012,b\n", 5},        // 12 after 11
        {"code\n5,a\n-3,b\n", -1},         // a negative key after a positive one
        {"code\n-3,a\n0,b\n5,c\n", 5},     // and before
        {"code\n4,a\n\"5\",b\n6,c\n", 5},  // a quoted key between plain ones
        {"code\n20000000,a\n3,b\n", -1},   // eight digits above every shorter key
        {"code\r\n1,a\r\n\r\n2,b\r\n", 6}, // CR LF line ends and an empty line
        {"code\n1,a\r2,b\n", -1},          // a CR alone
        {"code\n1,\"a\nb\"\n2,c\n", -1},   // a line feed inside quotes
        {"code\n1,\\\"a\n2,\"b\"\n", 5},   // a quote after a backslash counts for nothing
        {"\"co\nde\"\n1,a\n", -1},         // the header's quotes count too
        {"code,name", 9},                  // a header alone
        {"\ncode\n1,a\n", -1},             // no header
        {"code\n1", 5},                    // no line end after the last line
    };
    const LineScanner kScanners[] = {LineScanner::Portable, LineScanner::Avx2};
    for (LineScanner scanner : kScanners) {
        if (!orvo::port::CSVForceLineScanner(scanner))
            continue;
        SCOPED_TRACE("scanner " + std::to_string(static_cast<int>(scanner)));
        for (const Case &c : cases) {
            const std::string text = c.text;
            EXPECT_EQ(QuickStartByLines(text), c.start) << text;
            EXPECT_EQ(orvo::port::CSVQuickDataStart(text.c_str(), text.size()), c.start) << text;
        }
        // The longest line the quick search reads, and one byte more, as
        // the header (which may be longer), a data line and the last line.
        const std::string longest(orvo::port::kQuickLineBytes - 3, 'x');
        for (const std::string &text :
             {"code" + longest + "yy\n1,a\n", "code\n1," + longest + "\n2,b\n",
              "code\n1," + longest + "y\n2,b\n", "code\n1," + longest,
              "code\n1," + longest + "y"}) {
            EXPECT_EQ(orvo::port::CSVQuickDataStart(text.c_str(), text.size()),
                      QuickStartByLines(text))
                << text.size();
        }

        std::mt19937 random(4127);
        for (int round = 0; round < 2000; ++round) {
            std::string text = "code,name";
            text.append(random() % 70, 'h');
            text += random() % 2 ? "\n" : "\r\n";
            std::vector<int> values(1 + random() % 40);
            for (int &value : values)
                value = static_cast<int>(random() % (round % 3 == 0 ? 30 : 20000000));
            if (random() % 4 != 0)
                std::sort(values.begin(), values.end());
            for (int value : values) {
                text += QuickKeySpelling(value, random) + ",";
                text.append(random() % 90, 'v');
                text += random() % 8 == 0 ? "\r\n" : "\n";
            }
            if (random() % 3 == 0)
                text.pop_back();
            SCOPED_TRACE(text);
            ASSERT_EQ(orvo::port::CSVQuickDataStart(text.c_str(), text.size()),
                      QuickStartByLines(text));
        }
    }
}

TEST_F(CsvTable, LoadsOnceAndAnswersByName)
{
    std::string path = Write("units.csv", "CODE,Name,\"Fac,tor\"\r\n"
                                          "\r\n"
                                          "9001,metre,1\r\n"
                                          "\n\n"
                                          "9002,foot,\"0.3048\"\r\n"
                                          "9003,\"US \"\"survey\"\" foot\",0.3048006\n");

    EXPECT_EQ(orvoCSVGetFileFieldId(path.c_str(), "name"), 1);
    EXPECT_EQ(orvoCSVGetFileFieldId(path.c_str(), "fac,tor"), 2);
    EXPECT_EQ(orvoCSVGetFileFieldId(path.c_str(), "missing"), -1);
    const TableSnapshot *table = Snapshot(path);
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->RawText, nullptr); // the whole file is read on first use

    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "9002", CSVMatchInteger, "FAC,TOR"),
                 "0.3048");
    EXPECT_EQ(Snapshot(path), table); // read once
    EXPECT_EQ(CSVCachedTable(path.c_str())->File, nullptr);
    EXPECT_GE(table->QuickDataStart, 0);            // looked up without an index
    EXPECT_EQ(IndexedSnapshot(path)->LineCount, 3); // empty lines are skipped
    EXPECT_NE(table->FirstFieldValues, nullptr);
    EXPECT_STREQ(
        orvoCSVGetField(path.c_str(), "NAME", "us \"SURVEY\" foot", CSVMatchCaseless, "Fac,tor"),
        "0.3048006");
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "Name", "US \"survey\" foot", CSVMatchExact, "code"),
                 "9003");
    char **record = orvoCSVScanFileByName(path.c_str(), "Name", "metre", CSVMatchExact);
    EXPECT_EQ(ToVector(record), (std::vector<std::string>{"9001", "metre", "1"}));
    EXPECT_EQ(g_report.calls, 0);
}

TEST_F(CsvTable, AbsentThingsGiveEmptyNullOrMinusOne)
{
    std::string path = Write("t.csv", "code,name\n1,one\n2\n");
    std::string nowhere = dir_.file("nowhere.csv");
    const char *kEmpty[][4] = {
        {path.c_str(), "code", "3", "name"},    // no such key
        {path.c_str(), "nope", "1", "name"},    // no such key field
        {path.c_str(), "code", "1", "nope"},    // no such target field
        {path.c_str(), "code", "2", "name"},    // record too short
        {nowhere.c_str(), "code", "1", "name"}, // file cannot be opened
    };
    for (auto &c : kEmpty) {
        const char *field = orvoCSVGetField(c[0], c[1], c[2], CSVMatchInteger, c[3]);
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(field, "") << c[1] << " " << c[2] << " " << c[3];
    }
    EXPECT_EQ(orvoCSVScanFile(path.c_str(), -1, "1", CSVMatchInteger), nullptr);
    EXPECT_EQ(orvoCSVScanFile(path.c_str(), 5, "1", CSVMatchInteger), nullptr);
    EXPECT_EQ(orvoCSVScanFile(nowhere.c_str(), 0, "1", CSVMatchInteger), nullptr);
    EXPECT_EQ(orvoCSVScanFile(nullptr, 0, "1", CSVMatchInteger), nullptr);
    EXPECT_EQ(orvoCSVScanFileByName(path.c_str(), "nope", "1", CSVMatchInteger), nullptr);
    EXPECT_EQ(orvoCSVGetFileFieldId(nowhere.c_str(), "code"), -1);
    // The absence is remembered (and checked again after a release), and
    // nothing is reported.
    ASSERT_NE(Snapshot(nowhere), nullptr);
    EXPECT_FALSE(Snapshot(nowhere)->Present);
    EXPECT_EQ(g_report.calls, 0);
}

TEST_F(CsvTable, SecondFieldOfTheSameRecordIsServedFromTheCache)
{
    std::string path = Write("pm.csv", "code,name,lon\n8901,Greenwich,0\n8903,Paris,2.33\n");
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "8903", CSVMatchInteger, "name"), "Paris");
    orvo::port::ThreadTable *table = CSVCachedTable(path.c_str());
    ASSERT_NE(table, nullptr);
    // Spoil the loaded line: a new scan would now read another value.
    char *line = std::strstr(table->Snapshot->RawText, "8903,");
    ASSERT_NE(line, nullptr);
    std::memset(line + std::strlen(line) - 5, '9', 4);
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "8903", CSVMatchInteger, "lon"), "2.33");
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "8901", CSVMatchInteger, "name"),
                 "Greenwich");
}

TEST_F(CsvTable, PathsDifferingInCaseShareOneTable)
{
    std::string path = Write("gcs.csv", "code,name\n4326,WGS 84\n");
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "4326", CSVMatchInteger, "name"), "WGS 84");
    std::string upper = dir_.path() + "/GCS.CSV"; // no such file on disk
    EXPECT_STREQ(orvoCSVGetField(upper.c_str(), "code", "4326", CSVMatchInteger, "name"), "WGS 84");
    EXPECT_EQ(CSVCachedTable(upper.c_str()), CSVCachedTable(path.c_str()));

    // Releasing by either spelling releases it, and the line buffer with it.
    orvoCSVDeaccess(upper.c_str());
    EXPECT_EQ(CSVCachedTable(path.c_str()), nullptr);
    EXPECT_EQ(orvo::port::ReadLineBufferSize(), 0);
}

TEST_F(CsvTable, BinarySearchOnlyOnANeverDecreasingFirstColumn)
{
    // An ascending column with gaps: every key is found, absent ones not.
    std::string rows = "code,value\n";
    for (int code = 10; code < 3010; code += 3)
        rows += std::to_string(code) + ",v" + std::to_string(code) + "\n";
    std::string ascending = Write("asc.csv", rows);
    for (int code = 10; code < 3010; code += 3)
        ASSERT_STREQ(orvoCSVGetField(ascending.c_str(), "code", std::to_string(code).c_str(),
                                     CSVMatchInteger, "value"),
                     ("v" + std::to_string(code)).c_str());
    for (const char *absent : {"9", "11", "3011", "-5", "x"})
        EXPECT_EQ(orvoCSVScanFile(ascending.c_str(), 0, absent, CSVMatchInteger), nullptr)
            << absent;
    EXPECT_NE(IndexedSnapshot(ascending)->FirstFieldValues, nullptr);

    // Equal neighbours still count as ascending; the search finds the
    // first of them, as a line-by-line scan does, with and without the
    // index.
    std::string repeated = Write("rep.csv", "code,v\n1,a\n1,b\n1,c\n1,d\n1,e\n");
    char **record = orvoCSVScanFile(repeated.c_str(), 0, "1", CSVMatchInteger);
    EXPECT_EQ(ToVector(record), (std::vector<std::string>{"1", "a"}));
    ASSERT_NE(IndexedSnapshot(repeated), nullptr);
    record = orvoCSVScanFile(repeated.c_str(), 0, "1", CSVMatchInteger);
    EXPECT_EQ(ToVector(record), (std::vector<std::string>{"1", "a"}));
    // A text comparison on the same column scans line by line.
    record = orvoCSVScanFile(repeated.c_str(), 1, "a", CSVMatchExact);
    EXPECT_EQ(ToVector(record), (std::vector<std::string>{"1", "a"}));

    // A quoted first column is indexed by its field values, not by the raw
    // line (which reads as 0 everywhere).
    std::string quoted = Write("quoted.csv", "code,v\n\"10\",a\n\"2\"0,b\n\" 30\",c\n");
    EXPECT_STREQ(orvoCSVGetField(quoted.c_str(), "code", "20", CSVMatchInteger, "v"), "b");
    EXPECT_STREQ(orvoCSVGetField(quoted.c_str(), "code", "30", CSVMatchInteger, "v"), "c");
    EXPECT_EQ(orvoCSVScanFile(quoted.c_str(), 0, "0", CSVMatchInteger), nullptr);
    EXPECT_NE(IndexedSnapshot(quoted)->FirstFieldValues, nullptr);

    // 1, 3, 2: no index, yet the line of 2 is found by scanning.
    std::string unordered = Write("unord.csv", "code,v\n1,a\n3,b\n2,c\n");
    EXPECT_STREQ(orvoCSVGetField(unordered.c_str(), "code", "2", CSVMatchInteger, "v"), "c");
    EXPECT_EQ(IndexedSnapshot(unordered)->FirstFieldValues, nullptr);
}

TEST_F(CsvTable, QuotedLineBreaksKeptWhenLoadedDroppedInFileMode)
{
    const std::string text = "code,name,x\n1,\"two\nlines\",z\n2,plain,y\n";
    std::string loaded = Write("loaded.csv", text);
    EXPECT_STREQ(orvoCSVGetField(loaded.c_str(), "code", "1", CSVMatchInteger, "name"),
                 "two\nlines");
    EXPECT_STREQ(orvoCSVGetField(loaded.c_str(), "code", "2", CSVMatchInteger, "x"), "y");
    EXPECT_EQ(IndexedSnapshot(loaded)->LineCount, 2);

    FILE *fp = orvo::port::vesk_Open(loaded.c_str(), "rb", 0);
    EXPECT_EQ(orvoCSVGetFieldId(fp, "NAME"), 1);
    char **record = orvoCSVScanLines(fp, 2, "y", CSVMatchExact);
    EXPECT_EQ(ToVector(record), (std::vector<std::string>{"2", "plain", "y"}));
    orvoCSLDestroy(record);
    EXPECT_EQ(orvoCSVScanLines(fp, 0, "1", CSVMatchInteger), nullptr); // at the end
    EXPECT_EQ(orvoCSVGetFieldId(fp, "x"), 2);                          // rewinds
    record = orvoCSVReadParseLine(fp);
    EXPECT_EQ(ToVector(record), (std::vector<std::string>{"1", "twolines", "z"}));
    orvoCSLDestroy(record);
    orvo::port::vesk_Close(fp, 0);
    EXPECT_EQ(orvoCSVReadParseLine(nullptr), nullptr);
    EXPECT_EQ(orvoCSVScanLines(nullptr, 0, "1", CSVMatchInteger), nullptr);
    EXPECT_EQ(orvoCSVGetFieldId(nullptr, "x"), -1);
}

TEST_F(CsvTable, ShortReadReportsAndFallsBackToFileMode)
{
    std::string path = Write("short.csv", "code,name\n1,\"a\nb\"\n2,two\n");
    orvo::port::SetReadSeqOverride(&ShortRead);
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "2", CSVMatchInteger, "name"), "two");
    EXPECT_EQ(g_report.calls, 1);
    EXPECT_EQ(g_report.eclass, ErrClassFailure);
    EXPECT_EQ(g_report.errnum, ErrNoFileIO);
    EXPECT_EQ(g_report.msg, "Read of file " + path + " failed.");
    orvo::port::ThreadTable *table = CSVCachedTable(path.c_str());
    EXPECT_EQ(table->Snapshot->RawText, nullptr);
    EXPECT_NE(table->File, nullptr);
    // File mode joins the quoted line break away.
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "1", CSVMatchInteger, "name"), "ab");
    EXPECT_EQ(g_report.calls, 2); // every scan tries the load again

    orvo::port::SetReadSeqOverride(nullptr);
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "2", CSVMatchInteger, "name"), "two");
    EXPECT_EQ(CSVCachedTable(path.c_str()), table);
    EXPECT_NE(table->Snapshot->RawText, nullptr);
    EXPECT_EQ(table->File, nullptr);
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "1", CSVMatchInteger, "name"), "a\nb");
    EXPECT_EQ(g_report.calls, 2);
}

TEST_F(CsvTable, MalformedFilesAreReadWithinTheirText)
{
    struct Case {
        const char *name;
        std::string bytes;
        const char *key;
        const char *want; // field "b" of the record whose "a" is key
        int lines;
    };
    const std::string big(2 << 20, 'm');
    const Case cases[] = {
        {"empty", "", "1", "", 0},
        {"header only", "a,b\n", "1", "", 0},
        {"no line end", "a,b", "1", "", 0},
        {"last line unterminated", "a,b\n1,x", "1", "x", 1},
        // An unbalanced quote swallows the rest of the text into one line.
        {"unbalanced quote", "a,b\n1,\"x\n2,y\n", "1", "x\n2,y\n", 1},
        {"unbalanced at end", "a,b\n1,x\n2,\"", "2", "", 2},
        // A NUL byte ends its line's text; the lines after it still count.
        {"NUL byte", std::string("a,b\n1,x\0yz\n2,w\n", 15), "2", "w", 2},
        {"megabyte line", "a,b\n1," + big + "\n2,s\n", "1", big.c_str(), 2},
        {"megabyte header", "a," + big + "\n1,q\n", "1", "", 1},
        {"only line ends", "\r\n\n\r\n", "1", "", 0},
        {"CR only", "a,b\r1,x\r2,y\r", "1", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Write("bad.csv", c.bytes);
        const char *field = orvoCSVGetField(path.c_str(), "a", c.key, CSVMatchInteger, "b");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(std::string(field), c.want);
        const TableSnapshot *table = IndexedSnapshot(path);
        if (table != nullptr && table->RawText != nullptr) {
            EXPECT_EQ(table->LineCount, c.lines);
        }

        // The same file read record by record from disk ends as well.
        orvoCSVDeaccess(path.c_str());
        FILE *fp = orvo::port::vesk_Open(path.c_str(), "rb", 0);
        int records = 0;
        while (char **record = orvoCSVReadParseLine(fp)) {
            orvoCSLDestroy(record);
            ASSERT_LT(++records, 100);
        }
        orvo::port::vesk_Close(fp, 0);
        orvoCSVDeaccess(nullptr);
        orvoCPLReadLine(nullptr);
    }
    EXPECT_EQ(g_report.calls, 0);
}

TEST_F(CsvTable, DeaccessOfEverything)
{
    // On an empty cache nothing at all happens, the line buffer included.
    std::string lines = Write("lines.txt", "x\ny\n");
    FILE *fp = orvo::port::vesk_Open(lines.c_str(), "rb", 0);
    EXPECT_STREQ(orvoCPLReadLine(fp), "x");
    orvoCSVDeaccess(nullptr);
    EXPECT_GT(orvo::port::ReadLineBufferSize(), 0);
    EXPECT_STREQ(orvoCPLReadLine(fp), "y");
    orvo::port::vesk_Close(fp, 0);

    std::string a = Write("a.csv", "k,v\n1,a\n");
    std::string b = Write("b.csv", "k,v\n1,b\n");
    EXPECT_STREQ(orvoCSVGetField(a.c_str(), "k", "1", CSVMatchInteger, "v"), "a");
    EXPECT_STREQ(orvoCSVGetField(b.c_str(), "k", "1", CSVMatchInteger, "v"), "b");
    orvoCSVDeaccess(nullptr);
    EXPECT_EQ(CSVCachedTable(a.c_str()), nullptr);
    EXPECT_EQ(CSVCachedTable(b.c_str()), nullptr);
    EXPECT_EQ(orvo::port::ReadLineBufferSize(), 0);
    // A table released reloads from disk, so a changed file is seen.
    Write("a.csv", "k,v\n1,changed\n");
    EXPECT_STREQ(orvoCSVGetField(a.c_str(), "k", "1", CSVMatchInteger, "v"), "changed");
}

namespace {

// One generated table: the file text and, per data line in file order,
// the integer value its first field reads as.
struct GeneratedTable {
    std::string text;
    std::vector<int> values;
};

// A first field that reads as value under the integer criterion, in one
// of the spellings key columns come in (or that trip a fast path up).
std::string SpellFirstField(int value, std::mt19937 &random)
{
    const std::string digits =
        std::to_string(value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value));
    const std::string sign = value < 0 ? "-" : random() % 4 == 0 ? "+" : "";
    switch (random() % 14) {
    case 0: // zero-padded to a run of 8 to 12 digits
        return sign + std::string(8 + random() % 5 - std::min<std::size_t>(digits.size(), 8), '0') +
               digits;
    case 1: return std::string(1 + random() % 3, random() % 2 ? ' ' : '\t') + sign + digits;
    case 2: return (value < 0 ? "-" : "+") + digits;
    case 3: { // trailing text the number stops at
        const char *tails[] = {"abc", " x", ".5", "e3", "\"\"z", "-1"};
        return sign + digits + tails[random() % 6];
    }
    case 4: return "\"" + sign + digits + "\"";
    case 5: return "\" " + sign + digits + "\"";
    case 6: { // the quotes cover only the first characters, or only the last
        const std::string number = sign + digits;
        const std::size_t cut = 1 + random() % number.size();
        if (random() % 2)
            return "\"" + number.substr(0, cut) + "\"" + number.substr(cut);
        return number.substr(0, cut) + "\"" + number.substr(cut) + "\"";
    }
    case 7: return "\"" + sign + digits + "\"\"x\"";
    case 8: // a quoted line break before the number is a blank
        return std::string("\"") + (random() % 2 ? "\n" : "\r\n") + sign + digits + "\"";
    case 9:
        if (value == 0) {
            const char *zeros[] = {"", "abc", "-0", "+x", "\"\"", " ", "0x1F"};
            return zeros[random() % 7];
        }
        return sign + digits;
    default: return sign + digits;
    }
}

int RandomValue(std::mt19937 &random, int spread)
{
    switch (spread) {
    case 0: return static_cast<int>(random() % 12);       // many repeats
    case 1: return static_cast<int>(random() % 20000000); // 8-digit values
    case 2: return static_cast<int>(random() % 2147483647u);
    default: return static_cast<int>(random() % 4000) - 2000;
    }
}

// Ascending (repeats allowed), ascending with one descent, or in any order;
// CR LF or LF line ends, empty lines, quoted later fields with commas and
// line breaks, and sometimes no line end after the last line.
GeneratedTable MakeTable(std::mt19937 &random, std::size_t rows)
{
    const int spread = static_cast<int>(random() % 4);
    GeneratedTable table;
    for (std::size_t i = 0; i < rows; ++i)
        table.values.push_back(RandomValue(random, spread));
    const int order = static_cast<int>(random() % 3);
    if (order < 2)
        std::sort(table.values.begin(), table.values.end());
    if (order == 1 && rows > 1) {
        std::size_t at = 1 + random() % (rows - 1);
        if (table.values[at - 1] > INT_MIN)
            table.values[at] = table.values[at - 1] - 1 - static_cast<int>(random() % 3);
    }

    const bool crlf = random() % 2 == 0;
    auto line_end = [&] { return crlf || random() % 8 == 0 ? std::string("\r\n") : "\n"; };
    table.text = "code,row,note" + line_end();
    for (std::size_t i = 0; i < rows; ++i) {
        if (random() % 10 == 0)
            table.text += line_end();
        table.text += SpellFirstField(table.values[i], random) + ",r" + std::to_string(i);
        switch (random() % 4) {
        case 0: table.text += ",\"a,\nb\""; break;
        case 1: table.text += ",\"say \"\"" + std::to_string(i) + "\"\"\""; break;
        default: break;
        }
        if (i + 1 < rows || random() % 4 != 0)
            table.text += line_end();
    }
    return table;
}

// The first line of the key in ascending values, or -1.
int HalvingLine(const std::vector<int> &values, int key)
{
    const auto first = std::lower_bound(values.begin(), values.end(), key);
    return first != values.end() && *first == key ? static_cast<int>(first - values.begin()) : -1;
}

} // namespace

// Integer lookups on the first column, through the public scan, against
// values known by construction: every scanner the loader can use must give
// the first fields' values and the ascending decision that make each
// lookup return what the halving (ascending column) or the line-by-line
// scan (any other column) finds.
TEST_F(CsvTable, FirstColumnIntegerLookupsMatchANaiveSearch)
{
    using orvo::port::LineScanner;
    const RestoreScanner restore;
    const LineScanner kScanners[] = {LineScanner::Best, LineScanner::Portable, LineScanner::Avx2};
    std::mt19937 random(77031);
    const std::string path = dir_.file("keys.csv");
    int quick_tables = 0; // looked up by the quick search before the index
    for (LineScanner scanner : kScanners) {
        if (!orvo::port::CSVForceLineScanner(scanner))
            continue;
        for (int round = 0; round < 120; ++round) {
            // Now and then a table longer than the index's first block.
            const std::size_t rows = round % 20 == 19 ? 1100 + random() % 1000 : 1 + random() % 90;
            const GeneratedTable table = MakeTable(random, rows);
            Write("keys.csv", table.text);
            SCOPED_TRACE("scanner " + std::to_string(static_cast<int>(scanner)) + ", round " +
                         std::to_string(round) + ", table:\n" + table.text.substr(0, 2000));

            const bool ascending = std::is_sorted(table.values.begin(), table.values.end());
            std::vector<int> keys(table.values);
            if (keys.size() > 80) { // long tables: a sample of their keys
                std::shuffle(keys.begin(), keys.end(), random);
                keys.resize(80);
            }
            for (int k = 0; k < 12; ++k)
                keys.push_back(RandomValue(random, static_cast<int>(random() % 4)));
            keys.push_back(table.values.front() - 1);
            keys.push_back(table.values.back() + 1);

            for (int key : keys) {
                int want = -1;
                if (ascending) {
                    want = HalvingLine(table.values, key);
                } else {
                    auto first = std::find(table.values.begin(), table.values.end(), key);
                    if (first != table.values.end())
                        want = static_cast<int>(first - table.values.begin());
                }
                const std::string key_text = random() % 4 == 0 && key >= 0
                                                 ? " +0" + std::to_string(key)
                                                 : std::to_string(key);
                char **record = orvoCSVScanFile(path.c_str(), 0, key_text.c_str(), CSVMatchInteger);
                if (want < 0) {
                    ASSERT_EQ(record, nullptr) << "key " << key_text;
                    continue;
                }
                ASSERT_NE(record, nullptr) << "key " << key_text;
                ASSERT_GE(orvoCSLCount(record), 2) << "key " << key_text;
                EXPECT_EQ(std::atoi(record[0]), key) << "key " << key_text;
                ASSERT_STREQ(record[1], ("r" + std::to_string(want)).c_str()) << "key " << key_text;
            }
            quick_tables += Snapshot(path)->QuickDataStart >= 0;
            const TableSnapshot *loaded = IndexedSnapshot(path);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->LineCount, static_cast<int>(rows));
            EXPECT_EQ(loaded->FirstFieldValues != nullptr, ascending);
            orvoCSVDeaccess(path.c_str());
        }
    }
    EXPECT_GT(quick_tables, 0);
}
