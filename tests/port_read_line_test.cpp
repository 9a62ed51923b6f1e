// Reading lines of any length through the shared line buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "orvo.h"
#include "port/port_internal.h"
#include "port/vesk.h"
#include "support/tiff_fixture.h"

namespace {

// Writes bytes to a file and reads every line of it back.
std::vector<std::string> ReadAllLines(const orvo_test::TempDir &dir, const std::string &bytes,
                                      std::vector<int> *sizes = nullptr)
{
    std::string path = dir.file("lines.txt");
    FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);

    std::vector<std::string> lines;
    FILE *fp = orvo::port::vesk_Open(path.c_str(), "rb", 0);
    while (const char *line = orvoCPLReadLine(fp)) {
        lines.emplace_back(line);
        if (sizes != nullptr)
            sizes->push_back(orvo::port::ReadLineBufferSize());
    }
    orvo::port::vesk_Close(fp, 0);
    return lines;
}

} // namespace

TEST(PortReadLine, LineEndsAreRemoved)
{
    orvo_test::TempDir dir;
    EXPECT_EQ(ReadAllLines(dir, "a\r\nb\n\nc\r\r\nlast"),
              (std::vector<std::string>{"a", "b", "", "c\r", "last"}));
    EXPECT_EQ(ReadAllLines(dir, ""), std::vector<std::string>{});
    // The end of the file released the buffer.
    EXPECT_EQ(orvo::port::ReadLineBufferSize(), 0);
}

TEST(PortReadLine, LongLinesGrowTheSharedBuffer)
{
    orvo_test::TempDir dir;
    std::string l300(300, 'x');
    std::vector<int> sizes;
    EXPECT_EQ(ReadAllLines(dir, "short\n" + l300 + "\nshort\n", &sizes),
              (std::vector<std::string>{"short", l300, "short"}));
    EXPECT_EQ(sizes, (std::vector<int>{128, 384, 384}));

    // A line of megabytes without any line end comes back whole.
    std::string huge(3 << 20, 'y');
    std::vector<std::string> lines = ReadAllLines(dir, huge);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], huge);

    // A line end that falls exactly where the buffer is full is still cut.
    std::string l127(127, 'z');
    EXPECT_EQ(ReadAllLines(dir, l127 + "\n" + l127), (std::vector<std::string>{l127, l127}));
}

TEST(PortReadLine, NullFileReleasesTheBuffer)
{
    orvo_test::TempDir dir;
    std::string path = dir.file("two.txt");
    FILE *out = std::fopen(path.c_str(), "wb");
    std::fputs("one\ntwo\n", out);
    std::fclose(out);
    FILE *fp = orvo::port::vesk_Open(path.c_str(), "rb", 0);
    EXPECT_STREQ(orvoCPLReadLine(fp), "one");
    EXPECT_GT(orvo::port::ReadLineBufferSize(), 0);
    EXPECT_EQ(orvoCPLReadLine(nullptr), nullptr);
    EXPECT_EQ(orvo::port::ReadLineBufferSize(), 0);
    EXPECT_STREQ(orvoCPLReadLine(fp), "two"); // reading starts afresh
    orvo::port::vesk_Close(fp, 0);
    orvoCPLReadLine(nullptr);
}
