// The lookup rules against small tables written by the tests: override
// tables, empty fields, units of the rows, and codes of any int value.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "epsg_tables.h"
#include "orvo.h"
#include "support/comma_locale.h"
#include "support/tiff_fixture.h"

namespace {

using epsg_test::TakeName;
using epsg_test::WriteTable;

// Checks the lookups of projected and geographic systems, datums, ellipsoids, units and prime
// meridians against rows made up for the purpose. The fixture writes its CSV files into a private
// directory and then points ORVO_CSV at it, so a lookup in a test body reads those rows or falls
// back to a built-in entry. Outputs are often preset to marker values, which show what a failed
// lookup still wrote. Names go through TakeName, which frees the string and nulls the pointer; the
// later checks for a null name depend on that reset.
constexpr double kPi = 3.141592653589793;

// Several rows contradict a built-in entry or share a code with an override row, so the answer
// itself tells which source won. The metre, for example, gets a size of 2 here and Greenwich a
// longitude of 5.
class FixtureTables : public epsg_test::TableDirTest {
protected:
    void SetUp() override
    {
        const auto &dir = OwnDir();
        // 4464 is 70000 - 65536: a lookup that cut 70000 to 16 bits would land on that row and
        // return 19964 instead of 19970. Row 2001 ends in CR LF, so its last field also shows that
        // the carriage return does not spoil the number.
        WriteTable(dir, "pcs.csv",
                   "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,UOM_CODE,COORD_OP_CODE,"
                   "SOURCE_GEOGCRS_CODE\n"
                   "-5,Negative code,9001,19905,4326\n"
                   "2000,\"Base, table\",9001,19900,4326\n"
                   "2001,Empty operation,9002,,4267\r\n"
                   "2002,All empty,,,\n"
                   "2004,Codes above 16 bits,70000,70001,4326\n"
                   "4464,Low half of 70000,9001,19964,4326\n"
                   "70000,Above 16 bits,9001,19970,4326\n");
        // Columns in another order: they are found by the header of the
        // file the row comes from.
        WriteTable(dir, "pcs.override.csv",
                   "COORD_REF_SYS_NAME,COORD_REF_SYS_CODE,COORD_OP_CODE,UOM_CODE,"
                   "SOURCE_GEOGCRS_CODE\n"
                   "Override name,2000,19901,9003,4269\n");
        // 4103 also has an override row, 4326 repeats a built-in code, and 4267 is left out so
        // that only the built-in system can answer for it.
        WriteTable(dir, "gcs.csv",
                   "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,DATUM_CODE,"
                   "PRIME_MERIDIAN_CODE,UOM_CODE\n"
                   "4100,Fixture GCS,6100,8903,9105\n"
                   "4101,No meridian,6101,,9102\n"
                   "4102,No unit,6102,8901,\n"
                   "4103,EPSG row,6103,8901,9122\n"
                   "4105,Datum above 16 bits,70000,8901,9122\n"
                   "4326,Table WGS 84,6326,8901,9122\n");
        WriteTable(dir, "gcs.override.csv",
                   "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,DATUM_CODE,"
                   "PRIME_MERIDIAN_CODE,UOM_CODE\n"
                   "4103,Override without datum,,8913,9101\n"
                   "4104,Override only,6104,8913,9110\n");
        WriteTable(dir, "datum.csv",
                   "DATUM_CODE,DATUM_NAME,ELLIPSOID_CODE,PRIME_MERIDIAN_CODE\n"
                   "6100,Fixture datum,7100,8901\n"
                   "6101,No ellipsoid,,8901\n"
                   "6326,Table WGS 84 datum,7030,8901\n");
        // The minor axis is given directly, derived from INV_FLATTENING, or absent along with it,
        // in which case it equals the major axis. UOM_CODE names the unit of both axes; results
        // are in metres.
        WriteTable(dir, "ellipsoid.csv",
                   "ELLIPSOID_CODE,ELLIPSOID_NAME,SEMI_MAJOR_AXIS,SEMI_MINOR_AXIS,"
                   "INV_FLATTENING,UOM_CODE\n"
                   "7100,Minor given,6000000,5990000,,9001\n"
                   "7101,Flattening given,6000000,,300,9001\n"
                   "7102,In feet,20000000,19900000,,9002\n"
                   "7103,Sphere,6371000,,,9001\n"
                   "7104,In a table unit,1000,,250,9050\n"
                   "7105,Zero axis,0,,,9001\n"
                   "7106,Unit without factor,1000,900,,9051\n"
                   "7107,Unknown unit,1000,900,,9999\n");
        // A unit's size is FACTOR_B / FACTOR_C, in metres for a length and in radians for an
        // angle: 9050 is 4 / 2 = 2 m. The angle lookup then converts radians to degrees.
        WriteTable(dir, "unit_of_measure.csv",
                   "UOM_CODE,UNIT_OF_MEAS_NAME,UNIT_OF_MEAS_TYPE,FACTOR_B,FACTOR_C\n"
                   "9001,table metre,length,2,1\n"
                   "9050,double metre,length,4,2\n"
                   "9051,no factor C,length,3,\n"
                   "9101,table radian,angle,1,1\n"
                   "9110,sexagesimal DMS,angle,,\n"
                   "9122,degree (supplier to define representation),angle,"
                   "3.14159265358979,180\n"
                   "9150,no factor angle,angle,,\n"
                   "9151,half radian,angle,1,2\n");
        // In unit 9110 the digits pack degrees, minutes and seconds, so 10.43225 means 10 degrees,
        // 43 minutes and 22.5 seconds, not a decimal fraction.
        WriteTable(dir, "prime_meridian.csv",
                   "PRIME_MERIDIAN_CODE,PRIME_MERIDIAN_NAME,GREENWICH_LONGITUDE,"
                   "UOM_CODE\n"
                   "8901,Table Greenwich,5,9102\n"
                   "8903,Paris,2.5969213,9105\n"
                   "8913,Oslo,10.43225,9110\n"
                   "8914,No unit,7,\n");
        // UseDir also drops cached tables, so the first lookup in a test body reads the files just
        // written.
        UseDir(dir);
    }
};

TEST_F(FixtureTables, ProjectedSystems)
{
    char *name = nullptr;
    short projection = 0, uom = 0, gcs = 0;

    // The override row answers alone, name included.
    ASSERT_EQ(ORVOGetPCSInfo(2000, &name, &projection, &uom, &gcs), 1);
    EXPECT_EQ(TakeName(name), "Override name");
    EXPECT_EQ(projection, 19901);
    EXPECT_EQ(uom, 9003);
    EXPECT_EQ(gcs, 4269);

    // An empty field does not shift the ones after it: the geographic code is still read from the
    // last column.
    ASSERT_EQ(ORVOGetPCSInfo(2001, &name, &projection, &uom, &gcs), 1);
    EXPECT_EQ(TakeName(name), "Empty operation");
    EXPECT_EQ(projection, KvUserDefined);
    EXPECT_EQ(uom, 9002);
    EXPECT_EQ(gcs, 4267);

    // A null name pointer is accepted. Empty codes come back as KvUserDefined and the call still
    // returns 1, because the row itself was found.
    ASSERT_EQ(ORVOGetPCSInfo(2002, nullptr, &projection, &uom, &gcs), 1);
    EXPECT_EQ(projection, KvUserDefined);
    EXPECT_EQ(uom, KvUserDefined);
    EXPECT_EQ(gcs, KvUserDefined);

    // A code that does not fit a 16-bit out-parameter is no code, not
    // another code.
    ASSERT_EQ(ORVOGetPCSInfo(2004, nullptr, &projection, &uom, &gcs), 1);
    // 70001 and 70000 exceed the largest short, 32767; a plain cast would give 4465 and 4464.
    EXPECT_EQ(projection, KvUserDefined);
    EXPECT_EQ(uom, KvUserDefined);
    EXPECT_EQ(gcs, 4326);

    // Codes are compared as ints, never cut to 16 bits.
    ASSERT_EQ(ORVOGetPCSInfo(70000, &name, &projection, nullptr, nullptr), 1);
    EXPECT_EQ(TakeName(name), "Above 16 bits");
    // 19964 here would mean that the row of 4464 had answered.
    EXPECT_EQ(projection, 19970);
    ASSERT_EQ(ORVOGetPCSInfo(-5, &name, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(TakeName(name), "Negative code");

    // The marker shows that a miss leaves the outputs alone. The second miss asks for 4463, which
    // has no row although its neighbour 4464 does.
    projection = 1;
    EXPECT_EQ(ORVOGetPCSInfo(2003, &name, &projection, nullptr, nullptr), 0);
    EXPECT_EQ(ORVOGetPCSInfo(70000 - 65536 - 1, &name, &projection, nullptr, nullptr), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(projection, 1);
}

TEST_F(FixtureTables, GeographicSystems)
{
    char *name = nullptr;
    short datum = 0, pm = 0, uom = 0;

    ASSERT_EQ(ORVOGetGCSInfo(4100, &name, &datum, &pm, &uom), 1);
    EXPECT_EQ(TakeName(name), "Fixture GCS");
    EXPECT_EQ(datum, 6100);
    EXPECT_EQ(pm, 8903);
    EXPECT_EQ(uom, 9105);

    // An override row without a datum does not hide the EPSG row.
    ASSERT_EQ(ORVOGetGCSInfo(4103, &name, &datum, &pm, &uom), 1);
    EXPECT_EQ(TakeName(name), "EPSG row");
    EXPECT_EQ(datum, 6103);
    EXPECT_EQ(pm, 8901);
    EXPECT_EQ(uom, 9122);

    // gcs.csv has no row for 4104, so an override row can add a system as well as replace one.
    ASSERT_EQ(ORVOGetGCSInfo(4104, &name, &datum, &pm, &uom), 1);
    EXPECT_EQ(TakeName(name), "Override only");
    EXPECT_EQ(pm, 8913);

    ASSERT_EQ(ORVOGetGCSInfo(4105, nullptr, &datum, &pm, &uom), 1);
    EXPECT_EQ(datum, KvUserDefined); // not 70000 - 65536

    // A table row wins over the built-in system of the same code.
    ASSERT_EQ(ORVOGetGCSInfo(4326, &name, nullptr, nullptr, &uom), 1);
    EXPECT_EQ(TakeName(name), "Table WGS 84");
    EXPECT_EQ(uom, 9122);
    ASSERT_EQ(ORVOGetGCSInfo(4267, &name, &datum, &pm, &uom), 1);
    EXPECT_EQ(TakeName(name), "NAD27");
    // The built-in NAD27 reports unit 9108, while the degree rows of the fixture use 9122.
    EXPECT_EQ(uom, 9108);
}

// Outputs are filled in the order datum, prime meridian, unit, name. A failure stops at the
// missing field, so a caller can be left with some outputs written and must not use them after a
// return of 0.
TEST_F(FixtureTables, GeographicRowsWithoutMeridianOrUnit)
{
    char *name = nullptr;
    // Three different markers, so that each output shows separately whether it was written.
    short datum = 1, pm = 2, uom = 3;

    // No prime meridian: fails when asked for it, after writing the datum.
    EXPECT_EQ(ORVOGetGCSInfo(4101, &name, &datum, &pm, &uom), 0);
    EXPECT_EQ(datum, 6101);
    EXPECT_EQ(pm, 2);
    EXPECT_EQ(uom, 3);
    EXPECT_EQ(name, nullptr);
    // With no meridian requested, the empty field is not an error and the name is delivered.
    ASSERT_EQ(ORVOGetGCSInfo(4101, &name, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(TakeName(name), "No meridian");

    // No angular unit: fails even when only the name is asked for.
    datum = 1;
    EXPECT_EQ(ORVOGetGCSInfo(4102, &name, &datum, &pm, &uom), 0);
    EXPECT_EQ(datum, 6102);
    // The meridian precedes the unit, so it has already been stored when the empty unit makes the
    // call fail.
    EXPECT_EQ(pm, 8901);
    EXPECT_EQ(uom, 3);
    EXPECT_EQ(ORVOGetGCSInfo(4102, &name, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(name, nullptr);
}

TEST_F(FixtureTables, Datums)
{
    char *name = nullptr;
    short ellipsoid = 0;
    ASSERT_EQ(ORVOGetDatumInfo(6100, &name, &ellipsoid), 1);
    EXPECT_EQ(TakeName(name), "Fixture datum");
    EXPECT_EQ(ellipsoid, 7100);
    ASSERT_EQ(ORVOGetDatumInfo(6326, &name, &ellipsoid), 1);
    EXPECT_EQ(TakeName(name), "Table WGS 84 datum");
    // 6269 has no row in datum.csv, so this answer is the built-in datum.
    ASSERT_EQ(ORVOGetDatumInfo(6269, &name, &ellipsoid), 1);
    EXPECT_EQ(TakeName(name), "North American Datum 1983");
    EXPECT_EQ(ellipsoid, 7019);

    // Unlike the geographic lookup, which leaves the output of an empty field untouched, a datum
    // without an ellipsoid overwrites this marker with 0 and then fails.
    ellipsoid = 99;
    EXPECT_EQ(ORVOGetDatumInfo(6101, &name, &ellipsoid), 0);
    EXPECT_EQ(ellipsoid, 0);
    EXPECT_EQ(name, nullptr);
}

TEST_F(FixtureTables, OlderDatumTableWhenDatumCsvIsMissing)
{
    // OwnDir returns the directory SetUp already made, so ORVO_CSV still points at it. The files
    // are swapped before the first lookup, while no table is cached.
    const auto &dir = OwnDir();
    std::filesystem::remove(dir / "datum.csv");
    // The ellipsoid is 7101 here and 7100 in the removed table, which tells the two apart by
    // number as well as by name. This header has no prime meridian column, and the lookup does not
    // need one.
    WriteTable(dir, "gdal_datum.csv",
               "DATUM_CODE,DATUM_NAME,ELLIPSOID_CODE\n"
               "6100,Older table datum,7101\n");
    char *name = nullptr;
    short ellipsoid = 0;
    ASSERT_EQ(ORVOGetDatumInfo(6100, &name, &ellipsoid), 1);
    EXPECT_EQ(TakeName(name), "Older table datum");
    EXPECT_EQ(ellipsoid, 7101);
}

TEST_F(FixtureTables, Ellipsoids)
{
    struct Case {
        int code;
        const char *name;
        double a, b;
    };
    // Worked values: 7101 has b = 6000000 * (1 - 1/300) = 5980000; 7102 has a = 20000000 * 0.3048
    // = 6096000; 7104 scales 1000 by the 2 m unit and has b = 2000 * (1 - 1/250) = 1992. 7030 has
    // no row and comes from the built-in list.
    const Case cases[] = {
        // The table's own 9001 row (2 m) is not consulted: metres are built in.
        {7100, "Minor given", 6000000.0, 5990000.0},
        {7101, "Flattening given", 6000000.0, (1 - 1 / 300.0) * 6000000.0},
        {7102, "In feet", 20000000.0 * 0.3048, 19900000.0 * 0.3048},
        {7103, "Sphere", 6371000.0, 6371000.0},
        {7104, "In a table unit", 2000.0, (1 - 1 / 250.0) * 2000.0},
        {7106, "Unit without factor", 0.0, 0.0}, // the unit's size is 0
        {7107, "Unknown unit", 1000.0, 900.0},   // factor stays 1
        {7030, "WGS 84", 6378137.0, 6378137.0 * (1 - 1 / 298.257223563)},
    };
    for (const Case &c : cases) {
        char *name = nullptr;
        // Starting at -1 makes the zero axes of 7106 count as written results rather than
        // leftovers.
        double a = -1, b = -1;
        ASSERT_EQ(ORVOGetEllipsoidInfo(c.code, &name, &a, &b), 1) << c.code;
        EXPECT_EQ(TakeName(name), c.name);
        EXPECT_DOUBLE_EQ(a, c.a) << c.code;
        EXPECT_DOUBLE_EQ(b, c.b) << c.code;
    }
    double a = -1;
    // A major axis of 0 in the row makes the lookup fail and leaves the output alone, whereas a
    // zero unit size, as in 7106, still succeeds.
    EXPECT_EQ(ORVOGetEllipsoidInfo(7105, nullptr, &a, nullptr), 0);
    EXPECT_EQ(a, -1);
}

TEST_F(FixtureTables, Units)
{
    char *name = nullptr;
    double size = -1;
    // The three built-in lengths never read the table.
    ASSERT_EQ(ORVOGetUOMLengthInfo(9001, &name, &size), 1);
    EXPECT_EQ(TakeName(name), "metre");
    EXPECT_EQ(size, 1.0);
    ASSERT_EQ(ORVOGetUOMLengthInfo(9050, &name, &size), 1);
    EXPECT_EQ(TakeName(name), "double metre");
    EXPECT_EQ(size, 2.0);
    // An empty FACTOR_C: size 0 for a length, 1 for an angle.
    ASSERT_EQ(ORVOGetUOMLengthInfo(9051, &name, &size), 1);
    EXPECT_EQ(TakeName(name), "no factor C");
    EXPECT_EQ(size, 0.0);
    ASSERT_EQ(ORVOGetUOMAngleInfo(9150, &name, &size), 1);
    EXPECT_EQ(TakeName(name), "no factor angle");
    EXPECT_EQ(size, 1.0);

    // Half a radian is about 28.65 degrees. The comparison is exact, so the expected expression
    // keeps this order of operations; regrouping it could change the last bit.
    ASSERT_EQ(ORVOGetUOMAngleInfo(9151, nullptr, &size), 1);
    EXPECT_EQ(size, 1.0 / 2.0 * 180.0 / kPi);
    ASSERT_EQ(ORVOGetUOMAngleInfo(9101, &name, &size), 1);
    EXPECT_EQ(TakeName(name), "table radian");
    EXPECT_EQ(size, 180.0 / kPi);
    // Degree notations are the degree whatever their row says.
    for (int code : {9110, 9122}) {
        ASSERT_EQ(ORVOGetUOMAngleInfo(code, &name, &size), 1) << code;
        EXPECT_EQ(TakeName(name), "degree");
        EXPECT_EQ(size, 1.0);
    }
    // Codes without a row fall back to the built-in angles.
    ASSERT_EQ(ORVOGetUOMAngleInfo(9105, &name, &size), 1);
    EXPECT_EQ(TakeName(name), "grad");
    EXPECT_EQ(size, 0.9);

    // Neither code has a row or a built-in entry of the kind asked for, so both the size and the
    // name stay as they were.
    size = -1;
    EXPECT_EQ(ORVOGetUOMLengthInfo(9005, &name, &size), 0);
    EXPECT_EQ(ORVOGetUOMAngleInfo(9999, &name, &size), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(size, -1);
}

TEST_F(FixtureTables, PrimeMeridians)
{
    char *name = nullptr;
    double longitude = -1;
    // Greenwich is built in, whatever its row says.
    ASSERT_EQ(ORVOGetPMInfo(8901, &name, &longitude), 1);
    EXPECT_EQ(TakeName(name), "Greenwich");
    EXPECT_EQ(longitude, 0.0);
    ASSERT_EQ(ORVOGetPMInfo(8903, &name, &longitude), 1);
    EXPECT_EQ(TakeName(name), "Paris");
    // 2.5969213 grads are scaled by 180/200 to about 2.33723 degrees.
    EXPECT_DOUBLE_EQ(longitude, 2.5969213 / 200.0 * 180.0);
    // The packed value 10.43225 unpacks to 10 + 43/60 + 22.5/3600, about 10.72292 degrees.
    ASSERT_EQ(ORVOGetPMInfo(8913, nullptr, &longitude), 1);
    EXPECT_DOUBLE_EQ(longitude, 10.0 + 43 / 60.0 + 22.5 / 3600.0);

    longitude = -1;
    EXPECT_EQ(ORVOGetPMInfo(8914, &name, &longitude), 0);
    // The missing unit is an error even when no longitude is requested.
    EXPECT_EQ(ORVOGetPMInfo(8914, &name, nullptr), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(longitude, -1);
}

TEST_F(FixtureTables, NumbersReadAlikeInACommaLocale)
{
    orvo_test::TempDir locale_dir;
    // Locals are destroyed in reverse order, so the guard ends before the directory that was
    // passed to UseCommaLocale.
    orvo_test::NumericLocaleGuard guard;
    if (!orvo_test::UseCommaLocale(locale_dir.path())) {
        GTEST_SKIP() << "no locale with a decimal comma is available";
    }
    double value = 0;
    // SetUp only wrote the tables, so they are first parsed here, under the comma locale. A parser
    // that followed the locale would stop at the point and read 2.5969213 as 2.
    ASSERT_EQ(ORVOGetPMInfo(8903, nullptr, &value), 1);
    EXPECT_DOUBLE_EQ(value, 2.5969213 / 200.0 * 180.0);
    ASSERT_EQ(ORVOGetPMInfo(8913, nullptr, &value), 1);
    EXPECT_DOUBLE_EQ(value, 10.0 + 43 / 60.0 + 22.5 / 3600.0);
    // The sign applies to the whole packed angle: 9 degrees, 07 minutes, 54 seconds, negated, is
    // about -9.13167.
    EXPECT_DOUBLE_EQ(ORVOAngleToDD(-9.0754, 9110), -(9.0 + 7 / 60.0 + 54 / 3600.0));
    EXPECT_DOUBLE_EQ(ORVOAngleStringToDD("1.5", 9122), 1.5);
}

// A filename hook replaces the whole search, ORVO_CSV included.
std::string g_hook_dir;
// Owns the text behind the pointer the hook returns. A local string would be destroyed on return
// and leave the pointer dangling.
std::string g_hook_path;
const char *FixtureDirHook(const char *basename)
{
    // Each call overwrites the previous path, so an earlier returned pointer must not be used
    // after the next call.
    g_hook_path = g_hook_dir + "/" + basename;
    return g_hook_path.c_str();
}

TEST_F(FixtureTables, FilenameHookReplacesTheSearch)
{
    g_hook_dir = OwnDir().string();
    orvoCSVDeaccess(nullptr);
    // This directory does not exist, so the fixture rows below can only be reached through the
    // hook. TearDown removes both the hook and the variable.
    setenv("ORVO_CSV", "/nonexistent-orvo-tables", 1);
    orvoSetCSVFilenameHook(FixtureDirHook);
    char *name = nullptr;
    short datum = 0;
    ASSERT_EQ(ORVOGetGCSInfo(4100, &name, &datum, nullptr, nullptr), 1);
    EXPECT_EQ(TakeName(name), "Fixture GCS");
    double a = 0;
    // This lookup opens a different file from the one above, so the hook is shown to serve more
    // than one base name.
    ASSERT_EQ(ORVOGetEllipsoidInfo(7102, nullptr, &a, nullptr), 1);
    EXPECT_EQ(a, 20000000.0 * 0.3048);
}

} // namespace
