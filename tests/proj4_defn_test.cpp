// PROJ.4 definition strings of normalized definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/comma_locale.h"
#include "support/tiff_fixture.h"

namespace {

// Takes the record by value, so a test can go on using its own copy. The returned text belongs to
// the caller and is released with std::free. A null result is reported as a failure and becomes an
// empty string, so the comparison in the test still runs.
std::string Proj4(ORVODefn d)
{
    char *text = ORVOGetProj4Defn(&d);
    EXPECT_NE(text, nullptr);
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

// A projected WGS 84 definition in metres with slots 0..6 set.
ORVODefn Projected(int ct, std::initializer_list<double> slots)
{
    // Value initialization zeroes the record, so slots missing from a short list read as 0 while
    // ParmCount stays 7. The loop has no bound of its own: pass at most seven values.
    ORVODefn d{};
    d.ModelType = ModelTypeProjected;
    // A user-defined map system keeps the UTM forms out of the way, so that CTMethod alone chooses
    // the projection text.
    d.MapSys = KvUserDefined;
    d.CTMethod = static_cast<short>(ct);
    d.ParmCount = 7;
    int i = 0;
    for (double v : slots)
        d.ParmValues[i++] = v;
    d.EllipsoidCode = 7030;
    d.SemiMajorAxis = 6378137.0;
    d.SemiMinorAxis = 6356752.314245;
    d.LinearUnitCode = 9001;
    d.LinearUnitToMeters = 1.0;
    return d;
}

// What the ellipsoid 7030 and the unit 9001 set by Projected add after the projection part. The
// space at the end belongs to the expected text.
const std::string kTail = "+ellps=WGS84 +units=m ";

TEST(Proj4Defn, ProjectionForms)
{
    // Every slot has a different value, so a swapped pair shows up in the text: method 8 writes
    // slots 0 and 1 as lat_0 and lon_0, while method 11 writes them as lat_1 and lat_2. All seven
    // are exact in binary, so the printed digits involve no rounding.
    const std::initializer_list<double> p = {1.5, 2.25, 3.125, 4.0625, 0.5, 100.5, 200.25};
    // The heads are compared character for character, including the double spaces in methods 8 and
    // 28 and the number of decimals: k has six in method 1 but nine in method 3. An empty head
    // means that the method adds no projection part and only the ellipsoid and unit remain.
    const struct {
        int ct;
        std::string head;
    } cases[] = {
        {1, "+proj=tmerc +lat_0=1.500000000 +lon_0=2.250000000 +k=0.500000 +x_0=100.500 "
            "+y_0=200.250 "},
        {3, "+proj=omerc +lat_0=1.500000000 +lonc=2.250000000 +alpha=3.125000000 +k=0.500000000 "
            "+x_0=100.500 +y_0=200.250 "},
        {7, "+proj=merc +lat_ts=1.500000000 +lon_0=2.250000000 +k=0.500000 +x_0=100.500 "
            "+y_0=200.250 "},
        {8, "+proj=lcc +lat_0=1.500000000 +lon_0=2.250000000 +lat_1=3.125000000 +lat_2=4.062500000 "
            " +x_0=100.500 +y_0=200.250 "},
        {9, "+proj=lcc +lat_0=1.500000000 +lat_1=1.500000000 +lon_0=2.250000000 +k_0=0.500000000 "
            "+x_0=100.500 +y_0=200.250 "},
        {10, "+proj=laea +lat_0=1.500000000 +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {11, "+proj=aea +lat_1=1.500000000 +lat_2=2.250000000 +lat_0=3.125000000 "
             "+lon_0=4.062500000 +x_0=100.500 +y_0=200.250 "},
        {12, "+proj=aeqd +lat_0=1.500000000 +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {13, "+proj=eqdc +lat_1=1.500000000 +lat_2=2.250000000 +lat_0=3.125000000 "
             "+lon_0=4.062500000 +x_0=100.500 +y_0=200.250 "},
        {14, "+proj=stere +lat_0=1.500000000 +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {15, "+proj=stere +lat_0=90 +lat_ts=1.500000000 +lon_0=2.250000000 +k=0.500000000 "
             "+x_0=100.500 +y_0=200.250 "},
        {16, "+proj=stere +lat_0=1.500000000 +lon_0=2.250000000 +k=0.500000 +x_0=100.500 "
             "+y_0=200.250 "},
        {17, "+proj=eqc +lat_ts=1.500000000 +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {18, "+proj=cass +lat_0=1.500000000 +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {19, "+proj=gnom +lat_0=1.500000000 +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {20, "+proj=mill +lat_0=1.500000000 +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 +R_A "},
        {21, "+proj=ortho +lat_0=1.500000000 +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {22, "+proj=poly +lat_0=1.500000000 +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {23, "+proj=robin +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {24, "+proj=sinu +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {25, "+proj=vandg +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 +R_A "},
        {26, "+proj=nzmg +lat_0=1.500000000 +lon_0=2.250000000 +x_0=100.500 +y_0=200.250 "},
        {28, "+proj=cea +lat_ts=1.500000000 +lon_0=2.250000000  +x_0=100.500 +y_0=200.250 "},
        {4, "+proj=labrd +lat_0=1.500000000 +lon_0=2.250000000 +azi=3.125000000 +k=0.500000000 "
            "+x_0=100.500 +y_0=200.250 "},
        // South orientated: the false origin is subtracted, as the axes
        // turn after it is added.
        {27, "+proj=tmerc +lat_0=1.500000000 +lon_0=2.250000000 +k=0.500000000 +x_0=-100.500 "
             "+y_0=-200.250 +axis=wsu "},
        {2, ""},
        {5, ""},
        {6, ""},
        {0, ""},
        {29, ""},
        {KvUserDefined, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Proj4(Projected(c.ct, p)), c.head + kTail) << "CT " << c.ct;
}

TEST(Proj4Defn, PolarStereographicHemisphereFollowsLatitudeSign)
{
    // Slot 0 of method 15 also selects the pole: 1.5 gives lat_0=90 in the table above, while zero
    // and negative values give -90. Finding the text at position 0 is a prefix test, which leaves
    // out the digits of lat_ts, since these differ between the latitudes.
    for (double lat : {0.0, -90.0, -1e-300})
        EXPECT_EQ(Proj4(Projected(15, {lat, 0, 0, 0, 0.994, 2000000, 2000000}))
                      .rfind("+proj=stere +lat_0=-90 +lat_ts=", 0),
                  0u)
            << lat;
}

TEST(Proj4Defn, GeographicAndUTMTakePrecedence)
{
    ORVODefn geo{};
    geo.ModelType = ModelTypeGeographic;
    geo.MapSys = MapSysUTMNorth; // ignored for a geographic record
    geo.CTMethod = CT_TransverseMercator;
    geo.EllipsoidCode = 7030;
    // With a user-defined unit the size is written as to_meter with ten decimals, and no space
    // follows it.
    geo.LinearUnitCode = KvUserDefined;
    geo.LinearUnitToMeters = 1.0;
    EXPECT_EQ(Proj4(geo), "+proj=latlong +ellps=WGS84 +to_meter=1.0000000000");

    // The northern UTM form is built from the zone alone; the parameter slots do not appear in it.
    ORVODefn utm = Projected(1, {0, 15, 0, 0, 0.9996, 500000, 0});
    utm.MapSys = MapSysUTMNorth;
    utm.Zone = 33;
    EXPECT_EQ(Proj4(utm), "+proj=utm +zone=33 " + kTail);

    // A southern zone is written out as a plain transverse Mercator from the slots instead. Zone
    // 33 has its central meridian at 33 * 6 - 183 = 15 degrees, and the false northing of 10000000
    // carries the southern offset.
    ORVODefn south = Projected(1, {0, 15, 0, 0, 0.9996, 500000, 10000000});
    south.MapSys = MapSysUTMSouth;
    south.Zone = 33;
    EXPECT_EQ(Proj4(south), "+proj=tmerc +lat_0=0.000000000 +lon_0=15.000000000 +k=0.999600 "
                            "+x_0=500000.000 +y_0=10000000.000 " +
                                kTail);
}

TEST(Proj4Defn, EllipsoidAndUnitParts)
{
    // The four named ellipsoids need no axes, hence the zeros. Another code is described by its
    // axes, and one axis of zero is enough to leave the whole ellipsoid part out.
    const struct {
        int ellipsoid;
        double a, b;
        const char *text;
    } ellipsoids[] = {
        {7030, 0, 0, "+ellps=WGS84 "},
        {7008, 0, 0, "+ellps=clrk66 "},
        {7034, 0, 0, "+ellps=clrk80 "},
        {7019, 0, 0, "+ellps=GRS80 "},
        {7043, 6378135.0, 6356750.52, "+a=6378135.000 +b=6356750.520 "},
        {7043, 6378135.0, 0.0, ""},
        {KvUserDefined, 0.0, 6356750.52, ""},
    };
    for (const auto &e : ellipsoids) {
        // A user-defined method gives no projection part, so the result holds just the ellipsoid
        // and unit texts.
        ORVODefn d = Projected(KvUserDefined, {});
        d.EllipsoidCode = static_cast<short>(e.ellipsoid);
        d.SemiMajorAxis = e.a;
        d.SemiMinorAxis = e.b;
        EXPECT_EQ(Proj4(d), std::string(e.text) + "+units=m ") << e.ellipsoid;
    }

    // Named units end in a space, the to_meter form does not. Code 9005 has no unit name here, so
    // its size is written. The last size is 2 to the power of 100, which a double holds exactly,
    // so all its digits can be compared.
    const struct {
        int unit;
        double size;
        std::string text;
    } units[] = {
        {9001, 1, "+units=m "},
        {9002, 0.3048, "+units=ft "},
        {9003, 0.3048006, "+units=us-ft "},
        {9006, 0.3047995, "+units=ind-ft "},
        {9007, 0.201168, "+units=link "},
        {9013, 0.9143985, "+units=ind-yd "},
        {9014, 1.8288, "+units=fath "},
        {9015, 1852, "+units=kmi "},
        {9005, 0.3047972654, "+to_meter=0.3047972654"},
        {KvUserDefined, 1.0, "+to_meter=1.0000000000"},
        // Sizes that do not fit a small fixed buffer come out whole.
        {9036, 1000.0, "+to_meter=1000.0000000000"},
        {9999, 1267650600228229401496703205376.0,
         "+to_meter=1267650600228229401496703205376.0000000000"},
    };
    for (const auto &u : units) {
        ORVODefn d = Projected(KvUserDefined, {});
        d.LinearUnitCode = static_cast<short>(u.unit);
        d.LinearUnitToMeters = u.size;
        const std::string s = Proj4(d);
        EXPECT_EQ(s, "+ellps=WGS84 " + u.text) << u.unit;
    }
}

TEST(Proj4Defn, ExtremeParametersAreWrittenWhole)
{
    // Printed in fixed notation, 1e308 alone takes 309 digits before the point. The nine numbers
    // together come to just under 3000 characters, which the 8192 bytes of the expected text hold
    // with room to spare. Slot 4 is not written by method 8.
    ORVODefn d = Projected(8, {-1e308, 1e308, 1e300, -1e300, 0, 1e308, -1e308});
    d.EllipsoidCode = KvUserDefined;
    d.SemiMajorAxis = 1e308;
    d.SemiMinorAxis = 1e308;
    d.LinearUnitCode = KvUserDefined;
    d.LinearUnitToMeters = -1e308;
    // The C runtime's own conversions (this test runs in the C locale).
    std::vector<char> want(8192);
    std::snprintf(want.data(), want.size(),
                  "+proj=lcc +lat_0=%.9f +lon_0=%.9f +lat_1=%.9f +lat_2=%.9f  +x_0=%.3f "
                  "+y_0=%.3f +a=%.3f +b=%.3f +to_meter=%.10f",
                  -1e308, 1e308, 1e300, -1e300, 1e308, -1e308, 1e308, 1e308, -1e308);
    EXPECT_EQ(Proj4(d), std::string(want.data()));

    // Values that are not finite are written as words and do not stop the string from being built;
    // just the first three parameters are compared.
    ORVODefn odd = Projected(1, {NAN, INFINITY, 0, 0, -INFINITY, 0, 0});
    EXPECT_EQ(Proj4(odd).rfind("+proj=tmerc +lat_0=nan +lon_0=inf +k=-inf ", 0), 0u);
}

TEST(Proj4Defn, DecimalPointWhateverTheLocale)
{
    orvo_test::TempDir dir;
    orvo_test::NumericLocaleGuard guard;
    // Without a decimal comma in effect the checks below would pass however the numbers are
    // formatted, so the test is skipped.
    if (!orvo_test::UseCommaLocale(dir.path()))
        GTEST_SKIP() << "no locale with a decimal comma available";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5"); // the locale is in effect
    // A plain printf conversion would give lat_0=0,500000000 here, as the probe shows.
    const std::string s = Proj4(Projected(1, {0.5, 1.5, 0, 0, 0.9996, 0.25, 0}));
    EXPECT_EQ(s, "+proj=tmerc +lat_0=0.500000000 +lon_0=1.500000000 +k=0.999600 +x_0=0.250 "
                 "+y_0=0.000 " +
                     kTail);
}

TEST(Proj4Defn, CoordinateConvertersAreStubs)
{
    ORVODefn d = Projected(1, {0, 15, 0, 0, 0.9996, 500000, 0});
    // Both calls return 0 and leave the arrays and the definition as they were, so a caller must
    // look at the result before using x and y as converted coordinates.
    const ORVODefn before = d;
    double x[2] = {1, 2}, y[2] = {3, 4};
    EXPECT_EQ(ORVOProj4ToLatLong(&d, 2, x, y), 0);
    EXPECT_EQ(ORVOProj4FromLatLong(&d, 2, x, y), 0);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 2);
    EXPECT_EQ(y[0], 3);
    EXPECT_EQ(y[1], 4);
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
}

} // namespace
