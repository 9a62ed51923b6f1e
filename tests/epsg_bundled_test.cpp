// The lookups against the EPSG tables bundled in data/epsg_csv: real
// codes, and every row of the geographic and projected tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "epsg_tables.h"
#include "orvo.h"
#include "support/table_codes.h"

namespace {

using epsg_test::TakeName;

// Runs the public lookups against the shipped EPSG tables, first with hand-picked codes whose
// answers are known and then with every code listed in gcs.csv and pcs.csv. SetUp selects the
// bundled directory or skips the test when it is absent. The two sweeps follow the codes one
// lookup returns into the next, from a system to its datum, ellipsoid, prime meridian and units,
// so a broken link in the data or a code damaged on the way shows up as a failed lookup.
constexpr double kPi = 3.141592653589793;

class BundledTables : public epsg_test::TableDirTest {
protected:
    void SetUp() override
    {
        if (!epsg_test::HaveBundledTables()) {
            // The skip returns from SetUp at once, so UseDir is not reached, and GoogleTest does
            // not run the test body afterwards.
            GTEST_SKIP() << "no bundled EPSG tables in " << epsg_test::BundledTableDir();
        }
        UseDir(epsg_test::BundledTableDir());
    }

    // The key column of every record of a bundled table.
    static std::vector<int> CodesOf(const char *table)
    {
        // Reads the codes from the file itself, so rows added to a table are covered by the sweeps
        // without a change here.
        return orvo_test::TableCodes(epsg_test::BundledTableDir() / table);
    }
};

TEST_F(BundledTables, GeographicSystems)
{
    struct Case {
        int code;
        const char *name;
        short datum, pm, uom;
    };
    // The first two systems also have built-in answers with unit 9108; getting 9122 here shows
    // that the table row takes precedence.
    const Case cases[] = {
        {4326, "WGS 84", 6326, 8901, 9122},
        {4267, "NAD27", 6267, 8901, 9122},
        {4807, "NTF (Paris)", 6807, 8903, 9105},
    };
    for (const Case &c : cases) {
        char *name = nullptr;
        short datum = 0, pm = 0, uom = 0;
        ASSERT_EQ(ORVOGetGCSInfo(c.code, &name, &datum, &pm, &uom), 1) << c.code;
        EXPECT_EQ(TakeName(name), c.name);
        EXPECT_EQ(datum, c.datum);
        EXPECT_EQ(pm, c.pm);
        EXPECT_EQ(uom, c.uom);
    }

    // Paris is stated in grads.
    char *name = nullptr;
    double value = 0;
    ASSERT_EQ(ORVOGetPMInfo(8903, &name, &value), 1);
    EXPECT_EQ(TakeName(name), "Paris");
    // The table holds 2.5969213 grads, and 2.5969213 * 0.9 = 2.33722917 degrees: the lookup
    // converts to degrees before returning.
    EXPECT_DOUBLE_EQ(value, 2.33722917);
    ASSERT_EQ(ORVOGetUOMAngleInfo(9105, &name, &value), 1);
    EXPECT_EQ(TakeName(name), "grad");
    EXPECT_NEAR(value, 0.9, 1e-14); // from the table's factor
    // Lisbon is stated in packed degrees, minutes and seconds.
    ASSERT_EQ(ORVOGetPMInfo(8902, nullptr, &value), 1);
    // In packed form the digits after the point are minutes and seconds, not a decimal fraction.
    // West is negative, so the result is about -9.1319.
    EXPECT_DOUBLE_EQ(value, -(9 + 7 / 60.0 + 54.862 / 3600.0));

    // Degree notations read as the degree although their rows say more.
    for (int code : {9110, 9122}) {
        ASSERT_EQ(ORVOGetUOMAngleInfo(code, &name, &value), 1);
        EXPECT_EQ(TakeName(name), "degree");
        EXPECT_EQ(value, 1.0);
    }
    ASSERT_EQ(ORVOGetUOMAngleInfo(9101, nullptr, &value), 1);
    EXPECT_EQ(value, 180.0 / kPi);
}

TEST_F(BundledTables, DatumsAndEllipsoids)
{
    char *name = nullptr;
    short ellipsoid = 0;
    ASSERT_EQ(ORVOGetDatumInfo(6326, &name, &ellipsoid), 1);
    // The built-in name lacks the word "ensemble", so this text can only come from datum.csv.
    EXPECT_EQ(TakeName(name), "World Geodetic System 1984 ensemble");
    EXPECT_EQ(ellipsoid, 7030);
    ASSERT_EQ(ORVOGetDatumInfo(6807, &name, &ellipsoid), 1);
    EXPECT_EQ(TakeName(name), "Nouvelle Triangulation Francaise (Paris)");
    EXPECT_EQ(ellipsoid, 7011);

    double a = 0, b = 0;
    ASSERT_EQ(ORVOGetEllipsoidInfo(7030, &name, &a, &b), 1);
    EXPECT_EQ(TakeName(name), "WGS 84");
    EXPECT_EQ(a, 6378137.0);
    // The table leaves the semi-minor axis of 7030 blank, so it is worked out from the inverse
    // flattening. The built-in answer has to equal the same product to the last bit.
    EXPECT_EQ(b, (1 - 1 / 298.257223563) * 6378137.0);
    ASSERT_EQ(ORVOGetEllipsoidInfo(7011, nullptr, &a, &b), 1);
    EXPECT_EQ(a, 6378249.2);
    EXPECT_EQ(b, 6356515.0);
}

TEST_F(BundledTables, ProjectedSystems)
{
    struct Case {
        int code;
        const char *name;
        short projection, uom, gcs;
    };
    // The last row is a system in US survey feet, so a lookup that assumed metres would fail on
    // it.
    const Case cases[] = {
        {27572, "NTF (Paris) / Lambert zone II", 18082, 9001, 4807},
        {32633, "WGS 84 / UTM zone 33N", 16033, 9001, 4326},
        {2193, "NZGD2000 / New Zealand Transverse Mercator 2000", 19971, 9001, 4167},
        {2227, "NAD83 / California zone 3 (ftUS)", 15309, 9003, 4269},
    };
    for (const Case &c : cases) {
        char *name = nullptr;
        short projection = 0, uom = 0, gcs = 0;
        ASSERT_EQ(ORVOGetPCSInfo(c.code, &name, &projection, &uom, &gcs), 1) << c.code;
        EXPECT_EQ(TakeName(name), c.name);
        EXPECT_EQ(projection, c.projection);
        EXPECT_EQ(uom, c.uom);
        EXPECT_EQ(gcs, c.gcs);
    }
    // The projection code found for zone 33N above is recognised as a northern UTM zone; a null
    // zone pointer is accepted when only the system matters.
    EXPECT_EQ(ORVOProjToMapSys(16033, nullptr), MapSysUTMNorth);

    char *name = nullptr;
    double size = 0;
    ASSERT_EQ(ORVOGetUOMLengthInfo(9003, &name, &size), 1);
    EXPECT_EQ(TakeName(name), "US survey foot");
    EXPECT_EQ(size, 0.30480060960121924);
    // Clarke's foot has no built-in entry, so this lookup depends on unit_of_measure.csv.
    ASSERT_EQ(ORVOGetUOMLengthInfo(9005, &name, &size), 1); // from the table
    EXPECT_EQ(TakeName(name), "Clarke's foot");
    EXPECT_NEAR(size, 0.3047972654, 1e-10);
}

// Every geographic system of the table resolves, and so do its datum,
// ellipsoid, prime meridian and angular unit.
TEST_F(BundledTables, EveryGeographicSystemResolves)
{
    const std::vector<int> codes = CodesOf("gcs.csv");
    // An unreadable table would give an empty list and a loop that passes without checking
    // anything; the lower bound rules that out.
    ASSERT_GT(codes.size(), 100u);
    for (int code : codes) {
        // These codes are outputs of one lookup and inputs of the next, hence the ASSERT on each
        // lookup: after a failure the rest of the chain would be searched with a meaningless 0.
        short datum = 0, pm = 0, uom = 0, ellipsoid = 0;
        ASSERT_EQ(ORVOGetGCSInfo(code, nullptr, &datum, &pm, &uom), 1) << code;
        ASSERT_EQ(ORVOGetDatumInfo(datum, nullptr, &ellipsoid), 1) << code;
        double a = 0, b = 0, longitude = 0, in_degrees = 0;
        ASSERT_EQ(ORVOGetEllipsoidInfo(ellipsoid, nullptr, &a, &b), 1) << code;
        EXPECT_GT(a, 6.3e6) << code;
        EXPECT_GT(b, 6.3e6) << code;
        // Equality is allowed for a sphere, whose axes are the same.
        EXPECT_LE(b, a) << code;
        ASSERT_EQ(ORVOGetPMInfo(pm, nullptr, &longitude), 1) << code;
        EXPECT_LE(std::abs(longitude), 180.0) << code;
        ASSERT_EQ(ORVOGetUOMAngleInfo(uom, nullptr, &in_degrees), 1) << code;
        EXPECT_GT(in_degrees, 0.0) << code;
    }
}

TEST_F(BundledTables, EveryProjectedSystemResolves)
{
    const std::vector<int> codes = CodesOf("pcs.csv");
    ASSERT_GT(codes.size(), 1000u);
    for (int code : codes) {
        short projection = 0, uom = 0, gcs = 0;
        ASSERT_EQ(ORVOGetPCSInfo(code, nullptr, &projection, &uom, &gcs), 1) << code;
        // A projected system has to name its geographic base; the user-defined marker would mean
        // that the row gave none.
        EXPECT_NE(gcs, KvUserDefined) << code;
        EXPECT_EQ(ORVOGetGCSInfo(gcs, nullptr, nullptr, nullptr, nullptr), 1) << code;
        double to_meters = 0;
        // The factor must be positive, since it multiplies lengths to give metres.
        ASSERT_EQ(ORVOGetUOMLengthInfo(uom, nullptr, &to_meters), 1) << code;
        EXPECT_GT(to_meters, 0.0) << code;
    }
}

} // namespace
