// Projection parameters of a file that gives its method as
// ProjCoordTransGeoKey: each slot value comes from the first key of a chain
// that exists, or from the chain's default.  Values stay in the file's
// units.
#include <initializer_list>

#include "normalize/key_reads.h"
#include "normalize/projection_slots.h"

namespace orvo::normalize {
namespace {

// The order of keys is the precedence: the first one that reads wins, even when its value is 0,
// and the rest are not tried. With a false origin latitude of 40 and a centre latitude of 45 but
// no natural origin, Latitude gives 40.
double ReadChain(ORVO *gt, std::initializer_list<int> keys, double fallback)
{
    double value = 0.0;
    for (int key : keys)
        if (ReadDoubleKey(gt, key, &value))
            return value;
    return fallback;
}

// The value chains; the coordinate chains try natural origin, false
// origin, centre in that order.
double Latitude(ORVO *gt)
{
    return ReadChain(gt, {ProjNatOriginLatGeoKey, ProjFalseOriginLatGeoKey, ProjCenterLatGeoKey},
                     0.0);
}
double Longitude(ORVO *gt)
{
    return ReadChain(gt, {ProjNatOriginLongGeoKey, ProjFalseOriginLongGeoKey, ProjCenterLongGeoKey},
                     0.0);
}
// Falls back to the whole longitude chain, so 0 results only when none of the four keys can be
// read.
double PoleLongitude(ORVO *gt)
{
    double value = 0.0;
    if (ReadDoubleKey(gt, ProjStraightVertPoleLongGeoKey, &value))
        return value;
    return Longitude(gt);
}
double NatOriginScale(ORVO *gt) { return ReadChain(gt, {ProjScaleAtNatOriginGeoKey}, 1.0); }
// Unlike NatOriginScale, accepts the scale at the centre when the one at the natural origin is
// absent.
double AnyScale(ORVO *gt)
{
    return ReadChain(gt, {ProjScaleAtNatOriginGeoKey, ProjScaleAtCenterGeoKey}, 1.0);
}
double Azimuth(ORVO *gt) { return ReadChain(gt, {ProjAzimuthAngleGeoKey}, 0.0); }
double RectifiedGridAngle(ORVO *gt) { return ReadChain(gt, {ProjRectifiedGridAngleGeoKey}, 90.0); }
double StdParallel1(ORVO *gt) { return ReadChain(gt, {ProjStdParallel1GeoKey}, 0.0); }
double StdParallel2(ORVO *gt) { return ReadChain(gt, {ProjStdParallel2GeoKey}, 0.0); }

// Binds a slot to the function that finds its value and to the key id recorded beside it. The id
// is a fixed label for the method, not the key the chain happened to read.
struct Slot {
    int index;
    double (*chain)(ORVO *);
    int key_id;
};

// Returns the slots written as bits.
int Store(ORVODefn *defn, ORVO *gt, std::initializer_list<Slot> slots)
{
    int written = 0;
    for (const Slot &slot : slots) {
        // The id is stored even if the value is a default or came from a later key of the chain.
        // Slots missing from the list keep what the definition held before.
        defn->ParmValues[slot.index] = slot.chain(gt);
        defn->ParmKeyIds[slot.index] = slot.key_id;
        written |= 1 << slot.index;
    }
    return written;
}

// Writes slots 0 to 4 for a handled method and returns them as bits; -1
// for any other method.
int StoreMethodSlots(ORVO *gt, ORVODefn *defn)
{
    // What a slot means depends on the method: the standard parallels go to slots 2 and 3 for
    // CT_LambertConfConic_2SP, but to 0 and 1 for CT_AlbersEqualArea, which moves latitude and
    // longitude to 2 and 3.
    switch (defn->CTMethod) {
    case CT_TransverseMercator:
    case CT_Mercator:
    case CT_LambertConfConic_1SP:
    case CT_ObliqueStereographic:
    case CT_TransvMercator_SouthOrientated:
        return Store(defn, gt,
                     {{0, Latitude, 3081}, {1, Longitude, 3080}, {4, NatOriginScale, 3092}});
    case CT_CassiniSoldner:
    case CT_Polyconic:
        return Store(defn, gt, {{0, Latitude, 3081}, {1, Longitude, 3080}, {4, AnyScale, 3092}});
    // Reads the same chains as the first group but records ids 3089 and 3088 instead of 3081 and
    // 3080.
    case CT_Stereographic:
        return Store(defn, gt,
                     {{0, Latitude, 3089}, {1, Longitude, 3088}, {4, NatOriginScale, 3092}});
    // The only case that looks for the straight vertical pole longitude first.
    case CT_PolarStereographic:
        return Store(defn, gt,
                     {{0, Latitude, 3081}, {1, PoleLongitude, 3095}, {4, AnyScale, 3092}});
    case CT_ObliqueMercator:
        return Store(defn, gt,
                     {{0, Latitude, 3089},
                      {1, Longitude, 3088},
                      {2, Azimuth, 3094},
                      {3, RectifiedGridAngle, 3096},
                      {4, AnyScale, 3093}});
    case CT_LambertConfConic_2SP:
        return Store(defn, gt,
                     {{0, Latitude, 3085},
                      {1, Longitude, 3084},
                      {2, StdParallel1, 3078},
                      {3, StdParallel2, 3079}});
    case CT_AlbersEqualArea:
    case CT_EquidistantConic:
        return Store(defn, gt,
                     {{0, StdParallel1, 3078},
                      {1, StdParallel2, 3079},
                      {2, Latitude, 3081},
                      {3, Longitude, 3080}});
    case CT_CylindricalEqualArea:
        return Store(defn, gt, {{0, StdParallel1, 3078}, {1, Longitude, 3080}});
    case CT_LambertAzimEqualArea:
    case CT_AzimuthalEquidistant:
    case CT_Equirectangular:
    case CT_Gnomonic:
    case CT_MillerCylindrical:
    case CT_Orthographic:
    case CT_NewZealandMapGrid: return Store(defn, gt, {{0, Latitude, 3089}, {1, Longitude, 3088}});
    // Only the longitude is written, so slot 0 is left alone and the result is 2 (bit 1).
    case CT_Robinson:
    case CT_Sinusoidal:
    case CT_VanDerGrinten: return Store(defn, gt, {{1, Longitude, 3088}});
    default: return -1; // 2, 4, 5, 6 and codes outside 1..28
    }
}

} // namespace

int ReadProjParmKeys(ORVO *gt, ORVODefn *defn)
{
    // The centre is tried before the false origin here, the reverse of the coordinate chains.
    const double false_easting = ReadChain(
        gt, {ProjFalseEastingGeoKey, ProjCenterEastingGeoKey, ProjFalseOriginEastingGeoKey}, 0.0);
    const double false_northing = ReadChain(
        gt, {ProjFalseNorthingGeoKey, ProjCenterNorthingGeoKey, ProjFalseOriginNorthingGeoKey},
        0.0);

    // Runs before the shared slots are stored, so an unhandled method leaves the definition
    // untouched and the caller gets 0.
    const int written = StoreMethodSlots(gt, defn);
    if (written < 0)
        return 0;
    defn->ParmValues[5] = false_easting;
    defn->ParmKeyIds[5] = ProjFalseEastingGeoKey;
    defn->ParmValues[6] = false_northing;
    defn->ParmKeyIds[6] = ProjFalseNorthingGeoKey;
    // The count is 7 even when the method fills fewer slots; the returned bits tell which were
    // really written.
    defn->ParmCount = kProjParmSlots;
    // Shifts bind tighter than |, so CT_CassiniSoldner, with slots 0, 1 and 4 (19), returns 19 +
    // 32 + 64 = 115.
    return written | 1 << 5 | 1 << 6;
}

} // namespace orvo::normalize
