// Projection parameters read from the parameter keys of a handle.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "normalize/projection_slots.h"
#include "support/csv_tables_fixture.h"

namespace {

using orvo_test::HandlePtr;
using orvo_test::NewKeyHandle;

// Sets each key as a single double. The map hands the ids over in ascending order whatever order a
// case lists them in, so no case can depend on the order of setting. A key that fails to set marks
// the test as failed, but the handle is still returned with the others.
HandlePtr HandleWith(const std::map<int, double> &keys)
{
    HandlePtr gt = NewKeyHandle();
    for (const auto &[key, value] : keys)
        EXPECT_EQ(ORVOKeySet(gt.get(), key, TYPE_DOUBLE, 1, value), 1);
    return gt;
}

// A record whose slots hold recognizable values, as an EPSG projection
// would have left them.
ORVODefn Prefilled(int ct)
{
    ORVODefn d{};
    d.CTMethod = static_cast<short>(ct);
    // Slot 3, for example, gets -103 and 9003. No case expects such a value, so a slot that was
    // left alone can be told from one that was rewritten.
    for (int i = 0; i < 10; ++i) {
        d.ParmValues[i] = -100.0 - i;
        d.ParmKeyIds[i] = 9000 + i;
    }
    // Differs from the 7 that a successful read leaves, so the count also shows whether the record
    // was touched.
    d.ParmCount = 3;
    return d;
}

struct SlotWant {
    int slot;
    double value;
    // The id the slot records, which need not be the key its value came from: a longitude found
    // under 3088 is recorded as 3080 for transverse Mercator.
    int key_id;
};

struct Case {
    const char *what;
    int ct;
    std::map<int, double> keys;
    std::vector<SlotWant> want; // slots 0..4; untouched slots keep the prefill
};

// Each case sets a few keys, reads them into a prefilled record and compares slots. Together the
// cases pin the order in which alternative keys are tried: with 3084 at 99 and 3088 at 12, slot 1
// must be 99 and still carry the id 3080.
TEST(ReadProjParmKeys, ChainsDefaultsAndFixedKeyIds)
{
    const Case cases[] = {
        {"TM with longitude and false origin only",
         CT_TransverseMercator,
         {{3080, 9.0}, {3082, 500000.0}, {3083, 10.0}},
         {{0, 0.0, 3081}, {1, 9.0, 3080}, {4, 1.0, 3092}, {5, 500000.0, 3082}, {6, 10.0, 3083}}},
        {"longitude: false origin before centre",
         CT_TransverseMercator,
         {{3088, 12.0}, {3084, 99.0}},
         {{1, 99.0, 3080}}}, // false origin comes before the centre
        {"TM longitude from the centre key",
         CT_TransverseMercator,
         {{3088, 12.0}},
         {{1, 12.0, 3080}}},
        {"false easting from the false origin key",
         CT_TransverseMercator,
         {{3086, 7.0}, {3087, 8.0}},
         {{5, 7.0, 3082}, {6, 8.0, 3083}}},
        {"centre easting before false origin easting",
         CT_TransverseMercator,
         {{3086, 7.0}, {3090, 5.0}, {3091, 6.0}},
         {{5, 5.0, 3082}, {6, 6.0, 3083}}},
        {"TM ignores the centre scale", CT_TransverseMercator, {{3093, 0.5}}, {{4, 1.0, 3092}}},
        {"Cassini takes the centre scale", CT_CassiniSoldner, {{3093, 0.5}}, {{4, 0.5, 3092}}},
        {"polar stereographic prefers the pole longitude",
         CT_PolarStereographic,
         {{3095, -45.0}, {3080, 10.0}, {3081, 90.0}, {3092, 0.994}},
         {{0, 90.0, 3081}, {1, -45.0, 3095}, {4, 0.994, 3092}}},
        {"polar stereographic falls back to the longitude chain",
         CT_PolarStereographic,
         {{3080, 10.0}},
         {{1, 10.0, 3095}}},
        {"oblique Mercator defaults",
         CT_ObliqueMercator,
         {{3093, 0.9999}},
         {{0, 0.0, 3089}, {1, 0.0, 3088}, {2, 0.0, 3094}, {3, 90.0, 3096}, {4, 0.9999, 3093}}},
        {"Lambert 2SP with one parallel",
         CT_LambertConfConic_2SP,
         {{3078, 33.0}, {3085, 23.0}, {3084, -96.0}},
         {{0, 23.0, 3085}, {1, -96.0, 3084}, {2, 33.0, 3078}, {3, 0.0, 3079}}},
        {"Albers",
         CT_AlbersEqualArea,
         {{3078, 29.5}, {3079, 45.5}, {3081, 23.0}, {3080, -96.0}},
         {{0, 29.5, 3078}, {1, 45.5, 3079}, {2, 23.0, 3081}, {3, -96.0, 3080}}},
        {"stereographic uses centre ids",
         CT_Stereographic,
         {{3081, 52.0}, {3080, 5.0}},
         {{0, 52.0, 3089}, {1, 5.0, 3088}, {4, 1.0, 3092}}},
        {"cylindrical equal area",
         CT_CylindricalEqualArea,
         {{3078, 30.0}, {3088, 4.0}},
         {{0, 30.0, 3078}, {1, 4.0, 3080}}},
        {"gnomonic", CT_Gnomonic, {{3089, 1.0}, {3088, 2.0}}, {{0, 1.0, 3089}, {1, 2.0, 3088}}},
        {"Robinson keeps slot 0", CT_Robinson, {{3088, 11.0}}, {{1, 11.0, 3088}}},
        {"angles in grads and feet stay as stored",
         CT_TransverseMercator,
         {{3081, 50.0}, {3080, 2.5969213}, {3082, 1968500.0}},
         {{0, 50.0, 3081}, {1, 2.5969213, 3080}, {5, 1968500.0, 3082}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HandlePtr gt = HandleWith(c.keys);
        ORVODefn d = Prefilled(c.ct);
        const ORVODefn before = d;
        orvo::normalize::ReadProjParmKeys(gt.get(), &d);
        EXPECT_EQ(d.ParmCount, 7);
        std::map<int, SlotWant> want;
        for (const SlotWant &w : c.want)
            want[w.slot] = w;
        // False easting and northing are checked in each case, with 0.0 expected when no key
        // supplies one, so a case lists slots 5 and 6 just when it sets them.
        if (!want.count(5))
            want[5] = {5, 0.0, 3082};
        if (!want.count(6))
            want[6] = {6, 0.0, 3083};
        for (int i = 0; i < 10; ++i) {
            auto it = want.find(i);
            const bool rewritten = it != want.end();
            // Slots of the method row that the case does not list are
            // rewritten too; only check those the case names or that lie
            // outside every row.
            if (rewritten) {
                // The comparison can be exact because values pass through without unit conversion,
                // as the 2.5969213 grads show.
                EXPECT_EQ(d.ParmValues[i], it->second.value) << "slot " << i;
                EXPECT_EQ(d.ParmKeyIds[i], it->second.key_id) << "slot " << i;
            } else if (i >= 7) {
                // The record has ten slots but a read covers seven, so 7 to 9 must come through
                // unchanged.
                EXPECT_EQ(d.ParmValues[i], before.ParmValues[i]) << "slot " << i;
                EXPECT_EQ(d.ParmKeyIds[i], before.ParmKeyIds[i]) << "slot " << i;
            }
        }
    }
}

TEST(ReadProjParmKeys, MethodRowDecidesWhichSlotsChange)
{
    // Robinson writes slot 1, 5 and 6 only; an EPSG value in slot 0 stays.
    HandlePtr gt = HandleWith({{3088, 11.0}});
    ORVODefn d = Prefilled(CT_Robinson);
    orvo::normalize::ReadProjParmKeys(gt.get(), &d);
    // The loop in the test above passes over unlisted slots below 7. Here the four that the
    // Robinson row leaves alone are checked one by one against the prefill.
    for (int i : {0, 2, 3, 4}) {
        EXPECT_EQ(d.ParmValues[i], -100.0 - i);
        EXPECT_EQ(d.ParmKeyIds[i], 9000 + i);
    }
}

TEST(ReadProjParmKeys, UnhandledMethodsChangeNothing)
{
    // The handle holds a longitude and both false origin offsets, so an unchanged record is due to
    // the method and not to a lack of keys.
    HandlePtr gt = HandleWith({{3080, 9.0}, {3082, 1.0}, {3083, 2.0}});
    for (int ct : {0, 2, 4, 5, 6, 29, 32767, -1}) {
        ORVODefn d = Prefilled(ct);
        orvo::normalize::ReadProjParmKeys(gt.get(), &d);
        EXPECT_EQ(d.ParmCount, 3) << "CT " << ct;
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(d.ParmValues[i], -100.0 - i);
            EXPECT_EQ(d.ParmKeyIds[i], 9000 + i);
        }
    }
}

TEST(ReadProjParmKeys, KeysOfAnotherTypeCountAsAbsent)
{
    // The natural origin longitude is a short, so the chain must pass over its 9 and take 4.0 from
    // the false origin key. The easting is text and no other key supplies one, so slot 5 gets the
    // default 0.0 and not 500000.
    HandlePtr gt = NewKeyHandle();
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjNatOriginLongGeoKey, TYPE_SHORT, 1, 9), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjFalseOriginLongGeoKey, TYPE_DOUBLE, 1, 4.0), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjFalseEastingGeoKey, TYPE_ASCII, 0, "500000"), 1);
    ORVODefn d = Prefilled(CT_TransverseMercator);
    orvo::normalize::ReadProjParmKeys(gt.get(), &d);
    EXPECT_EQ(d.ParmValues[1], 4.0);
    EXPECT_EQ(d.ParmValues[5], 0.0);
}

} // namespace
