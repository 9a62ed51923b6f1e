// The normalized definition of a handle's keys, completed from the EPSG
// tables, and the two release services that go with it.
#include "normalize/definition.h"
#include "normalize/epsg_projection.h"
#include "normalize/key_reads.h"
#include "normalize/projection_slots.h"
#include "port/csv.h"

namespace orvo::normalize {
namespace {

bool Known(short code) { return code != KvUserDefined; }

void SetStartingValues(ORVODefn *defn)
{
    *defn = ORVODefn{};
    defn->ModelType = KvUserDefined;
    defn->PCSCode = KvUserDefined;
    defn->GCSCode = KvUserDefined;
    defn->LinearUnitCode = KvUserDefined;
    defn->LinearUnitToMeters = 1.0;
    defn->AngularUnitCode = KvUserDefined;
    defn->AngularUnitToDegrees = 1.0;
    defn->DatumCode = KvUserDefined;
    defn->PMCode = KvUserDefined;
    defn->EllipsoidCode = KvUserDefined;
    defn->ProjectionCode = KvUserDefined;
    defn->ProjMethodCode = KvUserDefined;
    defn->CTMethod = KvUserDefined;
    defn->MapSys = KvUserDefined;
    defn->Zone = 0;
}

// A PCS code that the tables do not hold may still be a UTM or State Plane
// system whose projection and geographic system follow from its number.
void MapSystemFallback(ORVODefn *defn)
{
    int gcs = defn->GCSCode;
    int zone = 0;
    const int map_sys = ORVOPCSToMapSys(defn->PCSCode, &gcs, &zone);
    if (map_sys == KvUserDefined)
        return;
    defn->ProjectionCode = static_cast<short>(ORVOMapSysToProj(map_sys, zone));
    defn->GCSCode = static_cast<short>(gcs);
}

void ProjectionFromTables(ORVODefn *defn, EPSGProjection *row)
{
    if (!row) {
        ORVOGetProjTRFInfo(defn->ProjectionCode, nullptr, &defn->ProjMethodCode, defn->ParmValues);
    } else if (ReadEPSGProjection(defn->ProjectionCode, row)) {
        // What ORVOGetProjTRFInfo gives, keeping the row for the caller.
        defn->ProjMethodCode = static_cast<short>(row->method);
        row->SlotValues(EPSGMethodToCT(row->method), defn->ParmValues);
    } else {
        row->method = 0;
    }
    defn->CTMethod = static_cast<short>(EPSGMethodToCT(defn->ProjMethodCode));
    AssignParmSlots(defn->CTMethod, nullptr, defn->ParmKeyIds);
    defn->ParmCount = kProjParmSlots;
}

void Ellipsoid(ORVO *gt, ORVODefn *defn)
{
    ReadCodeKey(gt, GeogEllipsoidGeoKey, &defn->EllipsoidCode);
    if (Known(defn->EllipsoidCode))
        ORVOGetEllipsoidInfo(defn->EllipsoidCode, nullptr, &defn->SemiMajorAxis,
                             &defn->SemiMinorAxis);

    ReadDoubleKey(gt, GeogSemiMajorAxisGeoKey, &defn->SemiMajorAxis);
    ReadDoubleKey(gt, GeogSemiMinorAxisGeoKey, &defn->SemiMinorAxis);
    double inv_flattening = 0.0;
    if (ReadDoubleKey(gt, GeogInvFlatteningGeoKey, &inv_flattening)) {
        defn->SemiMinorAxis = inv_flattening != 0.0
                                  ? defn->SemiMajorAxis * (1.0 - 1.0 / inv_flattening)
                                  : defn->SemiMajorAxis;
    }
}

void PrimeMeridian(ORVO *gt, ORVODefn *defn)
{
    ReadCodeKey(gt, GeogPrimeMeridianGeoKey, &defn->PMCode);
    if (Known(defn->PMCode)) {
        ORVOGetPMInfo(defn->PMCode, nullptr, &defn->PMLongitude);
        return;
    }
    ReadDoubleKey(gt, GeogPrimeMeridianLongGeoKey, &defn->PMLongitude);
    defn->PMLongitude = ORVOAngleToDD(defn->PMLongitude, defn->AngularUnitCode);
}

// A UTM zone whose projection the tables could not describe is a
// transverse Mercator with the zone's standard parameters.
void CompleteUTMZone(ORVODefn *defn)
{
    defn->CTMethod = CT_TransverseMercator;
    defn->ParmCount = kProjParmSlots;
    defn->ParmValues[0] = 0.0;
    defn->ParmKeyIds[0] = ProjNatOriginLatGeoKey;
    defn->ParmValues[1] = defn->Zone * 6 - 183.0;
    defn->ParmKeyIds[1] = ProjNatOriginLongGeoKey;
    defn->ParmValues[4] = 0.9996;
    defn->ParmKeyIds[4] = ProjScaleAtNatOriginGeoKey;
    defn->ParmValues[5] = 500000.0;
    defn->ParmKeyIds[5] = ProjFalseEastingGeoKey;
    defn->ParmValues[6] = defn->MapSys == MapSysUTMSouth ? 10000000.0 : 0.0;
    defn->ParmKeyIds[6] = ProjFalseNorthingGeoKey;
}

} // namespace

int NormalizeDefinition(ORVO *gt, ORVODefn *defn, EPSGProjection *row, orvo::epsg::PCSAxes *axes)
{
    SetStartingValues(defn);

    ReadCodeKey(gt, GTModelTypeGeoKey, &defn->ModelType);

    if (ReadCodeKey(gt, ProjectedCSTypeGeoKey, &defn->PCSCode) && Known(defn->PCSCode))
        orvo::epsg::LookUpPCS(defn->PCSCode, nullptr, &defn->ProjectionCode, &defn->LinearUnitCode,
                              &defn->GCSCode, axes);
    if (Known(defn->PCSCode) && !Known(defn->ProjectionCode))
        MapSystemFallback(defn);

    // A projection known from the PCS is not replaced by ProjectionGeoKey.
    if (!Known(defn->ProjectionCode))
        ReadCodeKey(gt, ProjectionGeoKey, &defn->ProjectionCode);
    if (Known(defn->ProjectionCode))
        ProjectionFromTables(defn, row);

    ReadCodeKey(gt, GeographicTypeGeoKey, &defn->GCSCode);
    if (Known(defn->GCSCode))
        ORVOGetGCSInfo(defn->GCSCode, nullptr, &defn->DatumCode, &defn->PMCode,
                       &defn->AngularUnitCode);

    ReadCodeKey(gt, GeogAngularUnitsGeoKey, &defn->AngularUnitCode);
    if (Known(defn->AngularUnitCode))
        ORVOGetUOMAngleInfo(defn->AngularUnitCode, nullptr, &defn->AngularUnitToDegrees);

    ReadCodeKey(gt, GeogGeodeticDatumGeoKey, &defn->DatumCode);
    if (Known(defn->DatumCode))
        ORVOGetDatumInfo(defn->DatumCode, nullptr, &defn->EllipsoidCode);

    Ellipsoid(gt, defn);
    PrimeMeridian(gt, defn);

    ReadCodeKey(gt, ProjLinearUnitsGeoKey, &defn->LinearUnitCode);
    if (Known(defn->LinearUnitCode))
        ORVOGetUOMLengthInfo(defn->LinearUnitCode, nullptr, &defn->LinearUnitToMeters);

    int from_keys = 0;
    if (ReadCodeKey(gt, ProjCoordTransGeoKey, &defn->CTMethod))
        from_keys = ReadProjParmKeys(gt, defn);

    defn->MapSys = ORVOProjToMapSys(defn->ProjectionCode, &defn->Zone);
    if ((defn->MapSys == MapSysUTMNorth || defn->MapSys == MapSysUTMSouth) &&
        !Known(defn->CTMethod))
        CompleteUTMZone(defn);
    return from_keys;
}

} // namespace orvo::normalize

using namespace orvo::normalize;

extern "C" ORVO_API int ORVOGetDefn(ORVO *gt, ORVODefn *defn)
{
    // The call's end releases the tables; the pool keeps them, and their
    // next use checks each file with one stat() before using it again.
    const orvo::port::CSVCallScope call;
    NormalizeDefinition(gt, defn);
    return 1;
}

extern "C" ORVO_API void ORVOFreeMemory(void *ptr)
{
    if (ptr)
        _ORVOFree(ptr);
}

// The host's own release: the tables and the kept load blocks all go.
extern "C" ORVO_API void ORVODeaccessCSV(void) { orvoCSVDeaccess(nullptr); }
