// The exact PROJ.4 string of EPSG-coded and key-defined files, read back
// by PROJ: points projected with the string land within 1 mm of PROJ's own
// definition of the same system.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/csv_tables_fixture.h"

namespace {

constexpr double kDegToRad = M_PI / 180.0;
constexpr int kGeogTOWGS84GeoKey = 2062;

struct PjDeleter {
    void operator()(PJ *p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

class ExactProj4 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx_ = proj_context_create();
        proj_log_level(ctx_, PJ_LOG_NONE);
    }
    void TearDown() override { proj_context_destroy(ctx_); }

    static std::string Exact(ORVO *gt)
    {
        char *text = ORVOGetExactProj4Defn(gt);
        EXPECT_NE(text, nullptr);
        const std::string s = text ? text : "";
        std::free(text);
        return s;
    }

    static std::string ExactOfCode(int code)
    {
        const auto gt = orvo_test::NewKeyHandle();
        ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
        ORVOKeySet(gt.get(), ProjectedCSTypeGeoKey, TYPE_SHORT, 1, code);
        return Exact(gt.get());
    }

    // The largest distance in metres between the string's projection of
    // Greenwich longitudes and latitudes (degrees) and PROJ's projection
    // with its EPSG definition of code, axes in GIS order.
    double Difference(const std::string &proj4, int code,
                      const std::vector<std::pair<double, double>> &lonlat)
    {
        PjPtr crs(proj_create_from_database(ctx_, "EPSG", std::to_string(code).c_str(),
                                            PJ_CATEGORY_CRS, 0, nullptr));
        PjPtr wgs84(proj_create_from_database(ctx_, "EPSG", "4326", PJ_CATEGORY_CRS, 0, nullptr));
        PjPtr base(crs ? proj_crs_get_geodetic_crs(ctx_, crs.get()) : nullptr);
        if (!crs || !base)
            return INFINITY;
        // Greenwich degrees in the base system's own longitudes, whatever
        // its prime meridian and unit: a null datum change to it.
        PjPtr greenwich(proj_create(ctx_, "+proj=longlat +ellps=WGS84 +type=crs"));
        PjPtr to_base(
            proj_create_crs_to_crs_from_pj(ctx_, greenwich.get(), base.get(), nullptr, nullptr));
        PjPtr direct(proj_create_crs_to_crs_from_pj(ctx_, base.get(), crs.get(), nullptr, nullptr));
        PjPtr to_crs(direct ? proj_normalize_for_visualization(ctx_, direct.get()) : nullptr);
        PjPtr to_base_n(to_base ? proj_normalize_for_visualization(ctx_, to_base.get()) : nullptr);
        PjPtr op(proj_create(ctx_, proj4.c_str()));
        PjPtr as_crs(proj_create(ctx_, (proj4 + " +type=crs").c_str()));
        if (!to_crs || !to_base_n || !op || !as_crs)
            return INFINITY;
        PjPtr cs(proj_crs_get_coordinate_system(ctx_, crs.get()));
        double unit = 1.0;
        proj_cs_get_axis_info(ctx_, cs.get(), 0, nullptr, nullptr, nullptr, &unit, nullptr, nullptr,
                              nullptr);
        double largest = 0.0;
        for (const auto &[lon, lat] : lonlat) {
            PJ_COORD want = proj_trans(to_base_n.get(), PJ_FWD, proj_coord(lon, lat, 0, 0));
            want = proj_trans(to_crs.get(), PJ_FWD, want);
            const PJ_COORD got =
                proj_trans(op.get(), PJ_FWD, proj_coord(lon * kDegToRad, lat * kDegToRad, 0, 0));
            const double d = std::hypot(got.xy.x - want.xy.x, got.xy.y - want.xy.y) * unit;
            largest = std::isfinite(d) ? std::fmax(largest, d) : INFINITY;
        }
        return largest;
    }

    PJ_CONTEXT *ctx_ = nullptr;
};

// EPSG-coded files: the systems named as examples of each fault, each with
// the option that makes it right.
TEST_F(ExactProj4, EPSGCodedSystemsAgreeWithPROJ)
{
    orvo_test::CsvTables tables(orvo_test::BundledTablesDir());
    const struct {
        int code;
        const char *option; // must be in the string
        std::vector<std::pair<double, double>> lonlat;
    } cases[] = {
        {3857, "+proj=merc", {{-100, 40}, {150, -60}}},  // a sphere of the semi-major axis
        {3031, "+lat_ts=-71", {{0, -80}, {120, -65}}},   // polar stereographic B
        {5070, "+proj=aea", {{-100, 40}, {-80, 30}}},    // Albers, CONUS
        {28992, "+proj=sterea", {{6.9, 53.4}, {4, 51}}}, // double stereographic, RD New
        {27700, "+k=0.9996012717", {{1.7, 57}, {-6, 50}}},
        {3078, "+no_uoff", {{-84, 45}, {-86, 42}}},           // Hotine A, Michigan
        {2053, "+axis=wsu", {{29.5, -25}, {28.5, -28}}},      // south orientated, Lo29
        {27572, "+pm=2.33722917", {{2.35, 48.85}, {-1, 44}}}, // Paris meridian, grads
        {23700, "+proj=somerc", {{19, 47.5}, {22, 48}}},      // EOV
        {31466, "+proj=tmerc", {{6, 50}, {7.5, 51}}}, // northing, easting: written easting first
    };
    for (const auto &c : cases) {
        const std::string proj4 = ExactOfCode(c.code);
        EXPECT_NE(proj4.find(c.option), std::string::npos) << c.code << ": " << proj4;
        EXPECT_LE(Difference(proj4, c.code, c.lonlat), 0.001) << c.code << ": " << proj4;
    }
    EXPECT_NE(ExactOfCode(3857).find("+a=6378137 +b=6378137"), std::string::npos);
    EXPECT_EQ(ExactOfCode(31466).find("+axis"), std::string::npos);
}

// A transverse Mercator given by keys in US survey feet: UTM zone 18N with
// every length in feet.  The string must hold metres in +x_0.
TEST_F(ExactProj4, KeyDefinedProjectionInFeet)
{
    orvo_test::CsvTables tables(orvo_test::BundledTablesDir());
    const auto gt = orvo_test::NewKeyHandle();
    const double us_foot = 1200.0 / 3937.0;
    ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    ORVOKeySet(gt.get(), GeographicTypeGeoKey, TYPE_SHORT, 1, 4326);
    ORVOKeySet(gt.get(), ProjectedCSTypeGeoKey, TYPE_SHORT, 1, KvUserDefined);
    ORVOKeySet(gt.get(), ProjCoordTransGeoKey, TYPE_SHORT, 1, CT_TransverseMercator);
    ORVOKeySet(gt.get(), ProjLinearUnitsGeoKey, TYPE_SHORT, 1, 9003);
    ORVOKeySet(gt.get(), ProjNatOriginLongGeoKey, TYPE_DOUBLE, 1, -75.0);
    ORVOKeySet(gt.get(), ProjScaleAtNatOriginGeoKey, TYPE_DOUBLE, 1, 0.9996);
    ORVOKeySet(gt.get(), ProjFalseEastingGeoKey, TYPE_DOUBLE, 1, 500000.0 / us_foot);
    ORVOKeySet(gt.get(), ProjFalseNorthingGeoKey, TYPE_DOUBLE, 1, 100000.0 / us_foot);
    const std::string proj4 = Exact(gt.get());
    EXPECT_NE(proj4.find("+x_0=500000"), std::string::npos) << proj4;
    EXPECT_NE(proj4.find("+units=us-ft"), std::string::npos) << proj4;

    // EPSG:32618 in metres, shifted by the false northing, equals the
    // string's feet times the foot.
    PjPtr op(proj_create(ctx_, proj4.c_str()));
    PjPtr utm(proj_create_crs_to_crs(ctx_, "EPSG:4326", "EPSG:32618", nullptr));
    PjPtr utm_n(utm ? proj_normalize_for_visualization(ctx_, utm.get()) : nullptr);
    ASSERT_TRUE(op && utm_n) << proj4;
    for (const auto &[lon, lat] : {std::pair{-75.5, 40.0}, {-73.0, 44.0}}) {
        const PJ_COORD got =
            proj_trans(op.get(), PJ_FWD, proj_coord(lon * kDegToRad, lat * kDegToRad, 0, 0));
        const PJ_COORD want = proj_trans(utm_n.get(), PJ_FWD, proj_coord(lon, lat, 0, 0));
        EXPECT_NEAR(got.xy.x * us_foot, want.xy.x, 0.001);
        EXPECT_NEAR(got.xy.y * us_foot, want.xy.y + 100000.0, 0.001);
    }
}

// NTF (Paris) / Lambert zone II given by keys: angles in grads, the Paris
// meridian by code, the ellipsoid by code.  It must equal EPSG:27572.
TEST_F(ExactProj4, KeyDefinedProjectionInGradsOnTheParisMeridian)
{
    orvo_test::CsvTables tables(orvo_test::BundledTablesDir());
    const auto gt = orvo_test::NewKeyHandle();
    ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    ORVOKeySet(gt.get(), GeogGeodeticDatumGeoKey, TYPE_SHORT, 1, 6807);
    ORVOKeySet(gt.get(), GeogPrimeMeridianGeoKey, TYPE_SHORT, 1, 8903);
    ORVOKeySet(gt.get(), GeogAngularUnitsGeoKey, TYPE_SHORT, 1, 9105);
    ORVOKeySet(gt.get(), ProjLinearUnitsGeoKey, TYPE_SHORT, 1, 9001);
    ORVOKeySet(gt.get(), ProjCoordTransGeoKey, TYPE_SHORT, 1, CT_LambertConfConic_1SP);
    ORVOKeySet(gt.get(), ProjNatOriginLatGeoKey, TYPE_DOUBLE, 1, 52.0);
    ORVOKeySet(gt.get(), ProjNatOriginLongGeoKey, TYPE_DOUBLE, 1, 0.0);
    ORVOKeySet(gt.get(), ProjScaleAtNatOriginGeoKey, TYPE_DOUBLE, 1, 0.99987742);
    ORVOKeySet(gt.get(), ProjFalseEastingGeoKey, TYPE_DOUBLE, 1, 600000.0);
    ORVOKeySet(gt.get(), ProjFalseNorthingGeoKey, TYPE_DOUBLE, 1, 2200000.0);
    const std::string proj4 = Exact(gt.get());
    EXPECT_NE(proj4.find("+lat_0=46.7999999"), std::string::npos) << proj4; // 52 grads
    EXPECT_NE(proj4.find("+pm=2.33722917"), std::string::npos) << proj4;
    EXPECT_LE(Difference(proj4, 27572, {{2.35, 48.85}, {-1.0, 44.0}, {7.0, 49.0}}), 0.001) << proj4;
}

// GeogTOWGS84GeoKey becomes +towgs84, which PROJ applies on the way to
// WGS 84 as the same geocentric translation.
TEST_F(ExactProj4, DatumShiftOfTheFile)
{
    orvo_test::CsvTables tables(orvo_test::BundledTablesDir());
    const auto gt = orvo_test::NewKeyHandle();
    ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeGeographic);
    ORVOKeySet(gt.get(), GeographicTypeGeoKey, TYPE_SHORT, 1, 4275); // NTF, Greenwich
    const double shift[3] = {-168.0, -60.0, 320.0};
    ASSERT_EQ(ORVOKeySet(gt.get(), kGeogTOWGS84GeoKey, TYPE_DOUBLE, 3, shift), 1);
    const std::string proj4 = Exact(gt.get());
    EXPECT_EQ(proj4, "+proj=longlat +a=6378249.2 +b=6356515 +towgs84=-168,-60,320");

    PjPtr to_wgs84(
        proj_create_crs_to_crs(ctx_, (proj4 + " +type=crs").c_str(), "EPSG:4326", nullptr));
    PjPtr helmert(proj_create(ctx_, "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
                                    " +step +proj=cart +a=6378249.2 +b=6356515"
                                    " +step +proj=helmert +x=-168 +y=-60 +z=320"
                                    " +step +inv +proj=cart +ellps=WGS84"
                                    " +step +proj=unitconvert +xy_in=rad +xy_out=deg"));
    ASSERT_TRUE(to_wgs84 && helmert);
    PjPtr to_wgs84_n(proj_normalize_for_visualization(ctx_, to_wgs84.get()));
    const PJ_COORD got = proj_trans(to_wgs84_n.get(), PJ_FWD, proj_coord(2.0, 47.0, 0, 0));
    const PJ_COORD want = proj_trans(helmert.get(), PJ_FWD, proj_coord(2.0, 47.0, 0, 0));
    EXPECT_NEAR(got.lp.lam, want.lp.lam, 1e-8); // about 1 mm
    EXPECT_NEAR(got.lp.phi, want.lp.phi, 1e-8);
    EXPECT_GT(std::fabs(got.lp.lam - 2.0), 1e-4); // the shift was applied

    // Any other count than 3 or 7 is no datum shift.
    const double two[2] = {1.0, 2.0};
    ORVOKeySet(gt.get(), kGeogTOWGS84GeoKey, TYPE_DOUBLE, 2, two);
    EXPECT_EQ(Exact(gt.get()).find("+towgs84"), std::string::npos);
}

// Forms that hold without any table: a UTM zone that only its number
// describes, a south orientated projection given by keys, a geographic
// model without units.
TEST_F(ExactProj4, StringsWithoutTables)
{
    orvo_test::CsvTables none;
    EXPECT_EQ(ExactOfCode(32633).rfind("+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 "
                                       "+y_0=0 ",
                                       0),
              0u)
        << ExactOfCode(32633);

    const auto gt = orvo_test::NewKeyHandle();
    ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    ORVOKeySet(gt.get(), ProjCoordTransGeoKey, TYPE_SHORT, 1, CT_TransvMercator_SouthOrientated);
    ORVOKeySet(gt.get(), ProjNatOriginLongGeoKey, TYPE_DOUBLE, 1, 29.0);
    ORVOKeySet(gt.get(), ProjFalseEastingGeoKey, TYPE_DOUBLE, 1, 1000.5);
    ORVOKeySet(gt.get(), GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 1, 6378137.0);
    ORVOKeySet(gt.get(), GeogInvFlatteningGeoKey, TYPE_DOUBLE, 1, 298.257223563);
    EXPECT_EQ(Exact(gt.get()), "+proj=tmerc +lat_0=0 +lon_0=29 +k=1 +x_0=-1000.5 +y_0=0 "
                               "+axis=wsu +a=6378137 +b=6356752.314245179 +units=m");

    ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeGeographic);
    EXPECT_EQ(Exact(gt.get()), "+proj=longlat +a=6378137 +b=6356752.314245179");
}

} // namespace
