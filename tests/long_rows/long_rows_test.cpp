// Rows and texts of a few hundred thousand fields split completely and in
// order.  Splitting used to take time quadratic in the number of fields
// (every field appended by recounting and resizing the list): such a row
// took about forty seconds.  This program runs under a time limit of its
// own (see tests/cmake/long_rows.cmake) that a quadratic split exceeds
// many times over; the speed itself is measured in bench/csv_bench.
#include <gtest/gtest.h>

#include <string>

#include "orvo.h"
#include "support/tiff_fixture.h"

namespace {

constexpr int kFields = 400000;

// "v0,v1,...": kFields fields, field i reading "v<i>".
std::string Row(char delimiter)
{
    std::string row;
    row.reserve(kFields * 7);
    for (int i = 0; i < kFields; ++i) {
        if (i > 0)
            row += delimiter;
        row += 'v';
        row += std::to_string(i);
    }
    return row;
}

void ExpectFields(char **list, int offset)
{
    ASSERT_EQ(orvoCSLCount(list), kFields + offset);
    for (int i = 0; i < kFields; ++i)
        ASSERT_EQ(std::string(list[i + offset]), "v" + std::to_string(i)) << "field " << i;
}

} // namespace

TEST(LongRows, ATableRowOfFourHundredThousandFields)
{
    orvo_test::TempDir dir;
    const std::string path = dir.file("wide.csv");
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    const std::string text = "code," + Row(',') + "\n1," + Row(',') + "\n";
    std::fwrite(text.data(), 1, text.size(), fp);
    std::fclose(fp);

    ExpectFields(orvoCSVScanFile(path.c_str(), 0, "1", CSVMatchInteger), 1);
    EXPECT_EQ(orvoCSVGetFileFieldId(path.c_str(), "v399999"), kFields);
    EXPECT_STREQ(orvoCSVGetField(path.c_str(), "code", "1", CSVMatchInteger, "v123456"), "v123456");
    orvoCSVDeaccess(nullptr);

    // The same row read record by record from the file.
    fp = std::fopen(path.c_str(), "rb");
    char **header = orvoCSVReadParseLine(fp);
    ExpectFields(header, 1);
    orvoCSLDestroy(header);
    std::fclose(fp);
    orvoCPLReadLine(nullptr);
}

TEST(LongRows, ATextOfFourHundredThousandTokens)
{
    const std::string text = Row(' ');
    char **tokens = orvoCSLTokenizeString(text.c_str());
    ExpectFields(tokens, 0);
    orvoCSLDestroy(tokens);
    tokens = orvoCSLTokenizeStringComplex(Row(',').c_str(), ",", 0, 1);
    ExpectFields(tokens, 0);
    orvoCSLDestroy(tokens);
}
