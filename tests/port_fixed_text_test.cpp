// Fixed-point texts made with to_chars read byte for byte as printf's
// "%*.*f": ties, signs, zeros, the extremes of a double, widths, and the
// values that go through the formatting call.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "port/fixed_text.h"
#include "support/comma_locale.h"
#include "support/tiff_fixture.h"

namespace {

// Supplies the expected text for the comparisons with Formatted, which takes the same arguments.
// The buffer holds the longest case without cutting: -DBL_MAX at precision 20 needs 331
// characters, and the widest field asked for is 400.
std::string Printed(double value, int precision, int width)
{
    char text[1024];
    std::snprintf(text, sizeof text, "%*.*f", width, precision, value);
    return text;
}

// The result becomes a std::string before the local buffer goes out of scope, so callers can
// compare it freely.
std::string Formatted(double value, int precision, int width)
{
    char text[orvo::port::kFixedTextSize];
    return orvo::port::FormatFixed(text, value, precision, width);
}

} // namespace

TEST(FixedText, ReadsAsPrintfDoes)
{
    // Values such as 0.5, 2.5 and 0.125 are exact in binary and so form true ties: half-to-even
    // rounding gives 2 for 2.5 at precision 0. A value like 59.995 is stored inexactly, so its
    // rounding follows the stored bits. Others test carries: 0.9996 at precision 3 becomes 1.000.
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             1.5,
                             2.5,
                             -2.5,
                             0.125,
                             0.375,
                             1e-7,
                             5e-7,
                             4.9999995e-7,
                             0.0000005,
                             59.995,
                             59.99999999,
                             6378206.4,
                             6356583.8,
                             304800.0,
                             0.9996,
                             -76.5,
                             1.0 / 3.0,
                             123456789.123456789,
                             1e15,
                             1e22,
                             1e23,
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             DBL_TRUE_MIN,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN()};
    for (double value : values)
        for (int precision : {0, 2, 3, 6, 7, 9, 20})
            for (int width : {0, 3, 12})
                EXPECT_EQ(Formatted(value, precision, width), Printed(value, precision, width))
                    << value << " precision " << precision << " width " << width;

    // Random bit patterns cover every exponent; widths and precisions past
    // the room are handed to the formatting call, cut to the buffer.
    std::mt19937_64 bits(12345);
    for (int i = 0; i < 20000; ++i) {
        double value;
        const std::uint64_t pattern = bits();
        // Copying the bits, not converting the number, lets infinities, NaNs and subnormals turn
        // up as well.
        std::memcpy(&value, &pattern, sizeof value);
        // The remainder gives precisions 0 to 20. As value and precision both come from the
        // pattern, the one printed on failure is enough to repeat the case.
        const int precision = static_cast<int>(pattern % 21);
        EXPECT_EQ(Formatted(value, precision, 0), Printed(value, precision, 0)) << pattern;
    }
    EXPECT_EQ(Formatted(0.5, 30, 0), Printed(0.5, 30, 0));
    // printf treats a negative precision passed through * as if it were omitted, so the default of
    // six applies: -1.000000.
    EXPECT_EQ(Formatted(-1.0, -1, 0), Printed(-1.0, -1, 0));
    // The full text is 396 spaces and "1.00"; the expected part stops one byte short of the buffer
    // size to leave room for the terminator.
    EXPECT_EQ(Formatted(1.0, 2, 400),
              Printed(1.0, 2, 400).substr(0, orvo::port::kFixedTextSize - 1));
}

// The report's numbers follow the locale as printf's do.
TEST(FixedText, WritesTheLocalesDecimalPoint)
{
    // Locals are destroyed in reverse order, so the guard's destructor runs while the directory
    // object still exists.
    orvo_test::TempDir dir;
    orvo_test::NumericLocaleGuard guard;
    if (!orvo_test::UseCommaLocale(dir.path()))
        GTEST_SKIP() << "no locale with a comma decimal separator is available";
    char text[orvo::port::kFixedTextSize];
    // to_chars writes a point whatever the locale, so the comma has to be put in separately.
    // "0,999600" has 8 characters, and width 10 adds two leading spaces.
    EXPECT_STREQ(orvo::port::FormatFixed(text, 0.9996, 6, 10), "  0,999600");
}
