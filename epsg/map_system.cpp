// UTM and US State Plane systems: EPSG PCS and projection codes to map
// system and zone and back, by code arithmetic and the State Plane table.
#include <climits>

#include "epsg/state_plane_table.h"
#include "orvo.h"

namespace orvo::epsg {
namespace {

// Tennessee on NAD27 and Kentucky North on NAD83 carry projection codes
// outside the 10000 + zone / 10030 + zone scheme.
constexpr int kTennessee27Zone = 4100;
constexpr int kTennessee27Projection = 15302;
constexpr int kTennessee27PCS = 2204;
constexpr int kKentuckyNorth83Zone = 1601;
constexpr int kKentuckyNorth83Projection = 15303;
constexpr int kKentuckyNorth83PCS = 2205;

// Codes are ints from the caller; a sum that leaves the range of int is no
// code at all rather than an overflow.
int CodeSum(long long base, int offset)
{
    const long long sum = base + offset;
    return sum >= INT_MIN && sum <= INT_MAX ? static_cast<int>(sum) : KvUserDefined;
}

int StatePlanePCSOfProjection(int projection)
{
    for (const orvo::epsg::StatePlanePair *row = orvo::epsg::StatePlaneTable;
         row->PCSCode != KvUserDefined; ++row) {
        if (row->ProjectionCode == projection)
            return row->PCSCode;
    }
    return projection;
}

int StatePlaneProjectionOfPCS(int pcs)
{
    for (const orvo::epsg::StatePlanePair *row = orvo::epsg::StatePlaneTable;
         row->PCSCode != KvUserDefined; ++row) {
        if (row->PCSCode == pcs)
            return row->ProjectionCode;
    }
    return pcs;
}

struct UTMRange {
    int first_pcs;
    int last_pcs;
    int map_sys;
    int datum;
    int zone_base;
};

constexpr UTMRange kUTMRanges[] = {
    {26703, 26722, MapSysUTMNorth, 4267, 26700},
    {26903, 26923, MapSysUTMNorth, 4269, 26900},
    {32201, 32260, MapSysUTMNorth, 4322, 32200},
    {32301, 32360, MapSysUTMSouth, 4322, 32300},
    {32401, 32460, MapSysUTMNorth, 4324, 32400},
    {32501, 32560, MapSysUTMSouth, 4324, 32500},
    {32601, 32660, MapSysUTMNorth, 4326, 32600},
    {32701, 32760, MapSysUTMSouth, 4326, 32700},
    // SAD69 zones 18N to 22N and 17S to 25S: their datum has no code here.
    {29118, 29122, MapSysUTMNorth, KvUserDefined, 29100},
    {29177, 29185, MapSysUTMSouth, KvUserDefined, 29160},
};

} // namespace
} // namespace orvo::epsg

using namespace orvo::epsg;

extern "C" {

ORVO_API int ORVOMapSysToPCS(int mapsys, int datum, int zone)
{
    switch (mapsys) {
    case MapSysUTMNorth:
        switch (datum) {
        case 4267: return CodeSum(26700, zone);
        case 4269: return CodeSum(26900, zone);
        case 4322: return CodeSum(32200, zone);
        case 4324: return CodeSum(32400, zone);
        case 4326: return CodeSum(32600, zone);
        default: return KvUserDefined;
        }
    case MapSysUTMSouth:
        switch (datum) {
        case 4322: return CodeSum(32300, zone);
        case 4324: return CodeSum(32500, zone);
        case 4326: return CodeSum(32700, zone);
        default: return KvUserDefined;
        }
    case MapSysStatePlane27:
        if (zone == kTennessee27Zone)
            return kTennessee27PCS;
        return StatePlanePCSOfProjection(CodeSum(10000, zone));
    case MapSysStatePlane83:
        if (zone == kKentuckyNorth83Zone)
            return kKentuckyNorth83PCS;
        return StatePlanePCSOfProjection(CodeSum(10030, zone));
    default: return KvUserDefined;
    }
}

ORVO_API int ORVOMapSysToProj(int mapsys, int zone)
{
    switch (mapsys) {
    case MapSysUTMNorth: return CodeSum(16000, zone);
    case MapSysUTMSouth: return CodeSum(16100, zone);
    case MapSysStatePlane27:
        if (zone == kTennessee27Zone)
            return kTennessee27Projection;
        return CodeSum(10000, zone);
    case MapSysStatePlane83:
        if (zone == kKentuckyNorth83Zone)
            return kKentuckyNorth83Projection;
        return CodeSum(10030, zone);
    default: return KvUserDefined;
    }
}

ORVO_API int ORVOPCSToMapSys(int pcs, int *datum, int *zone)
{
    int map_sys = KvUserDefined;
    int datum_code = KvUserDefined;
    int zone_number = KvUserDefined;

    for (const UTMRange &range : kUTMRanges) {
        if (pcs < range.first_pcs || pcs > range.last_pcs)
            continue;
        map_sys = range.map_sys;
        datum_code = range.datum;
        zone_number = pcs - range.zone_base;
        break;
    }

    // A State Plane PCS becomes its projection code; a projection code
    // passed in place of a PCS code is read the same way.  The two special
    // projection codes stand for the zones they were made for, Tennessee
    // 4100 on NAD27 and Kentucky North 1601 on NAD83, so that this is the
    // inverse of ORVOMapSysToProj; their digits would give the zones 5302
    // and 5303, which do not exist.
    const int projection = StatePlaneProjectionOfPCS(pcs);
    if (projection == kTennessee27Projection) {
        map_sys = MapSysStatePlane27;
        datum_code = 4267;
        zone_number = kTennessee27Zone;
    } else if (projection == kKentuckyNorth83Projection) {
        map_sys = MapSysStatePlane83;
        datum_code = 4269;
        zone_number = kKentuckyNorth83Zone;
    } else if (projection >= 10000 && projection <= 15900) {
        if (projection % 100 >= 30) {
            map_sys = MapSysStatePlane83;
            datum_code = 4269;
            zone_number = projection - 10030;
        } else {
            map_sys = MapSysStatePlane27;
            datum_code = 4267;
            zone_number = projection - 10000;
        }
    }

    if (datum != nullptr)
        *datum = datum_code;
    if (zone != nullptr)
        *zone = zone_number;
    return map_sys;
}

ORVO_API int ORVOProjToMapSys(int projection, int *zone)
{
    int map_sys = KvUserDefined;
    int zone_number = KvUserDefined;

    // The special codes 15302 and 15303 lie outside the State Plane range
    // accepted here and name no map system, both alike: a definition keeps
    // them as its projection code, which the projection lookup resolves.
    if (projection >= 16001 && projection <= 16060) {
        map_sys = MapSysUTMNorth;
        zone_number = projection - 16000;
    } else if (projection >= 16101 && projection <= 16160) {
        map_sys = MapSysUTMSouth;
        zone_number = projection - 16100;
    } else if (projection >= 10101 && projection <= 15299) {
        if (projection % 100 >= 30) {
            map_sys = MapSysStatePlane83;
            zone_number = projection - 10030;
        } else {
            map_sys = MapSysStatePlane27;
            zone_number = projection - 10000;
        }
    }

    if (zone != nullptr)
        *zone = zone_number;
    return map_sys;
}

} // extern "C"
