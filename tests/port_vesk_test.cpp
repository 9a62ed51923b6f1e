// The host I/O layer: bounded formatting and the locale-independent
// number scan.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "port/fixed_text.h"
#include "port/vesk.h"
#include "support/tiff_fixture.h"

namespace {

// Puts LC_NUMERIC back to "C" however the test ends.
struct NumericLocaleGuard {
    ~NumericLocaleGuard() { std::setlocale(LC_NUMERIC, "C"); }
};

bool CommaLocaleActive() { return std::string(std::localeconv()->decimal_point) == ","; }

// Activates some locale whose decimal separator is a comma: an installed
// one, or one compiled from the system's locale sources into dir.
bool UseCommaLocale(const std::string &dir)
{
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr && CommaLocaleActive())
            return true;

    struct stat st;
    if (stat("/usr/share/i18n/locales/de_DE", &st) != 0)
        return false;
    std::string out = dir + "/de_DE.UTF-8";
    std::string cmd = "localedef -c -i de_DE -f UTF-8 '" + out + "' >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
    if (stat(out.c_str(), &st) != 0)
        return false;
    setenv("LOCPATH", dir.c_str(), 1);
    bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr && CommaLocaleActive();
    unsetenv("LOCPATH");
    return ok;
}

} // namespace

TEST(PortVesk, ScanDoubleIgnoresACommaDecimalLocale)
{
    orvo_test::TempDir dir;
    NumericLocaleGuard guard;
    if (!UseCommaLocale(dir.path()))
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

// The report's numbers follow the locale as printf's do.
TEST(FixedText, WritesTheLocalesDecimalPoint)
{
    orvo_test::TempDir dir;
    NumericLocaleGuard guard;
    if (!UseCommaLocale(dir.path()))
        GTEST_SKIP() << "no locale with a comma decimal separator is available";
    char text[orvo::port::kFixedTextSize];
    EXPECT_STREQ(orvo::port::FormatFixed(text, 0.9996, 6, 10), "  0,999600");
}
