// The lookups' built-in answers, with a table directory that holds no
// table at all.
#include <gtest/gtest.h>

#include <climits>

#include "epsg_tables.h"
#include "orvo.h"

namespace {

using epsg_test::TakeName;

// Checks the answers the lookups give for a small set of codes when no table can be read, and that
// codes outside this set fail. SetUp points the library at the fixture's own directory, which
// holds no table, before each test body runs, so a successful answer here cannot have come from a
// file. Lookups return 1 or 0 and pass results through pointers; the tests preload those variables
// with marker values where an untouched output must be told from a written one.
class BuiltinAnswers : public epsg_test::TableDirTest {
protected:
    void SetUp() override { UseDir(OwnDir()); }
};

TEST_F(BuiltinAnswers, GeographicSystems)
{
    struct Case {
        int code;
        const char *name;
        short datum;
    };
    for (const Case &c : {Case{4267, "NAD27", 6267}, Case{4269, "NAD83", 6269},
                          Case{4326, "WGS 84", 6326}, Case{4322, "WGS 72", 6322}}) {
        char *name = nullptr;
        short datum = 0, pm = 0, uom = 0;
        ASSERT_EQ(ORVOGetGCSInfo(c.code, &name, &datum, &pm, &uom), 1) << c.code;
        EXPECT_EQ(TakeName(name), c.name);
        EXPECT_EQ(datum, c.datum);
        EXPECT_EQ(pm, 8901);
        // The built-in rows give the angular unit as 9108, while the bundled tables give 9122 for
        // WGS 84 and NAD27. Both convert to degrees with a factor of 1.
        EXPECT_EQ(uom, 9108);
    }
    // Every output pointer may be null, which turns the lookup into a plain test that the code is
    // known.
    EXPECT_EQ(ORVOGetGCSInfo(4326, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(BuiltinAnswers, DatumsAndEllipsoids)
{
    char *name = nullptr;
    short ellipsoid = 0;
    ASSERT_EQ(ORVOGetDatumInfo(6326, &name, &ellipsoid), 1);
    EXPECT_EQ(TakeName(name), "World Geodetic System 1984");
    EXPECT_EQ(ellipsoid, 7030);
    ASSERT_EQ(ORVOGetDatumInfo(6267, nullptr, &ellipsoid), 1);
    EXPECT_EQ(ellipsoid, 7008);

    // A failed datum lookup still reports "no ellipsoid".
    name = nullptr;
    // A nonzero start value proves that the 0 below was written by the failed call.
    ellipsoid = 1234;
    EXPECT_EQ(ORVOGetDatumInfo(6230, &name, &ellipsoid), 0);
    EXPECT_EQ(ellipsoid, 0);
    EXPECT_EQ(name, nullptr);

    double a = 0, b = 0;
    ASSERT_EQ(ORVOGetEllipsoidInfo(7030, &name, &a, &b), 1);
    EXPECT_EQ(TakeName(name), "WGS 84");
    EXPECT_EQ(a, 6378137.0);
    // The comparison is exact. The semi-minor axis follows from the inverse flattening as a * (1 -
    // 1/f), about 6356752.314 here, while the one for 7008 below is a stated length.
    EXPECT_EQ(b, 6378137.0 * (1 - 1 / 298.257223563));
    ASSERT_EQ(ORVOGetEllipsoidInfo(7008, nullptr, &a, &b), 1);
    EXPECT_EQ(a, 6378206.4);
    EXPECT_EQ(b, 6356583.8);
    ASSERT_EQ(ORVOGetEllipsoidInfo(7043, nullptr, &a, &b), 1);
    EXPECT_EQ(b, 6378135.0 * (1 - 1 / 298.26));
}

TEST_F(BuiltinAnswers, PrimeMeridiansAndUnits)
{
    char *name = nullptr;
    // Greenwich is at 0, so starting from -1 shows that the lookup really stored its answer.
    double value = -1;
    ASSERT_EQ(ORVOGetPMInfo(8901, &name, &value), 1);
    EXPECT_EQ(TakeName(name), "Greenwich");
    EXPECT_EQ(value, 0.0);

    struct Unit {
        int code;
        const char *name;
        // Metres per unit for lengths, degrees per unit for angles: a grad is 0.9 because 400 of
        // them make 360 degrees.
        double size;
    };
    for (const Unit &u : {Unit{9001, "metre", 1.0}, Unit{9002, "foot", 0.3048},
                          Unit{9003, "US survey foot", 0.30480060960121924}}) {
        ASSERT_EQ(ORVOGetUOMLengthInfo(u.code, &name, &value), 1) << u.code;
        EXPECT_EQ(TakeName(name), u.name);
        EXPECT_EQ(value, u.size);
    }
    for (const Unit &u :
         {Unit{9101, "radian", 57.29577951308232}, Unit{9102, "degree", 1.0},
          Unit{9103, "arc-minute", 0.016666666666666666},
          Unit{9104, "arc-second", 0.0002777777777777778}, Unit{9105, "grad", 0.9},
          Unit{9106, "gon", 0.9}, Unit{9107, "degree", 1.0}, Unit{9108, "degree", 1.0},
          Unit{9109, "microradian", 5.7295779513082324e-05}, Unit{9110, "degree", 1.0}}) {
        ASSERT_EQ(ORVOGetUOMAngleInfo(u.code, &name, &value), 1) << u.code;
        EXPECT_EQ(TakeName(name), u.name);
        EXPECT_EQ(value, u.size);
    }
}

// Every lookup that fails leaves its out-parameters as they were (the
// datum lookup's ellipsoid code excepted), whatever int the code is.
TEST_F(BuiltinAnswers, UnknownCodesFailAndWriteNothing)
{
    // 65536 + 4326 would turn into the known code 4326 if it were narrowed to 16 bits before the
    // search. 8903 does resolve with the bundled tables, while 9005 and 9122 lie just outside the
    // built-in length and angle ranges.
    const int codes[] = {INT_MIN, -1,   0,    1,    32767, 65536 + 4326,
                         INT_MAX, 4230, 8903, 7001, 9005,  9122};
    for (int code : codes) {
        char *name = nullptr;
        // The same variables go through all the lookups of one round, so the checks at the end
        // catch a write by any of them.
        short s1 = 11, s2 = 12, s3 = 13;
        double d1 = 1.5, d2 = 2.5;
        EXPECT_EQ(ORVOGetPCSInfo(code, &name, &s1, &s2, &s3), 0) << code;
        EXPECT_EQ(ORVOGetGCSInfo(code, &name, &s1, &s2, &s3), 0) << code;
        EXPECT_EQ(ORVOGetEllipsoidInfo(code, &name, &d1, &d2), 0) << code;
        EXPECT_EQ(ORVOGetPMInfo(code, &name, &d1), 0) << code;
        if (code < 9001 || code > 9003) {
            EXPECT_EQ(ORVOGetUOMLengthInfo(code, &name, &d1), 0) << code;
        }
        if (code < 9101 || code > 9110) {
            EXPECT_EQ(ORVOGetUOMAngleInfo(code, &name, &d1), 0) << code;
        }
        EXPECT_EQ(name, nullptr) << code;
        EXPECT_EQ(s1, 11);
        EXPECT_EQ(s2, 12);
        EXPECT_EQ(s3, 13);
        EXPECT_EQ(d1, 1.5);
        EXPECT_EQ(d2, 2.5);
    }
}

} // namespace
