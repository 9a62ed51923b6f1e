// The host I/O layer: bounded formatting and the locale-independent
// number scan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "port/vesk.h"
#include "support/comma_locale.h"
#include "support/tiff_fixture.h"

TEST(PortVesk, ScanDoubleIgnoresACommaDecimalLocale)
{
    orvo_test::TempDir dir;
    orvo_test::NumericLocaleGuard guard;
    if (!orvo_test::UseCommaLocale(dir.path()))
        GTEST_SKIP() << "no locale with a comma decimal separator is installed and none "
                        "could be built with localedef (package 'locales')";

    // The C library's own conversion now stops at the point ...
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);
    // ... while the host scan still reads the whole number.
    double value = 0;
    EXPECT_NE(orvo::port::vesk_ScanDouble("1.5", ",", &value), 0);
    EXPECT_EQ(value, 1.5);
    EXPECT_NE(orvo::port::vesk_ScanDouble("-2.25e3,7", ",", &value), 0);
    EXPECT_EQ(value, -2250.0);
}

TEST(PortVesk, ScanDoubleNeedsANumberAtTheStart)
{
    struct Case {
        const char *text;
        int ok;
        double value;
    } const cases[] = {
        {"  42", 1, 42.0}, {"0.125xyz", 1, 0.125}, {"+7.", 1, 7.0},
        {"", 0, -1.0},     {"abc", 0, -1.0},       {",5", 0, -1.0},
    };
    for (const Case &c : cases) {
        double value = -1.0;
        EXPECT_EQ(orvo::port::vesk_ScanDouble(c.text, ",", &value) != 0, c.ok != 0) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(orvo::port::vesk_ScanDouble(nullptr, ",", nullptr), 0);
}

TEST(PortVesk, SprintfCutsAtTheBufferSize)
{
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    orvo::port::vesk_Sprintf(buf, 5, "%s-%d", "abcdef", 12);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(buf[5], '#'); // nothing written past the given size
    orvo::port::vesk_Sprintf(buf, sizeof buf, "%d", 7);
    EXPECT_STREQ(buf, "7");
}
