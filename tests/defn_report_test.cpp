// The readable report of a definition and the degrees-minutes-seconds
// texts it uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/csv_tables_fixture.h"

namespace {

using orvo_test::BundledTablesDir;
using orvo_test::CsvTables;
using orvo_test::HandlePtr;
using orvo_test::NewKeyHandle;

// Checks the text ORVODecToDMS makes from an angle and the report ORVOPrintDefn writes from an
// ORVODefn. The report tests start from Unknown, which marks the codes as user-defined, set the
// codes under test and compare what Report captures; the bundled-table test gets its definition
// from real keys through ORVOGetDefn instead. A CsvTables object is created before the report is
// made, since it settles which tables the name lookups can see. The report embeds the same angle
// texts in its parameter and prime meridian lines, so a change in their padding breaks both
// groups.
TEST(DecToDMS, Texts)
{
    // Degrees are padded to three places, minutes to two and seconds to precision + 3, so
    // precision 2 gives " 0.00" and precision 0 gives "  0". Rounding happens before the split is
    // final: 59.999 seconds at precision 2 would read 60.00, so 10d29' becomes 10d30' 0.00". The
    // letter follows the sign of the whole angle, which is why -0.5 reads S although its degrees
    // are 0.
    const struct {
        double angle;
        const char *axis;
        // Digits after the point of the seconds.
        int precision;
        const char *text;
    } cases[] = {
        {45.5, "Lat", 2, " 45d30' 0.00\"N"},
        {-12.25, "Long", 2, " 12d15' 0.00\"W"},
        {-0.5, "lat", 2, "  0d30' 0.00\"S"},
        {0.0, "Long", 2, "  0d 0' 0.00\"E"},
        {0.0, "Lat", 2, "  0d 0' 0.00\"N"},
        {-7.0, "LONG", 2, "  7d 0' 0.00\"W"},
        {-7.0, "?", 2, "  7d 0' 0.00\"S"},
        {12.5 + 1.2345 / 3600.0, "Lat", 2, " 12d30' 1.23\"N"},
        {10.0 + 29 / 60.0 + 59.999 / 3600.0, "Lat", 2, " 10d30' 0.00\"N"}, // carried minute
        {45.99999999, "Lat", 2, " 46d 0' 0.00\"N"}, // minute carried into the degree
        {-0.999999999, "Long", 2, "  1d 0' 0.00\"W"},
        {179.999, "Long", 3, "179d59'56.400\"E"},
        {10.5, "Lat", 0, " 10d30'  0\"N"},
        {10.5, "Lat", -3, " 10d30'  0\"N"}, // negative precision as 0
        {1234.5, "Lat", 1, "1234d30' 0.0\"N"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(ORVODecToDMS(c.angle, c.axis, c.precision), c.text)
            << c.angle << " " << c.axis << " " << c.precision;
}

TEST(DecToDMS, WildInputStaysInsideItsBuffer)
{
    // 1e308 has 309 digits before the point, so a text longer than 309 characters shows that the
    // degrees were not cut short, even with a precision of 1000.
    const std::string huge = ORVODecToDMS(-1e308, "Long", 1000);
    EXPECT_GT(huge.size(), 309u);
    EXPECT_EQ(huge.back(), 'W');
    EXPECT_EQ(huge.substr(0, 4), "1000");
    // For NaN and infinity the checks cover the final letter and leave the digits open, as their
    // printed form is not fixed here.
    EXPECT_EQ(std::string(ORVODecToDMS(NAN, "Lat", 2)).back(), 'N');
    EXPECT_EQ(std::string(ORVODecToDMS(-INFINITY, "Lat", 2)).back(), 'S');
    // A null axis is treated like any name other than "long" and gets N or S.
    EXPECT_EQ(ORVODecToDMS(1.0, nullptr, 2), std::string("  1d 0' 0.00\"N"));
}

// Takes the definition by value, so the printer works on a copy and the caller can change its own
// and report again, as ParameterLinesByPosition does.
std::string Report(ORVODefn d)
{
    FILE *fp = std::tmpfile();
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded here
    // and the null stream is handled by the early return.
    EXPECT_NE(fp, nullptr);
    if (!fp)
        return {};
    ORVOPrintDefn(&d, fp);
    std::fflush(fp);
    // A stream opened for update must be repositioned between writing and reading; this also moves
    // back to the start of the report.
    std::rewind(fp);
    std::string text;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, n);
    std::fclose(fp);
    return text;
}

ORVODefn Unknown()
{
    // Value initialisation leaves ParmCount, the key ids and the parameter values at zero; the
    // tests rely on that for slots they do not fill.
    ORVODefn d{};
    d.ModelType = d.PCSCode = d.GCSCode = d.LinearUnitCode = d.AngularUnitCode = KvUserDefined;
    d.DatumCode = d.PMCode = d.EllipsoidCode = d.ProjectionCode = d.ProjMethodCode = KvUserDefined;
    d.CTMethod = KvUserDefined;
    d.MapSys = d.Zone = KvUserDefined;
    // Factors of 1.0 leave printed values unscaled.
    d.LinearUnitToMeters = d.AngularUnitToDegrees = 1.0;
    return d;
}

TEST(PrintDefn, NothingKnownPrintsNothing)
{
    CsvTables none;
    ORVODefn d = Unknown();
    d.ParmCount = 7;
    d.ParmKeyIds[0] = 3081; // parameters need a known method
    EXPECT_EQ(Report(d), "");
}

// Each code is set but has no row to name it, so the report must keep the number and fall back to
// a placeholder. The numbers come from the definition itself: the axes are rounded to two decimals
// (6378000.126 prints as 6378000.13) and the prime meridian appears both as -2.500000 and as 2d30'
// W.
TEST(PrintDefn, PlaceholdersForCodesMissingFromTheTables)
{
    CsvTables none;
    ORVODefn d = Unknown();
    d.PCSCode = 20001;
    d.ProjectionCode = 19001;
    d.CTMethod = 99;
    d.GCSCode = 4999;
    d.DatumCode = 6999;
    d.EllipsoidCode = 7999;
    d.SemiMajorAxis = 6378000.126;
    d.SemiMinorAxis = 6357000.5;
    d.PMCode = 8999;
    d.PMLongitude = -2.5;
    d.LinearUnitCode = 9099;
    d.LinearUnitToMeters = 0.5;
    EXPECT_EQ(Report(d), "PCS = 20001 (name unknown)\n"
                         "Projection = 19001 ()\n"
                         "Projection Method: Unknown-99\n"
                         "GCS: 4999/(unknown)\n"
                         "Datum: 6999/(unknown)\n"
                         "Ellipsoid: 7999/(unknown) (6378000.13,6357000.50)\n"
                         "Prime Meridian: 8999/(unknown) (-2.500000/  2d30' 0.00\"W)\n"
                         "Projection Linear Units: 9099/(unknown) (0.500000m)\n");
}

// The position of a parameter, not its key, decides how its value is written. Positions 0 and 1
// are a latitude and a longitude, position 2 is an angle lettered like a latitude (so an azimuth
// of -53.25 ends in S), position 4 is a bare number, and 5 and 6 are metres. Position 3 has key id
// 0, so its 90.0 is left out.
TEST(PrintDefn, ParameterLinesByPosition)
{
    CsvTables none;
    ORVODefn d = Unknown();
    d.CTMethod = CT_ObliqueMercator;
    d.ParmCount = 7;
    const int keys[7] = {3089, 3088, 3094, 0, 3093, 3082, 3083};
    const double values[7] = {4.0, 115.5, -53.25, 90.0, 0.99984, 590476.87, 442857.65};
    for (int i = 0; i < 7; ++i) {
        d.ParmKeyIds[i] = keys[i];
        d.ParmValues[i] = values[i];
    }
    d.ParmKeyIds[7] = 3080; // beyond ParmCount
    EXPECT_EQ(Report(d), "Projection Method: CT_ObliqueMercator\n"
                         "   ProjCenterLatGeoKey: 4.000000 (  4d 0' 0.00\"N)\n"
                         "   ProjCenterLongGeoKey: 115.500000 (115d30' 0.00\"E)\n"
                         "   ProjAzimuthAngleGeoKey: -53.250000 ( 53d15' 0.00\"S)\n"
                         "   ProjScaleAtCenterGeoKey: 0.999840\n"
                         "   ProjFalseEastingGeoKey: 590476.870000 m\n"
                         "   ProjFalseNorthingGeoKey: 442857.650000 m\n");

    d.ParmCount = 1000; // a damaged count reads no further than the arrays
    // Slot 7 holds key 3080 and a zero value. Once the count covers it, it is printed in metres
    // like positions 5 and 6, which shows that the oversized count is cut down and the report
    // still written.
    EXPECT_NE(Report(d).find("   ProjNatOriginLongGeoKey: 0.000000 m\n"), std::string::npos);
}

TEST(PrintDefn, BundledTablesNameEverySection)
{
    const std::string dir = BundledTablesDir();
    if (dir.empty())
        GTEST_SKIP() << "data/epsg_csv is not there yet";
    CsvTables tables(dir);
    HandlePtr gt = NewKeyHandle();
    // Model type 1 is the projected one, which goes with the projected system code set next.
    ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, 1), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 27572), 1);
    ORVODefn d;
    ASSERT_EQ(ORVOGetDefn(gt.get(), &d), 1);
    // Angles are reported in degrees although the tables state them in grads: the latitude of
    // origin is 52 grads, and 52 * 0.9 = 46.8, or 46d48'. Paris is 2.5969213 grads, which gives
    // 2.337229.
    EXPECT_EQ(Report(d), "PCS = 27572 (NTF (Paris) / Lambert zone II)\n"
                         "Projection = 18082 (Lambert zone II)\n"
                         "Projection Method: CT_LambertConfConic_1SP\n"
                         "   ProjNatOriginLatGeoKey: 46.800000 ( 46d48' 0.00\"N)\n"
                         "   ProjNatOriginLongGeoKey: 0.000000 (  0d 0' 0.00\"E)\n"
                         "   ProjScaleAtNatOriginGeoKey: 0.999877\n"
                         "   ProjFalseEastingGeoKey: 600000.000000 m\n"
                         "   ProjFalseNorthingGeoKey: 2200000.000000 m\n"
                         "GCS: 4807/NTF (Paris)\n"
                         "Datum: 6807/Nouvelle Triangulation Francaise (Paris)\n"
                         "Ellipsoid: 7011/Clarke 1880 (IGN) (6378249.20,6356515.00)\n"
                         "Prime Meridian: 8903/Paris (2.337229/  2d20'14.03\"E)\n"
                         "Projection Linear Units: 9001/metre (1.000000m)\n");
}

// The first report reads pcs.csv with the name First. The file is then rewritten, and a direct
// lookup has to find Second; if ORVOPrintDefn kept the table in memory, the old name would come
// back.
TEST(PrintDefn, ReleasesTheTableCacheAtItsEnd)
{
    CsvTables tables;
    const char *header = "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,UOM_CODE,COORD_OP_CODE,"
                         "SOURCE_GEOGCRS_CODE\n";
    tables.Write("pcs.csv", std::string(header) + "20001,First,9001,,\n");
    ORVODefn d = Unknown();
    d.PCSCode = 20001;
    EXPECT_EQ(Report(d), "PCS = 20001 (First)\n");
    tables.Write("pcs.csv", std::string(header) + "20001,Second,9001,,\n");
    const std::string pcs = tables.Path("pcs.csv");
    EXPECT_STREQ(orvoCSVGetField(pcs.c_str(), "COORD_REF_SYS_CODE", "20001", CSVMatchInteger,
                                 "COORD_REF_SYS_NAME"),
                 "Second");
}

} // namespace
