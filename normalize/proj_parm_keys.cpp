// Projection parameters of a file that gives its method as
// ProjCoordTransGeoKey: each slot value comes from the first key of a chain
// that exists, or from the chain's default.  Values stay in the file's
// units.
#include <initializer_list>

#include "normalize/key_reads.h"
#include "normalize/projection_slots.h"

namespace {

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
    return ReadChain(gt, {ProjNatOriginLatGeoKey, ProjFalseOriginLatGeoKey, ProjCenterLatGeoKey}, 0.0);
}
double Longitude(ORVO *gt)
{
    return ReadChain(gt, {ProjNatOriginLongGeoKey, ProjFalseOriginLongGeoKey, ProjCenterLongGeoKey}, 0.0);
}
double PoleLongitude(ORVO *gt)
{
    double value = 0.0;
    if (ReadDoubleKey(gt, ProjStraightVertPoleLongGeoKey, &value))
        return value;
    return Longitude(gt);
}
double NatOriginScale(ORVO *gt) { return ReadChain(gt, {ProjScaleAtNatOriginGeoKey}, 1.0); }
double AnyScale(ORVO *gt)
{
    return ReadChain(gt, {ProjScaleAtNatOriginGeoKey, ProjScaleAtCenterGeoKey}, 1.0);
}
double Azimuth(ORVO *gt) { return ReadChain(gt, {ProjAzimuthAngleGeoKey}, 0.0); }
double RectifiedGridAngle(ORVO *gt) { return ReadChain(gt, {ProjRectifiedGridAngleGeoKey}, 90.0); }
double StdParallel1(ORVO *gt) { return ReadChain(gt, {ProjStdParallel1GeoKey}, 0.0); }
double StdParallel2(ORVO *gt) { return ReadChain(gt, {ProjStdParallel2GeoKey}, 0.0); }

struct Slot {
    int index;
    double (*chain)(ORVO *);
    int key_id;
};

void Store(ORVODefn *defn, ORVO *gt, std::initializer_list<Slot> slots)
{
    for (const Slot &slot : slots) {
        defn->ParmValues[slot.index] = slot.chain(gt);
        defn->ParmKeyIds[slot.index] = slot.key_id;
    }
}

// Writes slots 0 to 4 for a handled method; false for any other method.
bool StoreMethodSlots(ORVO *gt, ORVODefn *defn)
{
    switch (defn->CTMethod) {
    case CT_TransverseMercator:
    case CT_Mercator:
    case CT_LambertConfConic_1SP:
    case CT_ObliqueStereographic:
    case CT_TransvMercator_SouthOrientated:
        Store(defn, gt, {{0, Latitude, 3081}, {1, Longitude, 3080}, {4, NatOriginScale, 3092}});
        return true;
    case CT_CassiniSoldner:
    case CT_Polyconic:
        Store(defn, gt, {{0, Latitude, 3081}, {1, Longitude, 3080}, {4, AnyScale, 3092}});
        return true;
    case CT_Stereographic:
        Store(defn, gt, {{0, Latitude, 3089}, {1, Longitude, 3088}, {4, NatOriginScale, 3092}});
        return true;
    case CT_PolarStereographic:
        Store(defn, gt, {{0, Latitude, 3081}, {1, PoleLongitude, 3095}, {4, AnyScale, 3092}});
        return true;
    case CT_ObliqueMercator:
        Store(defn, gt,
              {{0, Latitude, 3089},
               {1, Longitude, 3088},
               {2, Azimuth, 3094},
               {3, RectifiedGridAngle, 3096},
               {4, AnyScale, 3093}});
        return true;
    case CT_LambertConfConic_2SP:
        Store(defn, gt,
              {{0, Latitude, 3085},
               {1, Longitude, 3084},
               {2, StdParallel1, 3078},
               {3, StdParallel2, 3079}});
        return true;
    case CT_AlbersEqualArea:
    case CT_EquidistantConic:
        Store(defn, gt,
              {{0, StdParallel1, 3078},
               {1, StdParallel2, 3079},
               {2, Latitude, 3081},
               {3, Longitude, 3080}});
        return true;
    case CT_CylindricalEqualArea:
        Store(defn, gt, {{0, StdParallel1, 3078}, {1, Longitude, 3080}});
        return true;
    case CT_LambertAzimEqualArea:
    case CT_AzimuthalEquidistant:
    case CT_Equirectangular:
    case CT_Gnomonic:
    case CT_MillerCylindrical:
    case CT_Orthographic:
    case CT_NewZealandMapGrid:
        Store(defn, gt, {{0, Latitude, 3089}, {1, Longitude, 3088}});
        return true;
    case CT_Robinson:
    case CT_Sinusoidal:
    case CT_VanDerGrinten:
        Store(defn, gt, {{1, Longitude, 3088}});
        return true;
    default:
        return false;  // 2, 4, 5, 6 and codes outside 1..28
    }
}

}  // namespace

void ReadProjParmKeys(ORVO *gt, ORVODefn *defn)
{
    const double false_easting =
        ReadChain(gt, {ProjFalseEastingGeoKey, ProjCenterEastingGeoKey, ProjFalseOriginEastingGeoKey}, 0.0);
    const double false_northing =
        ReadChain(gt, {ProjFalseNorthingGeoKey, ProjCenterNorthingGeoKey, ProjFalseOriginNorthingGeoKey}, 0.0);

    if (!StoreMethodSlots(gt, defn))
        return;
    defn->ParmValues[5] = false_easting;
    defn->ParmKeyIds[5] = ProjFalseEastingGeoKey;
    defn->ParmValues[6] = false_northing;
    defn->ParmKeyIds[6] = ProjFalseNorthingGeoKey;
    defn->ParmCount = kProjParmSlots;
}
