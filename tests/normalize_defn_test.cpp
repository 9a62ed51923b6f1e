// The normalized definition of a handle's keys, with and without EPSG
// tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/csv_tables_fixture.h"

namespace {

using orvo_test::BundledTablesDir;
using orvo_test::CsvTables;
using orvo_test::HandlePtr;
using orvo_test::NewKeyHandle;

// The assert returns only from this helper, so a failed set marks the test as failed but lets it
// go on.
void SetShort(ORVO *gt, int key, int value)
{
    ASSERT_EQ(ORVOKeySet(gt, key, TYPE_SHORT, 1, value), 1) << key;
}
void SetDouble(ORVO *gt, int key, double value)
{
    ASSERT_EQ(ORVOKeySet(gt, key, TYPE_DOUBLE, 1, value), 1) << key;
}

// A field that ORVOGetDefn leaves alone keeps the fill, which is 0x5a5a = 23130 in a short, and so
// fails the check that reads it.
ORVODefn Normalize(ORVO *gt)
{
    ORVODefn d;
    std::memset(&d, 0x5a, sizeof d); // every field must be set
    EXPECT_EQ(ORVOGetDefn(gt, &d), 1);
    return d;
}

// Compares seven slots, both their values and the keys they are reported under, then wants the
// remaining three zeroed. The array references reject a list of more than seven entries; a shorter
// one would be filled up with zeros.
void ExpectSlots(const ORVODefn &d, const double (&values)[7], const int (&keys)[7])
{
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(d.ParmValues[i], values[i]) << "slot " << i;
        EXPECT_EQ(d.ParmKeyIds[i], keys[i]) << "slot " << i;
    }
    for (int i = 7; i < 10; ++i) {
        EXPECT_EQ(d.ParmValues[i], 0.0);
        EXPECT_EQ(d.ParmKeyIds[i], 0);
    }
}

TEST(GetDefn, HandleWithoutKeysGivesStartingValues)
{
    CsvTables none;
    HandlePtr gt = NewKeyHandle();
    const ORVODefn d = Normalize(gt.get());
    for (short code :
         {d.ModelType, d.PCSCode, d.GCSCode, d.LinearUnitCode, d.AngularUnitCode, d.DatumCode,
          d.PMCode, d.EllipsoidCode, d.ProjectionCode, d.ProjMethodCode, d.CTMethod})
        EXPECT_EQ(code, KvUserDefined);
    // The factors start at 1 and not 0, so a value multiplied by the factor of an unknown unit
    // keeps its number.
    EXPECT_EQ(d.LinearUnitToMeters, 1.0);
    EXPECT_EQ(d.AngularUnitToDegrees, 1.0);
    EXPECT_EQ(d.PMLongitude, 0.0);
    EXPECT_EQ(d.SemiMajorAxis, 0.0);
    EXPECT_EQ(d.SemiMinorAxis, 0.0);
    EXPECT_EQ(d.ParmCount, 0);
    ExpectSlots(d, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(d.MapSys, KvUserDefined);
    EXPECT_EQ(d.Zone, KvUserDefined);
}

TEST(GetDefn, UTMZonesWithoutTablesAreCompletedAsTransverseMercator)
{
    CsvTables none;
    const struct {
        int pcs;
        int map_sys;
        // Southern UTM zones add 10000000 metres so that northings stay positive; the northern
        // zones need no shift.
        double false_northing;
    } cases[] = {
        {32633, MapSysUTMNorth, 0.0},
        {32733, MapSysUTMSouth, 10000000.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pcs);
        HandlePtr gt = NewKeyHandle();
        SetShort(gt.get(), GTModelTypeGeoKey, ModelTypeProjected);
        SetShort(gt.get(), ProjectedCSTypeGeoKey, c.pcs);
        const ORVODefn d = Normalize(gt.get());
        EXPECT_EQ(d.ModelType, ModelTypeProjected);
        EXPECT_EQ(d.PCSCode, c.pcs);
        // The projection code follows from the zone: 32633 gives 16000 + 33, and 32733 gives 16100
        // + 33.
        EXPECT_EQ(d.ProjectionCode, c.pcs == 32633 ? 16033 : 16133);
        EXPECT_EQ(d.GCSCode, 4326);
        EXPECT_EQ(d.DatumCode, 6326); // built-in geographic system
        EXPECT_EQ(d.ProjMethodCode, KvUserDefined);
        EXPECT_EQ(d.CTMethod, CT_TransverseMercator);
        EXPECT_EQ(d.ParmCount, 7);
        // The central meridian of zone 33 is 33 * 6 - 183 = 15 degrees. Slots 2 and 3 are not used
        // by this method, so their key is 0, whereas a used slot names its key even when its value
        // is 0.
        ExpectSlots(d, {0.0, 15.0, 0, 0, 0.9996, 500000.0, c.false_northing},
                    {3081, 3080, 0, 0, 3092, 3082, 3083});
        EXPECT_EQ(d.MapSys, c.map_sys);
        EXPECT_EQ(d.Zone, 33);
    }
}

TEST(GetDefn, UserDefinedPCSTakesTheParameterKeys)
{
    CsvTables none;
    HandlePtr gt = NewKeyHandle();
    SetShort(gt.get(), ProjectedCSTypeGeoKey, KvUserDefined);
    SetShort(gt.get(), ProjCoordTransGeoKey, CT_LambertConfConic_2SP);
    SetDouble(gt.get(), ProjFalseOriginLatGeoKey, 23.0);
    SetDouble(gt.get(), ProjFalseOriginLongGeoKey, -96.0);
    SetDouble(gt.get(), ProjStdParallel1GeoKey, 29.5);
    SetDouble(gt.get(), ProjStdParallel2GeoKey, 45.5);
    // Set under the false origin key but reported under 3082, the plain false easting. The
    // northing is not set at all, and its slot still names 3083 with the value 0.
    SetDouble(gt.get(), ProjFalseOriginEastingGeoKey, 1000.0);
    const ORVODefn d = Normalize(gt.get());
    EXPECT_EQ(d.PCSCode, KvUserDefined);
    EXPECT_EQ(d.ProjectionCode, KvUserDefined);
    EXPECT_EQ(d.CTMethod, CT_LambertConfConic_2SP);
    EXPECT_EQ(d.ParmCount, 7);
    ExpectSlots(d, {23.0, -96.0, 29.5, 45.5, 0, 1000.0, 0},
                {3085, 3084, 3078, 3079, 0, 3082, 3083});
    EXPECT_EQ(d.MapSys, KvUserDefined);
}

TEST(GetDefn, MethodKeyWithoutSlotsKeepsTableSlotsAndSkipsUTMCompletion)
{
    CsvTables none;
    HandlePtr gt = NewKeyHandle();
    SetShort(gt.get(), ProjectedCSTypeGeoKey, 32633);
    SetShort(gt.get(), ProjCoordTransGeoKey, CT_TransvMercator_Modified_Alaska);
    SetDouble(gt.get(), ProjNatOriginLongGeoKey, 15.0);
    const ORVODefn d = Normalize(gt.get());
    EXPECT_EQ(d.CTMethod, CT_TransvMercator_Modified_Alaska);
    EXPECT_EQ(d.ParmCount, 7);
    // The UTM completion would have put 15, 0.9996 and 500000 here. It is skipped because the
    // method key has already named a transformation, and the longitude key has no slot to go to.
    // MapSys below still comes from the PCS code.
    ExpectSlots(d, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(d.MapSys, MapSysUTMNorth);
}

TEST(GetDefn, EllipsoidAxesFromKeys)
{
    CsvTables none;
    const struct {
        // With an inverse flattening f the minor axis is major * (1 - 1 / f), about 6356752.314
        // here. Zero stands for a sphere and has to be caught before the division, which makes the
        // minor axis equal to the major one.
        double inv_f;
        double minor;
    } cases[] = {
        {298.257223563, 6378137.0 * (1.0 - 1.0 / 298.257223563)},
        {0.0, 6378137.0},
    };
    for (const auto &c : cases) {
        HandlePtr gt = NewKeyHandle();
        SetDouble(gt.get(), GeogSemiMajorAxisGeoKey, 6378137.0);
        SetDouble(gt.get(), GeogSemiMinorAxisGeoKey, 1.0); // overridden
        SetDouble(gt.get(), GeogInvFlatteningGeoKey, c.inv_f);
        const ORVODefn d = Normalize(gt.get());
        EXPECT_EQ(d.SemiMajorAxis, 6378137.0);
        EXPECT_DOUBLE_EQ(d.SemiMinorAxis, c.minor);
    }
}

TEST(GetDefn, PrimeMeridianLongitudeKeyIsConvertedFromTheAngularUnit)
{
    CsvTables none;
    HandlePtr gt = NewKeyHandle();
    // 9105 is the grad, 0.9 of a degree. The longitude key is given in that unit, so 2.5 becomes
    // 2.5 * 0.9 = 2.25 degrees.
    SetShort(gt.get(), GeogAngularUnitsGeoKey, 9105);
    SetDouble(gt.get(), GeogPrimeMeridianLongGeoKey, 2.5);
    const ORVODefn d = Normalize(gt.get());
    EXPECT_EQ(d.AngularUnitCode, 9105);
    EXPECT_DOUBLE_EQ(d.AngularUnitToDegrees, 0.9);
    EXPECT_EQ(d.PMCode, KvUserDefined);
    EXPECT_DOUBLE_EQ(d.PMLongitude, 2.25);
}

TEST(GetDefn, KeysStoredWithAnotherTypeCountAsAbsent)
{
    CsvTables none;
    HandlePtr gt = NewKeyHandle();
    // The number would be a valid UTM code if it were converted, so a PCSCode other than
    // user-defined below means that the stored type was not looked at.
    SetDouble(gt.get(), ProjectedCSTypeGeoKey, 32633.0);
    ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_ASCII, 0, "1"), 1);
    SetShort(gt.get(), GeogSemiMajorAxisGeoKey, 6378);
    SetShort(gt.get(), GeogPrimeMeridianLongGeoKey, 2);
    // Two doubles take sixteen bytes where a code needs one short, so type and count have to be
    // checked before a value is copied out.
    const double two[2] = {3.0, 4.0};
    ASSERT_EQ(ORVOKeySet(gt.get(), GeographicTypeGeoKey, TYPE_DOUBLE, 2, two), 1);
    const ORVODefn d = Normalize(gt.get());
    EXPECT_EQ(d.ModelType, KvUserDefined);
    EXPECT_EQ(d.PCSCode, KvUserDefined);
    EXPECT_EQ(d.GCSCode, KvUserDefined);
    EXPECT_EQ(d.ProjectionCode, KvUserDefined);
    EXPECT_EQ(d.SemiMajorAxis, 0.0);
    EXPECT_EQ(d.PMLongitude, 0.0);
}

// Small tables: a PCS on NAD27 with projection 19001, a geographic system
// on the WGS 84 datum, and a transverse Mercator projection.
class GetDefnWithTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PCS 20001 leads to projection 19001 in the second table and to geographic system 4267,
        // with the metre, 9001, as its unit.
        tables_.Write("pcs.csv", "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,UOM_CODE,COORD_OP_CODE,"
                                 "SOURCE_GEOGCRS_CODE,DEPRECATED\n"
                                 "20001,Test TM,9001,19001,4267,0\n");
        // Method 9807 is transverse Mercator, with latitude 10 (8801), longitude 20 (8802) and
        // false easting 300 metres (8806). Scale and false northing are left out, so the tests see
        // their defaults, 1 and 0.
        tables_.Write("projop_wparm.csv",
                      "COORD_OP_CODE,COORD_OP_NAME,COORD_OP_METHOD_CODE,"
                      "PARAMETER_CODE_1,PARAMETER_VALUE_1,PARAMETER_UOM_1,"
                      "PARAMETER_CODE_2,PARAMETER_VALUE_2,PARAMETER_UOM_2,"
                      "PARAMETER_CODE_3,PARAMETER_VALUE_3,PARAMETER_UOM_3\n"
                      "19001,Test projection,9807,8801,10,9102,8802,20,9102,8806,300,9001\n");
    }
    CsvTables tables_;
};

TEST_F(GetDefnWithTables, ParameterKeysRewriteTheKeyMethodSlots)
{
    HandlePtr gt = NewKeyHandle();
    SetShort(gt.get(), ProjectionGeoKey, 19001);
    // The projection alone would fill the slots from the table with 10, 20 and 300. The method key
    // then fills them anew from the parameter keys, of which only the longitude is set, so 21
    // appears and the others are 0, 1 and 0.
    SetShort(gt.get(), ProjCoordTransGeoKey, CT_TransverseMercator);
    SetDouble(gt.get(), ProjNatOriginLongGeoKey, 21.0);
    const ORVODefn d = Normalize(gt.get());
    EXPECT_EQ(d.ProjectionCode, 19001);
    EXPECT_EQ(d.ProjMethodCode, 9807);
    EXPECT_EQ(d.CTMethod, CT_TransverseMercator);
    // The table's latitude and false easting give way to the key defaults.
    ExpectSlots(d, {0.0, 21.0, 0, 0, 1.0, 0.0, 0.0}, {3081, 3080, 0, 0, 3092, 3082, 3083});
}

TEST_F(GetDefnWithTables, PCSProjectionIsNotReplacedAndGeographicKeyWins)
{
    HandlePtr gt = NewKeyHandle();
    SetShort(gt.get(), ProjectedCSTypeGeoKey, 20001);
    // Has no effect, because the PCS row already supplies projection 19001. The geographic key on
    // the next line works the other way round: its 4326 replaces the 4267 of the row.
    SetShort(gt.get(), ProjectionGeoKey, 16033);
    SetShort(gt.get(), GeographicTypeGeoKey, 4326);
    const ORVODefn d = Normalize(gt.get());
    EXPECT_EQ(d.ProjectionCode, 19001);
    EXPECT_EQ(d.LinearUnitCode, 9001);
    EXPECT_EQ(d.GCSCode, 4326);
    EXPECT_EQ(d.DatumCode, 6326);
    EXPECT_EQ(d.PMCode, 8901);
    EXPECT_EQ(d.AngularUnitCode, 9108);
    EXPECT_EQ(d.CTMethod, CT_TransverseMercator);
    ExpectSlots(d, {10.0, 20.0, 0, 0, 1.0, 300.0, 0.0}, {3081, 3080, 0, 0, 3092, 3082, 3083});
    EXPECT_EQ(d.MapSys, KvUserDefined);
}

TEST_F(GetDefnWithTables, ReleasesTheTableCacheAtItsEnd)
{
    HandlePtr gt = NewKeyHandle();
    SetShort(gt.get(), ProjectedCSTypeGeoKey, 20001);
    const std::string pcs = tables_.Path("pcs.csv");
    // Brings the table into the cache. Without this first read the later lookup would go to the
    // file in any case and prove nothing.
    EXPECT_STREQ(orvoCSVGetField(pcs.c_str(), "COORD_REF_SYS_CODE", "20001", CSVMatchInteger,
                                 "COORD_REF_SYS_NAME"),
                 "Test TM");
    Normalize(gt.get());
    // Same path, new name in the row: the lookup below gives Reloaded only if the call before
    // dropped the cached table; otherwise it still finds Test TM.
    tables_.Write("pcs.csv", "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,UOM_CODE,COORD_OP_CODE,"
                             "SOURCE_GEOGCRS_CODE,DEPRECATED\n"
                             "20001,Reloaded,9001,19001,4267,0\n");
    EXPECT_STREQ(orvoCSVGetField(pcs.c_str(), "COORD_REF_SYS_CODE", "20001", CSVMatchInteger,
                                 "COORD_REF_SYS_NAME"),
                 "Reloaded");
}

class GetDefnBundled : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running, so the tests can rely on the tables
    // without asking whether tables_ was made.
    void SetUp() override
    {
        dir_ = BundledTablesDir();
        if (dir_.empty())
            GTEST_SKIP() << "data/epsg_csv is not there yet";
        tables_ = std::make_unique<CsvTables>(dir_);
    }
    // Only the model type and the PCS code are set, so whatever else the definition holds was
    // looked up or is a default.
    ORVODefn ForPCS(int pcs)
    {
        HandlePtr gt = NewKeyHandle();
        SetShort(gt.get(), GTModelTypeGeoKey, ModelTypeProjected);
        SetShort(gt.get(), ProjectedCSTypeGeoKey, pcs);
        return Normalize(gt.get());
    }
    std::string dir_;
    std::unique_ptr<CsvTables> tables_;
};

TEST_F(GetDefnBundled, UTMZoneFromTheTables)
{
    const ORVODefn d = ForPCS(32633);
    EXPECT_EQ(d.ProjectionCode, 16033);
    EXPECT_EQ(d.ProjMethodCode, 9807);
    EXPECT_EQ(d.CTMethod, CT_TransverseMercator);
    EXPECT_EQ(d.GCSCode, 4326);
    EXPECT_EQ(d.DatumCode, 6326);
    EXPECT_EQ(d.EllipsoidCode, 7030);
    EXPECT_EQ(d.SemiMajorAxis, 6378137.0);
    EXPECT_NEAR(d.SemiMinorAxis, 6356752.314245, 1e-6);
    EXPECT_EQ(d.PMCode, 8901);
    EXPECT_EQ(d.LinearUnitCode, 9001);
    ExpectSlots(d, {0, 15, 0, 0, 0.9996, 500000, 0}, {3081, 3080, 0, 0, 3092, 3082, 3083});
    EXPECT_EQ(d.MapSys, MapSysUTMNorth);
    EXPECT_EQ(d.Zone, 33);
}

TEST_F(GetDefnBundled, ParisLambertInGradsBecomesDegrees)
{
    const ORVODefn d = ForPCS(27572);
    EXPECT_EQ(d.GCSCode, 4807);
    EXPECT_EQ(d.PMCode, 8903);
    // This system is defined in grads: the Paris meridian is 2.5969213 * 0.9 = 2.33722917 degrees,
    // and the latitude below is converted with the same factor.
    EXPECT_NEAR(d.PMLongitude, 2.33722917, 1e-8);
    EXPECT_EQ(d.CTMethod, CT_LambertConfConic_1SP);
    EXPECT_NEAR(d.ParmValues[0], 46.8, 1e-12); // 52 grads
    EXPECT_NEAR(d.ParmValues[4], 0.99987742, 1e-12);
    EXPECT_EQ(d.ParmValues[5], 600000.0);
    EXPECT_EQ(d.ParmValues[6], 2200000.0);
}

TEST_F(GetDefnBundled, StatePlaneInUSFeet)
{
    const ORVODefn d = ForPCS(2263); // NAD83 / New York Long Island (ftUS)
    EXPECT_EQ(d.LinearUnitCode, 9003);
    EXPECT_NEAR(d.LinearUnitToMeters, 1200.0 / 3937.0, 1e-15);
    EXPECT_EQ(d.CTMethod, CT_LambertConfConic_2SP);
    EXPECT_NEAR(d.ParmValues[2], 41 + 2 / 60.0, 1e-12);
    // Slots are in metres even though the definition's own unit is the US survey foot: 984250 *
    // 1200 / 3937 = 300000.
    EXPECT_NEAR(d.ParmValues[5], 300000.0, 1e-3); // feet converted to metres
}

// Systems whose method came without a transformation, or whose rows give
// a slot under the method's own parameter code or in another unit.
TEST_F(GetDefnBundled, EveryMappedMethodFillsItsSlots)
{
    const struct {
        int pcs;
        int ct;
        // This vector and the next need seven entries each, as the loop below indexes them without
        // a check. The keys differ by method: 3081 and 3080 for a natural origin, 3089 and 3088
        // for a projection centre.
        std::vector<double> slots;
        std::vector<int> keys;
    } cases[] = {
        {5070,
         CT_AlbersEqualArea,
         {29.5, 45.5, 23, -96, 0, 0, 0},
         {3078, 3079, 3081, 3080, 0, 3082, 3083}},
        {3035,
         CT_LambertAzimEqualArea,
         {52, 10, 0, 0, 0, 4321000, 3210000},
         {3089, 3088, 0, 0, 0, 3082, 3083}},
        {3031,
         CT_PolarStereographic,
         {-71, 0, 0, 0, 1, 0, 0},
         {3081, 3080, 0, 0, 3092, 3082, 3083}},
        {3388, CT_Mercator, {42, 51, 0, 0, 1, 0, 0}, {3081, 3080, 0, 0, 3092, 3082, 3083}},
        {3078,
         CT_ObliqueMercator,
         {45.30916666666666, -86, 337.25556, 337.25556, 0.9996, 2546731.496, -4354009.816},
         {3089, 3088, 3094, 3096, 3093, 3082, 3083}},
        {6933, CT_CylindricalEqualArea, {30, 0, 0, 0, 0, 0, 0}, {3078, 3080, 0, 0, 0, 3082, 3083}},
        {3167,
         CT_ObliqueMercator,
         {4, 102.25, 323.0257905, 323.1301023611111, 0.99984, 40000 * 20.116756, 0},
         {3089, 3088, 3094, 3096, 3093, 3082, 3083}},
    };
    // Two rows need a closer look. For 3167 the false easting is 40000 chains, which is 40000 *
    // 20.116756 = 804670.24 metres. For 3031 the standard parallel, -71, takes the latitude slot
    // and the scale is 1.
    for (const auto &c : cases) {
        const ORVODefn d = ForPCS(c.pcs);
        SCOPED_TRACE(c.pcs);
        EXPECT_EQ(d.CTMethod, c.ct);
        for (int i = 0; i < 7; ++i) {
            EXPECT_NEAR(d.ParmValues[i], c.slots[i], 1e-9) << "slot " << i;
            EXPECT_EQ(d.ParmKeyIds[i], c.keys[i]) << "slot " << i;
        }
    }
    // Pseudo-Mercator stays without a transformation: CT 7 would put its
    // spherical formulas on the WGS 84 ellipsoid.
    EXPECT_EQ(ForPCS(3857).CTMethod, KvUserDefined);
}

} // namespace

// The combined call gives what the two calls give one after the other,
// for a projected, a geographic and a user-defined system.
TEST_F(GetDefnBundled, DefinitionAndExactStringFromOneNormalization)
{
    const auto projected = [](int pcs) {
        HandlePtr gt = NewKeyHandle();
        SetShort(gt.get(), GTModelTypeGeoKey, ModelTypeProjected);
        SetShort(gt.get(), ProjectedCSTypeGeoKey, pcs);
        return gt;
    };
    std::vector<HandlePtr> handles;
    handles.push_back(projected(32633));
    handles.push_back(projected(27572));
    // No PCS here: the definition starts from geographic system 4807, whose prime meridian is
    // Paris and whose angles are in grads, so the conversions of both are compared too.
    handles.push_back(NewKeyHandle());
    SetShort(handles.back().get(), GTModelTypeGeoKey, ModelTypeGeographic);
    SetShort(handles.back().get(), GeographicTypeGeoKey, 4807);
    // The user-defined system has no row to look up, so its method and centre latitude come from
    // the keys alone.
    handles.push_back(projected(KvUserDefined));
    SetShort(handles.back().get(), ProjCoordTransGeoKey, CT_LambertAzimEqualArea);
    SetDouble(handles.back().get(), ProjCenterLatGeoKey, 52.0);
    for (const HandlePtr &gt : handles) {
        const ORVODefn separate = Normalize(gt.get());
        char *alone = ORVOGetExactProj4Defn(gt.get());
        ORVODefn together;
        std::memset(&together, 0xa5, sizeof together);
        char *both = ORVOGetDefnAndExactProj4(gt.get(), &together);
        ASSERT_NE(alone, nullptr);
        ASSERT_NE(both, nullptr);
        EXPECT_STREQ(both, alone);
        // A field that neither call sets holds 0x5a in one struct and 0xa5 in the other, so the
        // byte comparison catches it. It also covers fields that no other check in this test
        // reads.
        EXPECT_EQ(std::memcmp(&together, &separate, sizeof separate), 0) << alone;
        // Both strings belong to the caller and are released with free, not delete.
        std::free(alone);
        std::free(both);
    }
}
