// UTM and State Plane codes: map system and zone to PCS and projection
// codes and back, and the built-in State Plane table behind them.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "epsg/state_plane_table.h"
#include "orvo.h"

namespace {

using orvo::epsg::kStatePlaneRowCount;
using orvo::epsg::StatePlaneTable;

// Checks the arithmetic and table lookups that link a map system and zone to PCS and projection
// codes, in both directions. The first test walks the built-in State Plane table and feeds the
// zone decoded from each regular row back through the forward functions, which must return the
// same codes. The others use fixed cases for UTM series, gaps, special zones and extreme integers.
// KvUserDefined is the answer wherever no code or system fits. These tests need no table directory
// and share no state.
TEST(StatePlaneTable, RowsFollowTheZoneScheme)
{
    // The table holds one entry more than kStatePlaneRowCount: an end marker, which makes this
    // index valid to read.
    EXPECT_EQ(StatePlaneTable[kStatePlaneRowCount].PCSCode, KvUserDefined);
    EXPECT_EQ(StatePlaneTable[kStatePlaneRowCount].ProjectionCode, 0);
    EXPECT_EQ(StatePlaneTable[0].PCSCode, 26929);
    // The NAD83 rows end at index 121 and the NAD27 rows start at 122; the datum test in the loop
    // relies on this split.
    EXPECT_EQ(StatePlaneTable[121].PCSCode, 32161);
    EXPECT_EQ(StatePlaneTable[122].PCSCode, 26729);
    EXPECT_EQ(StatePlaneTable[kStatePlaneRowCount - 1].PCSCode, 32059);

    // insert().second is false for a value already present, so a repeated code fails at its second
    // row.
    std::set<int> pcs_codes, projection_codes;
    for (int i = 0; i < kStatePlaneRowCount; ++i) {
        const int pcs = StatePlaneTable[i].PCSCode;
        const int projection = StatePlaneTable[i].ProjectionCode;
        EXPECT_TRUE(pcs_codes.insert(pcs).second) << "PCS twice: " << pcs;
        EXPECT_TRUE(projection_codes.insert(projection).second)
            << "projection twice: " << projection;
        // Both special rows are left out of the regular checks: 15303 ends in 03, below the 30
        // that marks NAD83, and 2204 lies outside the PCS ranges. 26979 would not survive the
        // round trip either, since its zone 1601 maps forward to 2205.
        if (pcs == 26979) {
            EXPECT_EQ(projection, 15303);
            continue;
        }
        if (pcs == 2204) {
            EXPECT_EQ(projection, 15302);
            continue;
        }
        const bool nad83 = i < 122;
        if (nad83) {
            EXPECT_TRUE((pcs >= 26929 && pcs <= 26998) || (pcs >= 32100 && pcs <= 32161)) << pcs;
        } else {
            EXPECT_TRUE((pcs >= 26729 && pcs <= 26798) || (pcs >= 32001 && pcs <= 32059)) << pcs;
        }
        // NAD83 projection codes are the NAD27 ones plus 30: zone 101 is 10101 in NAD27 and 10131
        // in NAD83. The last two digits therefore tell the datum.
        EXPECT_EQ(projection % 100 >= 30, nad83) << pcs << "/" << projection;
        // The inverse functions agree with every regular row.
        int datum = 0, zone = 0;
        EXPECT_EQ(ORVOPCSToMapSys(pcs, &datum, &zone),
                  nad83 ? MapSysStatePlane83 : MapSysStatePlane27)
            << pcs;
        EXPECT_EQ(datum, nad83 ? 4269 : 4267);
        const int mapsys = nad83 ? MapSysStatePlane83 : MapSysStatePlane27;
        // The zone comes from the ORVOPCSToMapSys call above. For 26929 it is 101, which must lead
        // back to projection 10131 and PCS 26929.
        EXPECT_EQ(ORVOMapSysToProj(mapsys, zone), projection) << pcs;
        EXPECT_EQ(ORVOMapSysToPCS(mapsys, datum, zone), pcs);
    }
}

TEST(MapSysToPCS, UTMAndStatePlane)
{
    struct Case {
        int mapsys, datum, zone, pcs;
    };
    // A UTM code is a base for datum and hemisphere plus the zone, as in 32600 + 33 = 32633. For
    // State Plane the map system alone decides and the datum is ignored, hence the rows with datum
    // 0 and 4326.
    const Case cases[] = {
        {MapSysUTMNorth, 4326, 33, 32633},
        {MapSysUTMNorth, 4267, 10, 26710},
        {MapSysUTMNorth, 4269, 10, 26910},
        {MapSysUTMNorth, 4322, 1, 32201},
        {MapSysUTMNorth, 4324, 60, 32460},
        {MapSysUTMSouth, 4326, 33, 32733},
        {MapSysUTMSouth, 4322, 2, 32302},
        {MapSysUTMSouth, 4324, 3, 32503},
        {MapSysUTMSouth, 4267, 33, KvUserDefined}, // no NAD27 southern UTM
        {MapSysUTMNorth, 4230, 33, KvUserDefined},
        {MapSysUTMNorth, 4326, 0, 32600}, // zones are not range checked
        {MapSysStatePlane27, 0, 101, 26729},
        {MapSysStatePlane83, 4326, 101, 26929},
        {MapSysStatePlane27, 4267, 4100, 2204},
        {MapSysStatePlane83, 4269, 1601, 2205},
        {MapSysStatePlane27, 4267, 103, 10103}, // no row: the projection code
        {MapSysStatePlane83, 4269, 2500, 32100},
        {0, 4326, 33, KvUserDefined},
        {KvUserDefined, 4326, 33, KvUserDefined},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ORVOMapSysToPCS(c.mapsys, c.datum, c.zone), c.pcs)
            << c.mapsys << " " << c.datum << " " << c.zone;
    }
}

TEST(MapSysToProj, UTMAndStatePlane)
{
    EXPECT_EQ(ORVOMapSysToProj(MapSysUTMNorth, 33), 16033);
    EXPECT_EQ(ORVOMapSysToProj(MapSysUTMSouth, 60), 16160);
    EXPECT_EQ(ORVOMapSysToProj(MapSysStatePlane27, 101), 10101);
    // The special zones bypass the formula, which would give 14100 here and 11631 for zone 1601 in
    // NAD83.
    EXPECT_EQ(ORVOMapSysToProj(MapSysStatePlane27, 4100), 15302);
    EXPECT_EQ(ORVOMapSysToProj(MapSysStatePlane83, 101), 10131);
    EXPECT_EQ(ORVOMapSysToProj(MapSysStatePlane83, 1601), 15303);
    EXPECT_EQ(ORVOMapSysToProj(-9005, 1), KvUserDefined);
}

TEST(PCSToMapSys, UTMStatePlaneAndNone)
{
    struct Case {
        int pcs, mapsys, datum, zone;
    };
    // Codes just outside a series must not match: 26703 is UTM zone 3 but 26702 is nothing, and
    // 26923 is zone 23 but 26723 is nothing. For 29118 and 29180 the zone is known but the datum
    // is not, so only the datum is KvUserDefined.
    const Case cases[] = {
        {26729, MapSysStatePlane27, 4267, 101},
        {32100, MapSysStatePlane83, 4269, 2500},
        {32633, MapSysUTMNorth, 4326, 33},
        {32760, MapSysUTMSouth, 4326, 60},
        {26703, MapSysUTMNorth, 4267, 3},
        {26923, MapSysUTMNorth, 4269, 23},
        {32301, MapSysUTMSouth, 4322, 1},
        {32460, MapSysUTMNorth, 4324, 60},
        {29118, MapSysUTMNorth, KvUserDefined, 18},
        {29180, MapSysUTMSouth, KvUserDefined, 20},
        {10131, MapSysStatePlane83, 4269, 101}, // a projection code passed in
        {15900, MapSysStatePlane27, 4267, 5900},
        {4326, KvUserDefined, KvUserDefined, KvUserDefined},
        {26702, KvUserDefined, KvUserDefined, KvUserDefined},
        {26723, KvUserDefined, KvUserDefined, KvUserDefined},
        {15901, KvUserDefined, KvUserDefined, KvUserDefined},
        {9999, KvUserDefined, KvUserDefined, KvUserDefined},
        // The two special rows name the zones they were made for.
        {2204, MapSysStatePlane27, 4267, 4100},
        {26979, MapSysStatePlane83, 4269, 1601},
        {15302, MapSysStatePlane27, 4267, 4100},
        {15303, MapSysStatePlane83, 4269, 1601},
    };
    for (const Case &c : cases) {
        // The -1 markers prove that both outputs are written even when no system matches.
        int datum = -1, zone = -1;
        EXPECT_EQ(ORVOPCSToMapSys(c.pcs, &datum, &zone), c.mapsys) << c.pcs;
        EXPECT_EQ(datum, c.datum) << c.pcs;
        EXPECT_EQ(zone, c.zone) << c.pcs;
    }
    // Either output pointer may be null, together or alone.
    EXPECT_EQ(ORVOPCSToMapSys(32633, nullptr, nullptr), MapSysUTMNorth);
    int zone = -1;
    EXPECT_EQ(ORVOPCSToMapSys(26929, nullptr, &zone), MapSysStatePlane83);
    EXPECT_EQ(zone, 101);
}

TEST(ProjToMapSys, UTMStatePlaneAndNone)
{
    struct Case {
        int projection, mapsys, zone;
    };
    // 15299 ends in 99, so it is read as NAD83 and its zone is 15299 - 10030 = 5269, with no check
    // that such a zone exists. UTM zones, by contrast, are limited to 1 to 60, so 16000 and 16061
    // fall out.
    const Case cases[] = {
        {16033, MapSysUTMNorth, 33},
        {16001, MapSysUTMNorth, 1},
        {16160, MapSysUTMSouth, 60},
        {10131, MapSysStatePlane83, 101},
        {10101, MapSysStatePlane27, 101},
        {15299, MapSysStatePlane83, 5269},
        {16000, KvUserDefined, KvUserDefined},
        {16061, KvUserDefined, KvUserDefined},
        {10100, KvUserDefined, KvUserDefined},
        // The special codes lie outside the State Plane range read here.
        {15302, KvUserDefined, KvUserDefined},
        {15303, KvUserDefined, KvUserDefined},
    };
    for (const Case &c : cases) {
        int zone = -1;
        EXPECT_EQ(ORVOProjToMapSys(c.projection, &zone), c.mapsys) << c.projection;
        EXPECT_EQ(zone, c.zone) << c.projection;
    }
    EXPECT_EQ(ORVOProjToMapSys(16033, nullptr), MapSysUTMNorth);
}

TEST(MapSystem, AnyIntIsSafe)
{
    // Extreme zones and codes give no code rather than an overflow.
    for (int value : {INT_MIN, INT_MIN + 1, -1, 0, 32767, 65536 + 26729, INT_MAX}) {
        int datum = 0, zone = 0;
        // Results are dropped in these loops: the calls only have to return, and a build with
        // overflow checks would report bad arithmetic.
        ORVOPCSToMapSys(value, &datum, &zone);
        ORVOProjToMapSys(value, &zone);
        // The value also serves as a map system, which adds numbers that name none.
        for (int mapsys :
             {MapSysUTMNorth, MapSysUTMSouth, MapSysStatePlane27, MapSysStatePlane83, value}) {
            ORVOMapSysToPCS(mapsys, 4326, value);
            // Here the datum is extreme and the zone ordinary, the reverse of the call before.
            ORVOMapSysToPCS(mapsys, value, 33);
            ORVOMapSysToProj(mapsys, value);
        }
    }
    // Adding 32600 to INT_MAX would overflow a signed int, which is undefined behaviour, so the
    // zone has to be rejected before the sum.
    EXPECT_EQ(ORVOMapSysToPCS(MapSysUTMNorth, 4326, INT_MAX), KvUserDefined);
    EXPECT_EQ(ORVOMapSysToProj(MapSysStatePlane83, INT_MAX), KvUserDefined);
    // Cut to 16 bits, this value would be 26729, a valid State Plane code.
    EXPECT_EQ(ORVOPCSToMapSys(65536 + 26729, nullptr, nullptr), KvUserDefined);
}

} // namespace
