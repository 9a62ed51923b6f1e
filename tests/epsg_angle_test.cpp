// Angle texts and values in EPSG angular units to decimal degrees.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "epsg_tables.h"
#include "orvo.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct AngleCase {
    const char *text;
    int unit;
    double degrees;
};

TEST(AngleStringToDD, ConvertsEachUnit)
{
    const AngleCase cases[] = {
        {"1", 9101, 1.0 / kPi * 180.0},
        {"5400", 9103, 90.0},
        {"3600", 9104, 1.0},
        {"200", 9105, 180.0},
        {"100", 9106, 90.0},
        {"1.5", 9122, 1.5},
        {"-12.25", 9102, -12.25},
        {"  12.25xyz", 9107, 12.25}, // read as atof reads
        {"7.5", 4242, 7.5},          // unknown units are degrees
        {"abc", 9101, 0.0},
    };
    for (const AngleCase &c : cases) {
        EXPECT_DOUBLE_EQ(ORVOAngleStringToDD(c.text, c.unit), c.degrees)
            << c.text << " in unit " << c.unit;
    }
}

TEST(AngleStringToDD, EmptyTextIsZeroInEveryUnit)
{
    for (int unit : {9101, 9102, 9103, 9104, 9105, 9106, 9107, 9108, 9110, 9122, 0, -1, 70000}) {
        EXPECT_EQ(ORVOAngleStringToDD("", unit), 0.0) << unit;
        EXPECT_EQ(ORVOAngleStringToDD(nullptr, unit), 0.0) << unit;
    }
}

TEST(AngleStringToDD, PackedSexagesimal)
{
    const AngleCase cases[] = {
        {"10.3015", 9110, 10.0 + 30 / 60.0 + 15 / 3600.0},
        {"10.3", 9110, 10.5},                             // one minutes digit counts as tens
        {"10.303", 9110, 10.0 + 30 / 60.0 + 30 / 3600.0}, // tens of seconds
        {"10.30155", 9110, 10.0 + 30 / 60.0 + 15.5 / 3600.0},
        {"10.30", 9110, 10.5},
        {"10.", 9110, 10.0},
        {"10", 9110, 10.0},
        {"-9.0754", 9110, -(9.0 + 7 / 60.0 + 54 / 3600.0)},
        {"-0.30", 9110, -0.5}, // the sign comes from the first character
        {"0.0001", 9110, 1 / 3600.0},
        {"46.3", 9110, 46.5},
        // Leading blanks are skipped before the sign, as atoi skips them.
        {" -10.30", 9110, -10.5},
        {"\t\n -9.0754", 9110, -(9.0 + 7 / 60.0 + 54 / 3600.0)},
        {"  +10.30", 9110, 10.5},
        {" -0.30", 9110, -0.5},
        // Whole degrees beyond the range of an int are not clamped to it.
        {"3000000000.30", 9110, 3000000000.5},
        {"-2147483648.30", 9110, -2147483648.5},
        {"100000000000000000000", 9110, 1e20},
    };
    for (const AngleCase &c : cases) {
        EXPECT_DOUBLE_EQ(ORVOAngleStringToDD(c.text, c.unit), c.degrees) << c.text;
    }
}

TEST(AngleStringToDD, LongSecondsFractionIsCut)
{
    // 60 fraction digits fit the seconds text; the rest is dropped, so
    // the value is 15.999... seconds whatever follows.
    const std::string fraction(60, '9');
    const double expected = 10.0 + 30 / 60.0 + 16 / 3600.0;
    EXPECT_NEAR(ORVOAngleStringToDD(("10.3015" + fraction).c_str(), 9110), expected, 1e-12);
    const std::string very_long = "10.3015" + fraction + std::string(100000, '1');
    EXPECT_NEAR(ORVOAngleStringToDD(very_long.c_str(), 9110), expected, 1e-12);
}

class AngleToDD : public epsg_test::TableDirTest {
protected:
    void SetUp() override { UseDir(OwnDir()); } // no tables: built-in units
};

TEST_F(AngleToDD, PackedValuesMatchTheirTextForm)
{
    for (double value : {10.3015, -9.0754, -0.3, -45.3, -99.59595}) {
        const std::string text = std::to_string(value);
        EXPECT_DOUBLE_EQ(ORVOAngleToDD(value, 9110), ORVOAngleStringToDD(text.c_str(), 9110))
            << value;
    }
    EXPECT_DOUBLE_EQ(ORVOAngleToDD(-0.3, 9110), -0.5);
}

TEST_F(AngleToDD, PackedValuesOutsideTheRangeOfAnInt)
{
    struct Case {
        double value, degrees;
    };
    const Case cases[] = {
        {2147483648.25, 2147483648.0 + 25 / 60.0},
        {-4000000000.5, -(4000000000.0 + 50 / 60.0)},
        {1e20, 1e20},
        {-1e300, -1e300},
        {DBL_MAX, DBL_MAX},
        {-DBL_MAX, -DBL_MAX},
        {HUGE_VAL, HUGE_VAL},
        {-HUGE_VAL, -HUGE_VAL},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ORVOAngleToDD(c.value, 9110), c.degrees) << c.value;
    }
    EXPECT_TRUE(std::isnan(ORVOAngleToDD(NAN, 9110)));
    EXPECT_TRUE(std::isnan(ORVOAngleToDD(-NAN, 9110)));
    // The same values in degrees come back as they are.
    EXPECT_TRUE(std::isnan(ORVOAngleToDD(NAN, 9102)));
    EXPECT_EQ(ORVOAngleToDD(-HUGE_VAL, 9102), -HUGE_VAL);
}

TEST_F(AngleToDD, OtherUnitsScaleByTheirSize)
{
    EXPECT_EQ(ORVOAngleToDD(2.5, 9101), 2.5 * 57.29577951308232);
    EXPECT_DOUBLE_EQ(ORVOAngleToDD(200.0, 9105), 180.0);
    EXPECT_EQ(ORVOAngleToDD(12.5, 9102), 12.5);
    // A unit nobody knows leaves the value as it is.
    EXPECT_EQ(ORVOAngleToDD(12.5, 9122), 12.5);
    EXPECT_EQ(ORVOAngleToDD(12.5, -7), 12.5);
}

} // namespace
