// Integer lookups on the first column of a table must find the records a
// line-by-line scan would, and only records that hold the key column.
// (Found by fuzzing: the ascending-column index was built from the raw
// line, where a quoted number reads as 0 and a line that starts with a NUL
// byte reads as 0 without having any field.)
#include <gtest/gtest.h>

#include <string>

#include "orvo.h"
#include "support/csv_tables_fixture.h"

namespace {

TEST(RegressionCsvFirstColumn, IntegerLookupOnQuotedFirstColumn)
{
    orvo_test::CsvTables tables;
    tables.Write("quoted.csv", "CODE,NAME\n\"1\",one\n\"2\",two\n\"3\",three\n");
    const std::string path = tables.Path("quoted.csv");

    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "CODE", "2", CSVMatchInteger, "NAME"), "two");
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "CODE", "3", CSVMatchInteger, "NAME"), "three");
    // No record has the key 0: none may be returned for it.
    EXPECT_EQ(orvoCSVScanFile(path.c_str(), 0, "0", CSVMatchInteger), nullptr);
}

TEST(RegressionCsvFirstColumn, QuotedKeyBeforeAnUnquotedOne)
{
    // The raw lines read 0 and 9, which looks ascending.
    orvo_test::CsvTables tables;
    tables.Write("lead.csv", "CODE,NAME\n\"8\",eight\n9,nine\n");
    const std::string path = tables.Path("lead.csv");
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "CODE", "8", CSVMatchInteger, "NAME"), "eight");
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "CODE", "9", CSVMatchInteger, "NAME"), "nine");
}

TEST(RegressionCsvFirstColumn, LineStartingWithNulIsNoRecordForKeyZero)
{
    orvo_test::CsvTables tables;
    const std::string text("CODE,NAME\n\0junk\n1,one\n2,two\n", 28);
    tables.Write("nul.csv", text);
    const std::string path = tables.Path("nul.csv");
    char **record = orvoCSVScanFile(path.c_str(), 0, "0", CSVMatchInteger);
    EXPECT_TRUE(record == nullptr || orvoCSLCount(record) > 0) << "a record without its key column";
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "CODE", "2", CSVMatchInteger, "NAME"), "two");
}

} // namespace
